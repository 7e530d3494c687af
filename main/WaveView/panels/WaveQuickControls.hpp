#pragma once
// WaveQuickControls: the row of on-wave controls: the fade group (draw a fade in or out, show the
// curve, apply or reset it), the gain group (the knob, its readout, apply and reset) and the
// action group (reverse, normalise, snap to zero crossings). The buttons only call Studio, which
// decides whether an edit may run; only "Apply fade curve" (nothing pending) and "Apply gain"
// (0 dB) disable themselves, and the colours of the curve and snap icons follow the studio at
// once. Main thread only.
#include <QPointer>
#include <QWidget>


namespace tq {

class Studio;
class NumberField;
class StripToolButton;
class WaveGainKnob;

class WaveQuickControls : public QWidget {
    Q_OBJECT
  public:
    explicit WaveQuickControls(Studio& studio, QWidget* parent = nullptr);

    WaveGainKnob* knob() const { return knob_; }

  private:
    void refresh();

    QPointer<Studio> s_;
    StripToolButton* showCurve_;
    StripToolButton* applyCurve_;
    StripToolButton* applyGain_;
    StripToolButton* snap_;
    WaveGainKnob* knob_;
    NumberField* readout_;
};

} // namespace tq
