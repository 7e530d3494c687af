#pragma once
// ValueSlider: a horizontal slider over a continuous range of decimal numbers (a million steps, so
// no step is felt). It reports only the user's moves; setValue() from the model is silent and
// skips a value the handle already shows. Main thread only.
#include <QSlider>

namespace tq {

class ValueSlider : public QSlider {
    Q_OBJECT
  public:
    static constexpr int resolution = 1000000;
    ValueSlider(double minimum, double maximum, QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }

  signals:
    // The user moved the handle to `value`.
    void moved(double value);

  private:
    int position(double value) const;
    double minimum_;
    double maximum_;
    double shown_;
};

} // namespace tq
