#pragma once
// SelectionGainState: a gain in dB with the step it snaps to. Main thread only.
#include <QObject>

namespace tq {

class SelectionGainState : public QObject {
    Q_OBJECT
  public:
    explicit SelectionGainState(QObject* parent = nullptr) : QObject(parent) {}

    double gain() const { return gain_; }
    void setGain(double value) {
        if (value == gain_) return;
        gain_ = value;
        emit gainChanged();
    }
    double step() const { return step_; }
    void setStep(double value) {
        if (value == step_) return;
        step_ = value;
        emit stepChanged();
    }

    // `gain` at the nearest multiple of the step (halves away from zero), within −24…+12 dB. A
    // step of 0 or one that is not finite snaps nothing, and a gain that is not finite gives 0 dB.
    double quantized(double gain) const;

  signals:
    void gainChanged();
    void stepChanged();

  private:
    double gain_ = 0;
    double step_ = 0.5;
};

} // namespace tq
