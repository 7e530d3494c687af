#include "main/workspace/views/ValueSlider.hpp"

#include "main/workspace/views/AccessibleControl.hpp"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace tq {

ValueSlider::ValueSlider(double minimum, double maximum, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum), shown_(minimum) {
    QSlider::setRange(0, resolution);
    setSingleStep(resolution / 100);
    setPageStep(resolution / 10);
    connect(this, &QSlider::valueChanged, this, [this](int position) {
        shown_ = minimum_ + (maximum_ - minimum_) * double(position) / resolution;
        emit moved(shown_);
    });
    // Read in the slider's own numbers rather than its million integer steps; set as a drag sets it.
    AccessibleControl control = AccessibleControl::slider(
        {[this] { return shown_; }, [this] { return minimum_; }, [this] { return maximum_; },
         [this] { return (maximum_ - minimum_) / 100; },
         [this](double value) { QSlider::setValue(position(value)); }},
        [this](int steps) {
            triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd
                                    : QAbstractSlider::SliderSingleStepSub);
        });
    control.value = [this] { return QString::number(shown_, 'f', 2); };
    describeAccessible(this, std::move(control));
}

double ValueSlider::value() const {
    return shown_;
}

int ValueSlider::position(double value) const {
    if (!std::isfinite(value) || maximum_ <= minimum_) return 0;
    const double fraction = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
    return int(std::lround(fraction * resolution));
}

void ValueSlider::setValue(double value) {
    if (value == shown_) return;
    shown_ = value;
    const int target = position(value);
    if (target == QSlider::value()) return;
    const QSignalBlocker quiet(this);
    QSlider::setValue(target);
}

} // namespace tq

#include "moc_ValueSlider.cpp"
