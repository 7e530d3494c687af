#pragma once
// The splash: BrindlewickStartupView (the picture with the product mark, "Preparing your
// workspace…" and the maker's footer) in a frameless 680 × 340 window above the others that lets
// every click through and never takes focus. BrindlewickStartupController shows it for 2.5 s over
// the main window, then hides it and brings the main window forward (unless that was closed
// meanwhile). Main thread only.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace tq {

class BrindlewickStartupView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int panelWidth = 680;
    static constexpr int panelHeight = 340;

    // `picture` is the splash picture (the program's artwork by default); none shows black.
    explicit BrindlewickStartupView(QWidget* parent = nullptr);
    BrindlewickStartupView(std::optional<QImage> picture, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QImage> picture_;
};

class BrindlewickStartupController : public QObject {
    Q_OBJECT
  public:
    static constexpr int durationMs = 2500;

    explicit BrindlewickStartupController(QObject* parent = nullptr);
    ~BrindlewickStartupController() override;

    void show(QWidget* over);
    // The splash window while it is shown, else null.
    QWidget* panel() const { return panel_; }

  private:
    QPointer<QWidget> panel_;
};

} // namespace tq
