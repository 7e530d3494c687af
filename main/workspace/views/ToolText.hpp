#pragma once
// Text pieces of the tool panels: a label in a given font and colour, and a one-line label that
// shrinks its font to fit its width (down to a least scale) before it elides. Main thread only.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tq {

// A label showing `text` in `font` and `colour`.
QLabel* toolLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);

// `font` scaled down just enough for `text` to fit `width`, but never below `least` of its size.
QFont fittedFont(const QFont& font, const QString& text, double width, double least = 0.8);

// One line, leading aligned across its width: the font shrinks to fit, then the text is elided.
class FittedLabel : public QWidget {
    Q_OBJECT
  public:
    FittedLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent = nullptr);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    QColor colour_;
};

// The text `text` fitted into `rect` as FittedLabel draws it (shrunk, then elided), leading aligned.
void drawFittedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                    const QColor& colour, double least = 0.8);

} // namespace tq
