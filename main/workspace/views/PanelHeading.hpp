#pragma once
// PanelHeading: the titled strip at the top of a panel: symbol and title in the panel's tint on a
// faint tint, with a hairline under it; 27 high at any width (the title is elided first).
#include <QColor>
#include <QString>
#include <QWidget>

namespace tq {

class PanelHeading : public QWidget {
    Q_OBJECT
  public:
    static constexpr int headingHeight = 27;

    PanelHeading(const QString& title, const QString& symbol, const QColor& color, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    void setTitle(const QString& title);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    QString symbol_;
    QColor color_;
};

} // namespace tq
