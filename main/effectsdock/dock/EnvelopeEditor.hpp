#pragma once
// EnvelopeEditor: the gain envelope of the Studio in a small painted editor: a canvas-coloured
// rounded plot with a grid of five lines and the curve, and one round orange handle per point.
// Each handle is a child widget named "Envelope point N" (N from 1) that carries the drag and, for
// inner points, the "Remove point" menu. Dragging writes the point's time, then its gain, into
// Studio's envelope and shows the envelope on the waveform; the geometry and the drag rule are
// the plain functions of EffectsDockModel. The editor follows the envelope and the smooth switch
// only, and repaints nothing for other Studio changes. Main thread only.
#include <QWidget>

#include <vector>

namespace tq {

class Studio;
class EnvelopeHandle;

class EnvelopeEditor : public QWidget {
    Q_OBJECT
  public:
    static constexpr int handleSide = 9;

    explicit EnvelopeEditor(Studio& studio, QWidget* parent = nullptr);
    Studio& studio() const { return studio_; }
    // The handles in list order.
    const std::vector<EnvelopeHandle*>& handles() const { return handles_; }
    // Drags point `index` to `location` (editor coordinates): what a handle's gesture does.
    void drag(int index, QPointF location);
    // Removes the inner point `index` (the first and last stay).
    void removePoint(int index);
    // How often the editor painted itself (for the benchmark and the tests).
    int paints() const { return paints_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void follow();
    Studio& studio_;
    std::vector<EnvelopeHandle*> handles_;
    int paints_ = 0;
};

class EnvelopeHandle : public QWidget {
    Q_OBJECT
  public:
    EnvelopeHandle(EnvelopeEditor& editor, int index);
    int index() const { return index_; }
    void setIndex(int index);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    EnvelopeEditor& editor_;
    int index_;
};

} // namespace tq
