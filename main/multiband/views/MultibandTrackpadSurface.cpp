#include "main/multiband/views/MultibandTrackpadSurface.hpp"

#include "main/multiband/MultibandPlotState.hpp"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>

namespace tq {

namespace {
int installed = 0;
} // namespace

MultibandTrackpadSurface::MultibandTrackpadSurface(MultibandPlotState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

MultibandTrackpadSurface::~MultibandTrackpadSurface() {
    removeMonitor();
}

int MultibandTrackpadSurface::monitors() {
    return installed;
}

bool MultibandTrackpadSurface::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ParentChange:
    case QEvent::WindowChangeInternal:
        sync();
        break;
    default:
        break;
    }
    return handled;
}

void MultibandTrackpadSurface::sync() {
    // Always removed first: a move to another window never leaves two.
    removeMonitor();
    if (!isVisible() || !window() || !qApp) return;
    window_ = window();
    qApp->installEventFilter(this);
    monitoring_ = true;
    ++installed;
}

void MultibandTrackpadSurface::removeMonitor() {
    if (!monitoring_) return;
    if (qApp) qApp->removeEventFilter(this);
    monitoring_ = false;
    --installed;
}

bool MultibandTrackpadSurface::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::NativeGesture) return false;
    if (!state_ || !window_ || !isVisible()) return false;
    // The event's window: the receiving top-level window, or the window of the receiving widget.
    QWidget* target = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(watched))
        target = widget->window();
    else if (auto* window = qobject_cast<QWindow*>(watched))
        target = window_->windowHandle() == window ? window_.data() : nullptr;
    if (target != window_ || window() != window_) return false;

    const auto* pointer = static_cast<const QSinglePointEvent*>(event);
    const QPoint at = mapFromGlobal(pointer->globalPosition()).toPoint();
    if (!visibleRegion().contains(at)) return false;
    const double width = this->width();
    if (!(width > 0)) return false;

    if (type == QEvent::NativeGesture) {
        const auto* gesture = static_cast<const QNativeGestureEvent*>(event);
        if (gesture->gestureType() != Qt::ZoomNativeGesture) return false;
        const QPointF local = mapFromGlobal(gesture->globalPosition());
        state_->zoom(gesture->value(), local.x() / width);
        return true;
    }
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    const QPointF delta = !wheel->pixelDelta().isNull()
                              ? QPointF(wheel->pixelDelta())
                              : QPointF(wheel->angleDelta()) / 120.0 * pointsPerNotch;
    double amount = 0;
    if (std::abs(delta.x()) > std::abs(delta.y()))
        amount = delta.x();
    else if (wheel->modifiers() & Qt::ShiftModifier)
        amount = delta.y();
    else
        return false;
    state_->pan(-amount / width);
    return true;
}

} // namespace tq

#include "moc_MultibandTrackpadSurface.cpp"
