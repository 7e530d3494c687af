#pragma once
// LoopCrossfadeEditor: the overlap at the join as two gain curves, the tail falling in orange and
// the head rising in the accent, over the purple overlap area, with a horizontal handle for the
// overlap length (limited to the state's maxFade). A press or drag anywhere in the editor sets the
// overlap under the pointer through the state's dragFade. Painted from the state's numbers; keeps
// nothing between paints. Main thread only.
#include <QPointer>
#include <QWidget>

namespace tq {

class LoopBuilderState;

class LoopCrossfadeEditor : public QWidget {
    Q_OBJECT
  public:
    explicit LoopCrossfadeEditor(LoopBuilderState& state, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    void drag(double x);

    QPointer<LoopBuilderState> state_;
};

} // namespace tq
