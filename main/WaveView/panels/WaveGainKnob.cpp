#include "main/WaveView/panels/WaveGainKnob.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tq {

WaveGainKnob::WaveGainKnob(Studio& studio, QWidget* parent) : QWidget(parent), s_(&studio) {
    setFixedSize(sizeHint());
    setAccessibleName("Gain preview");
    AccessibleControl control;
    control.role = QAccessible::Dial;
    control.name = [this] { return QStringLiteral("Gain preview"); };
    control.value = [this] { return valueText(); };
    // The studio's gain preview bounds, in half-decibel steps as the drag sets it.
    control.range = AccessibleControl::Range{[this] { return s_ ? s_->selectionGainDB() : 0.0; },
                                             [] { return -24.0; }, [] { return 12.0; }, [] { return 0.5; },
                                             [this](double dB) {
                                                 if (s_) s_->setWaveGain(std::round(2 * dB) / 2);
                                             }};
    control.actions = {{QAccessibleActionInterface::increaseAction(), [this] { increment(); }},
                       {QAccessibleActionInterface::decreaseAction(), [this] { decrement(); }}};
    describeAccessible(this, std::move(control));
    setCursor(Qt::SizeVerCursor);
    // Keys as the program's other knobs take them; a click leaves the focus on the waveform.
    setFocusPolicy(Qt::TabFocus);
    connect(&studio, &Studio::selectionGainDBChanged, this, [this] { update(); });
}

QString WaveGainKnob::valueText() const {
    return QString::asprintf("%+.1f dB", s_ ? s_->selectionGainDB() : 0.0);
}

void WaveGainKnob::increment() {
    if (s_) s_->setWaveGain(s_->selectionGainDB() + 0.5);
}

void WaveGainKnob::decrement() {
    if (s_) s_->setWaveGain(s_->selectionGainDB() - 0.5);
}

void WaveGainKnob::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return QWidget::keyPressEvent(event);
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        return increment();
    case Qt::Key_Down:
    case Qt::Key_Left:
        return decrement();
    default:
        QWidget::keyPressEvent(event);
    }
}

void WaveGainKnob::paintEvent(QPaintEvent*) {
    const double v = ((s_ ? s_->selectionGainDB() : 0) + 24) / 36;
    const QColor orange = systemColor(SystemColor::orange);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QPointF centre = frame.center();
    const double radius = frame.width() / 2 - 1.5;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    p.setPen(QPen(withOpacity(orange, 0.25), 3));
    p.drawEllipse(circle);
    // The arc starts at the lower left and runs clockwise over the top.
    p.setPen(QPen(orange, 3, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(circle, 225 * 16, int(std::lround(-270 * std::clamp(v, 0.0, 1.0) * 16)));
    p.translate(centre);
    p.rotate(270 * v - 135);
    p.fillRect(QRectF(-1, -10, 2, 8), orange);
}

void WaveGainKnob::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedAt_ = event->position();
    dragging_ = false;
}

void WaveGainKnob::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_ || !s_) return;
    const QPointF moved = event->position() - *pressedAt_;
    if (!dragging_ && std::hypot(moved.x(), moved.y()) < 3) return;
    dragging_ = true;
    if (!drag_.start) drag_.start = s_->selectionGainDB();
    const double wanted = *drag_.start - 0.25 * moved.y();
    s_->setWaveGain(std::round(2 * wanted) / 2);
}

void WaveGainKnob::mouseReleaseEvent(QMouseEvent*) {
    pressedAt_.reset();
    dragging_ = false;
    drag_.end();
}

void WaveGainKnob::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !s_) return;
    s_->setSelectionGainDB(0);
    s_->updateSelectionGainPreview();
}

} // namespace tq

#include "moc_WaveGainKnob.cpp"
