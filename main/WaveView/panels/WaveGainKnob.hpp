#pragma once
// WaveGainKnob: the small painted knob of the wave gain preview, −24 ... +12 dB over a 270° sweep
// (straight up at −6 dB). A vertical drag of at least 3 points sets the gain through
// Studio::setWaveGain, 0.25 dB per point from the gain at the drag's start, in half-decibel steps;
// a double click resets the preview to 0 dB without committing anything or making a selection.
// Accessible as "Gain preview" with its value in dB and increase/decrease actions of 0.5 dB; Tab
// reaches it, and the arrow keys move it by the same steps. Main thread only.
#include <QPointer>
#include <QWidget>

// moc (Qt 6.4) cannot parse the C++20 library headers this pulls in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/directfx/DirectControls.hpp"
#endif

#include <optional>

namespace tq {

class Studio;

class WaveGainKnob : public QWidget {
    Q_OBJECT
  public:
    explicit WaveGainKnob(Studio& studio, QWidget* parent = nullptr);

    // The gain in dB at the start of the running drag; none between drags.
    const std::optional<double>& dragStart() const { return drag_.start; }
    // The value text ("+1.5 dB") and the accessible steps.
    QString valueText() const;
    void increment();
    void decrement();

    QSize sizeHint() const override { return {28, 28}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QPointer<Studio> s_;
    std::optional<QPointF> pressedAt_;
    bool dragging_ = false;
    // The drag start, kept as the direct effects' knobs keep theirs.
    DirectKnobGesture drag_;
};

} // namespace tq
