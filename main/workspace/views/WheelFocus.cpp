#include "main/workspace/views/WheelFocus.hpp"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

namespace tq {

namespace {

constexpr const char* wheelControlProperty = "tqWheelControl";

bool insideScrollingPage(const QWidget* control) {
    for (const QWidget* parent = control->parentWidget(); parent;
         parent = parent->isWindow() ? nullptr : parent->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(parent)) return true;
    return false;
}

} // namespace

bool WheelFocus::scrollSideways(QScrollBar* bar, const QWheelEvent& wheel) {
    const QPoint pixels = wheel.pixelDelta();
    const QPoint angle = wheel.angleDelta();
    const int along = !pixels.isNull()
                          ? (std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y())
                          : (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 4;
    const int before = bar->value();
    bar->setValue(before - along);
    return bar->value() != before;
}

WheelFocus& WheelFocus::shared() {
    static WheelFocus* instance = new WheelFocus();
    return *instance;
}

void WheelFocus::install() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(&shared());
}

void WheelFocus::markWheelControl(QWidget* control) {
    if (!control) return;
    control->setProperty(wheelControlProperty, true);
    if (control->focusPolicy() == Qt::WheelFocus || control->focusPolicy() == Qt::NoFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

bool WheelFocus::isWheelControl(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QAbstractSlider*>(widget)) return !qobject_cast<const QScrollBar*>(widget);
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           widget->property(wheelControlProperty).toBool();
}

bool WheelFocus::takesWheel(const QWidget* control) {
    if (!insideScrollingPage(control)) return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == control || control->isAncestorOf(focus));
}

bool WheelFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    if (qobject_cast<QWindow*>(watched)) {
        // The platform's wheel reaches the window first, before Qt hands it to the control under
        // the pointer and gives the focus to a control that takes it by the wheel: such a control
        // takes it by a click from now on.
        const auto* wheel = static_cast<QWheelEvent*>(event);
        for (QWidget* widget = QApplication::widgetAt(wheel->globalPosition().toPoint()); widget;
             widget = widget->isWindow() ? nullptr : widget->parentWidget())
            if (isWheelControl(widget) && widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (!isWheelControl(control) || takesWheel(control)) return false;
    // Unused here, the wheel goes on to the control's parents and so to the page's scroll area.
    event->ignore();
    return true;
}

} // namespace tq

#include "moc_WheelFocus.cpp"
