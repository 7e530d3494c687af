#include "main/documents/views/BrowserPreviewWaveform.hpp"

#include "main/audio/clip/AudioClip.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QAccessible>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tq {

void BrowserPreviewCursor::setTime(std::optional<double> time) {
    if (time == time_) return;
    time_ = time;
    emit timeChanged();
}

BrowserPreviewWaveform::BrowserPreviewWaveform(QWidget* parent) : QWidget(parent) {
    setFixedHeight(preferredHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Browser preview waveform"));
    // Read as a value (the position) stepped 5 seconds at a time.
    AccessibleControl control;
    control.role = QAccessible::Slider;
    control.name = [this] { return QStringLiteral("Browser preview waveform"); };
    control.value = [this] { return QString::fromStdString(AudioClip::timeString(position())); };
    control.actions = {{QAccessibleActionInterface::increaseAction(), [this] { increment(); }},
                       {QAccessibleActionInterface::decreaseAction(), [this] { decrement(); }}};
    describeAccessible(this, std::move(control));
    definition(this,
               QStringLiteral("Overview of all channels combined by maximum absolute level, not a mono mix. "
                              "Click anywhere to start listening there. Drag to choose a time and release "
                              "to play. This does not edit the file."));
    connect(&cursor_, &BrowserPreviewCursor::timeChanged, this, qOverload<>(&QWidget::update));
}

void BrowserPreviewWaveform::setPeaks(std::vector<float> peaks) {
    peaks_ = std::move(peaks);
    update();
}

void BrowserPreviewWaveform::setPosition(double seconds) {
    if (seconds == position_) return;
    position_ = seconds;
    updateAccessibleValue();
    update();
}

void BrowserPreviewWaveform::setDuration(double seconds) {
    duration_ = seconds;
    update();
}

void BrowserPreviewWaveform::updateAccessibleValue() {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(this, QString::fromStdString(AudioClip::timeString(position_)));
    QAccessible::updateAccessibility(&event);
}

double BrowserPreviewWaveform::pickedTime(double x) const {
    const double w = width();
    const double fraction = std::clamp(w < 1 ? x : x / w, 0.0, 1.0);
    return fraction * duration_;
}

void BrowserPreviewWaveform::increment() {
    if (seek) seek(std::min(position_ + 5, duration_));
}

void BrowserPreviewWaveform::decrement() {
    if (seek) seek(std::max(position_ - 5, 0.0));
}

void BrowserPreviewWaveform::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();
    painter.fillRect(rect(), canvasColor());
    const size_t n = peaks_.size();
    if (n > 0) {
        const float largest = *std::max_element(peaks_.begin(), peaks_.end());
        const double scale = largest > 1 ? largest : 1;
        QPainterPath path;
        for (size_t i = 0; i < n; ++i) {
            const double x = (double(i) + 0.5) / double(n) * w;
            const double a = double(peaks_[i]) / scale * (h / 2 - 4);
            path.moveTo(x, h / 2 - a);
            path.lineTo(x, h / 2 + a);
        }
        painter.setPen(QPen(accent(), std::max(1.0, w / double(n)), Qt::SolidLine, Qt::FlatCap));
        painter.drawPath(path);
    }
    const double t = cursor_.time().value_or(position_);
    const double x = w * std::clamp(t / std::max(duration_, 0.001), 0.0, 1.0);
    painter.setPen(QPen(systemColor(SystemColor::orange), 1.5, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(x, 0), QPointF(x, h));
}

void BrowserPreviewWaveform::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    cursor_.setTime(pickedTime(event->position().x()));
}

void BrowserPreviewWaveform::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    cursor_.setTime(pickedTime(event->position().x()));
}

void BrowserPreviewWaveform::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const double picked = pickedTime(event->position().x());
    cursor_.setTime(std::nullopt);
    if (seek) seek(picked);
}

} // namespace tq

#include "moc_BrowserPreviewWaveform.cpp"
