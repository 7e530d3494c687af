#pragma once
// SegmentedPicker: the panel kit's segmented control: one rounded strip of equal segments, one
// per choice, the chosen one filled with the accent. A click or the arrow keys choose; `chosen`
// is emitted only for a choice made there, never for setCurrent(). Drawn by itself. The accessible
// name is the picker's label; each choice's text is its title. Main thread only.
#include <QStringList>
#include <QWidget>

namespace tq {

class SegmentedPicker : public QWidget {
    Q_OBJECT
  public:
    static constexpr int pickerHeight = 22;
    static constexpr int segmentPadding = 8;

    SegmentedPicker(const QString& label, const QStringList& choices, QWidget* parent = nullptr);

    const QStringList& choices() const { return choices_; }
    // -1 when none is chosen.
    int current() const { return current_; }
    void setCurrent(int index);
    // The rectangle of one segment, for tests and painting.
    QRectF segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    void chosen(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void choose(int index);

    QStringList choices_;
    int current_ = -1;
};

} // namespace tq
