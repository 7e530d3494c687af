#include "main/rackwindows/controls/ParameterSlider.hpp"

#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr double kKnob = 12;
constexpr double kInset = kKnob / 2;

} // namespace

ParameterSlider::ParameterSlider(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    AccessibleControl control = AccessibleControl::slider(
        {[this] { return value_; }, [this] { return lower_; }, [this] { return upper_; },
         [this] { return step_; }, [this](double value) { choose(snapped(value)); }},
        [this](int steps) {
            const double unit = step_ > 0 ? step_ : (upper_ - lower_) / 100;
            choose(snapped(std::clamp(value_ + steps * unit, lower_, upper_)));
        });
    control.value = [this] { return valueText(); };
    describeAccessible(this, std::move(control));
}

QString ParameterSlider::valueText() const {
    if (valueText_) return valueText_();
    return QString::number(value_, 'g', 6);
}

void ParameterSlider::setBounds(double lower, double upper, double step) {
    lower_ = lower;
    upper_ = std::max(lower, upper);
    step_ = std::max(0.0, step);
    value_ = std::clamp(value_, lower_, upper_);
    update();
}

void ParameterSlider::setValue(double value) {
    if (!std::isfinite(value)) value = lower_;
    value = std::clamp(value, lower_, upper_);
    if (value == value_) return;
    value_ = value;
    update();
    announceAccessibleValue(this);
}

double ParameterSlider::snapped(double value) const {
    value = std::clamp(value, lower_, upper_);
    if (step_ > 0) value = std::min(upper_, lower_ + std::round((value - lower_) / step_) * step_);
    return value;
}

double ParameterSlider::valueAt(double x) const {
    const double track = std::max(1.0, width() - 2 * kInset);
    const double fraction = std::clamp((x - kInset) / track, 0.0, 1.0);
    return snapped(lower_ + fraction * (upper_ - lower_));
}

double ParameterSlider::positionOf(double value) const {
    const double span = upper_ - lower_;
    const double fraction = span > 0 ? std::clamp((value - lower_) / span, 0.0, 1.0) : 0.0;
    return kInset + fraction * std::max(0.0, width() - 2 * kInset);
}

void ParameterSlider::choose(double value) {
    value_ = value;
    update();
    announceAccessibleValue(this);
    emit moved(value);
}

void ParameterSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double middle = height() / 2.0;
    const double knobX = positionOf(value_);
    const double opacity = isEnabled() ? 1.0 : 0.45;
    QRectF groove(kInset, middle - 1.5, std::max(0.0, width() - 2 * kInset), 3);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(lineColor(), opacity));
    painter.drawRoundedRect(groove, 1.5, 1.5);
    painter.setBrush(withOpacity(accent(), opacity));
    painter.drawRoundedRect(QRectF(kInset, middle - 1.5, knobX - kInset, 3), 1.5, 1.5);
    const QRectF knob(knobX - kKnob / 2, middle - kKnob / 2, kKnob, kKnob);
    painter.setBrush(withOpacity(textColor(), opacity));
    painter.setPen(QPen(hasFocus() ? accent() : withOpacity(canvasColor(), 0.6), hasFocus() ? 1.5 : 1));
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
}

void ParameterSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragging_ = true;
    choose(valueAt(event->position().x()));
}

void ParameterSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    const double next = valueAt(event->position().x());
    if (next != value_) choose(next);
}

void ParameterSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    const double next = valueAt(event->position().x());
    if (next != value_) choose(next);
}

void ParameterSlider::keyPressEvent(QKeyEvent* event) {
    const double unit = step_ > 0 ? step_ : (upper_ - lower_) / 100;
    double next = value_;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        next -= unit;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        next += unit;
        break;
    // A larger step, as the toolkit's sliders take it: ten steps, a tenth of the range at least.
    case Qt::Key_PageUp:
        next += std::max(unit * 10, (upper_ - lower_) / 10);
        break;
    case Qt::Key_PageDown:
        next -= std::max(unit * 10, (upper_ - lower_) / 10);
        break;
    case Qt::Key_Home:
        next = lower_;
        break;
    case Qt::Key_End:
        next = upper_;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    choose(snapped(next));
}

} // namespace tq

#include "moc_ParameterSlider.cpp"
