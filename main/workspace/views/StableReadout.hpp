#pragma once
// StableReadout: a readout whose changing text never moves its neighbours: a fixed width, digits
// of equal width, one line, and a font that shrinks to at most 75 % before the text is elided.
// Drawn by itself; the accessible name follows the text. Main thread only.
#include <QColor>
#include <QString>
#include <QWidget>

namespace tq {

class StableReadout : public QWidget {
    Q_OBJECT
  public:
    static constexpr double leastScale = 0.75;

    StableReadout(const QString& text, int width, Qt::Alignment alignment, const QFont& font,
                  const QColor& colour, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const QColor& colour() const { return colour_; }
    void setColour(const QColor& colour);
    // The font the text is drawn in at the present width.
    QFont shownFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
    Qt::Alignment alignment_;
    QColor colour_;
};

// The design's stableReadout: `font` (from monospacedDigitFont), `width` wide, aligned as given.
StableReadout* stableReadout(const QString& text, int width, Qt::Alignment alignment, const QFont& font,
                             const QColor& colour, QWidget* parent = nullptr);

} // namespace tq
