#pragma once
// LoopBoundaryEditor: the source waveform over the loop builder's view range with the loop region,
// the two crossfade zones, the START and END handles and the purple diamond that sets the
// crossfade length. Painted from the state's numbers (one segment per point of plot width and
// channel, from the 2048-peak overview, whatever the source length); nothing is cached between
// paints. The handles are child widgets (their 38-point column and the 24 × 24 diamond are the hit
// areas, and they carry accessible names); each press and move calls the state's drag operation
// at once, and the handles move with the stored recipe, not the pointer. The editor never changes
// the view range. Main thread only.
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tq {

class LoopBuilderState;

class LoopBoundaryEditor : public QWidget {
    Q_OBJECT
  public:
    explicit LoopBoundaryEditor(LoopBuilderState& state, QWidget* parent = nullptr);

    QWidget* startHandle() const { return start_; }
    QWidget* endHandle() const { return end_; }
    QWidget* diamond() const { return diamond_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    QPointer<LoopBuilderState> state_;
    QWidget* start_;
    QWidget* end_;
    QWidget* diamond_;
};

} // namespace tq
