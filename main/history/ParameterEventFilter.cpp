#include "main/history/ParameterEventFilter.hpp"

#include <QEvent>
#include <QMouseEvent>

namespace tq {

std::optional<InputEventType> ParameterEventFilter::inputType(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a double click is a press too
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) return InputEventType::leftMouseDown;
        if (mouse->button() == Qt::RightButton) return InputEventType::rightMouseDown;
        return std::nullopt;
    }
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) return InputEventType::leftMouseUp;
        if (mouse->button() == Qt::RightButton) return InputEventType::rightMouseUp;
        return std::nullopt;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        if (mouse->buttons() & Qt::LeftButton) return InputEventType::leftMouseDragged;
        return std::nullopt;
    }
    case QEvent::KeyPress:
        return InputEventType::keyDown;
    case QEvent::Wheel:
        return InputEventType::scrollWheel;
    default:
        return std::nullopt;
    }
}

bool ParameterEventFilter::eventFilter(QObject* watched, QEvent* event) {
    // A key press that triggers a shortcut never arrives as a key press: the shortcut's action
    // runs after the override query, which goes to the focused object (and its parents).
    if (event->type() == QEvent::ShortcutOverride) {
        ParameterUndoContext::beginEvent(InputEventType::keyDown);
    } else if (watched && watched->isWindowType()) {
        if (std::optional<InputEventType> type = inputType(event)) ParameterUndoContext::beginEvent(*type);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tq

#include "moc_ParameterEventFilter.cpp"
