#pragma once
// SegmentedControl: the panel kit's segmented picker, drawn by itself: an optional label before a
// rounded track (radius 5, the tint at 0.08 with a hairline at 0.22) of equal segments, the chosen
// one a raised tint at 0.3 with its title semibold; 22 high, titles 10 points. Clicking a segment
// or the arrow keys choose; `chosen` reports a user's choice (setCurrent does not). Main thread.
#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tq {

class SegmentedControl : public QWidget {
    Q_OBJECT
  public:
    static constexpr int controlHeight = 22;

    // `titles` are shown, `values` reported (the titles when empty).
    SegmentedControl(const QString& label, const QStringList& titles, const QColor& tint,
                     const QStringList& values = {}, QWidget* parent = nullptr);

    int current() const { return current_; }
    QString currentValue() const { return values_.value(current_); }
    void setCurrent(int index);
    void setCurrentValue(const QString& value);
    const QStringList& titles() const { return titles_; }
    // The segment's rectangle in widget coordinates.
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void chosen(const QString& value);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QRectF track() const;
    double labelWidth() const;
    void choose(int index);

    QString label_;
    QStringList titles_;
    QStringList values_;
    QColor tint_;
    int current_ = 0;
};

} // namespace tq
