#pragma once
// The splash: BrindlewickStartupView (the picture with the product mark, "Preparing your
// workspace…" and the maker's footer) in a frameless 680 × 340 window above the others that lets
// every click through and never takes focus. BrindlewickStartupController shows it for 2.5 s over
// the main window, then hides it and brings the main window forward (unless that was closed
// meanwhile). On an X display without a compositing manager the splash is also the window's
// server-side background, so it shows whole from the moment it is mapped, even while the main
// thread is busy. Main thread only.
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
    // The whole splash as it is drawn (picture, strips, mark and texts), opaque, at the window's
    // device pixel ratio.
    QImage rendered();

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
