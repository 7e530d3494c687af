#include "main/app/EventMonitor.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/workspace/views/FieldFocus.hpp"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace tq {

namespace {

constexpr Qt::KeyboardModifiers relevant =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isSheet(const QWidget* window) {
    return window && window->isWindow() && window->windowModality() == Qt::WindowModal;
}

// A visible window-modal window whose parent window is `window`.
bool hasAttachedSheet(const QWidget* window) {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != window && top->isVisible() && isSheet(top) && top->parentWidget() &&
            top->parentWidget()->window() == window)
            return true;
    return false;
}

// A popup (a menu, a combo box's list, a popover) takes every key while it is open: the shell's
// key rules wait until it has closed.
QWidget* openPopup() {
    return QApplication::activePopupWidget();
}

bool applicationModalShown() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->windowModality() == Qt::ApplicationModal;
}

// A window with a title bar and a close button.
bool titledAndClosable(const QWidget* window) {
    const Qt::WindowFlags flags = window->windowFlags();
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
    if (flags & Qt::FramelessWindowHint) return false;
    if ((flags & Qt::CustomizeWindowHint) && !(flags & Qt::WindowCloseButtonHint)) return false;
    return true;
}

bool isModifierKey(int key) {
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

EventMonitor::EventMonitor(Routes routes, ToolWindows* tools, QObject* parent)
    : QObject(parent), routes_(std::move(routes)), tools_(tools) {}

int EventMonitor::settingsUndoKey(const QKeyEvent* event) {
    if (event->key() != Qt::Key_Z) return 0;
    const Qt::KeyboardModifiers flags = event->modifiers() & relevant;
    if (flags == Qt::MetaModifier) return 1;
    if (flags == (Qt::MetaModifier | Qt::ShiftModifier)) return 2;
    return 0;
}

bool EventMonitor::samePress(const QKeyEvent* event) const {
    if (!press_.open || event->key() != press_.key || int(event->modifiers()) != press_.modifiers ||
        event->timestamp() != press_.timestamp)
        return false;
    // Passed on to parents or from the window to the focus widget, or the press that follows its
    // shortcut query.
    return event == press_.event ||
           (event->type() == QEvent::KeyPress && press_.type == QEvent::ShortcutOverride);
}

bool EventMonitor::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ShortcutOverride || type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A modifier pressed alone is not a key press of its own (it only changes the flags).
        if (isModifierKey(key->key())) return false;
        if (samePress(key)) {
            press_.event = event;
            press_.type = type;
            if (press_.consumed) {
                event->accept();
                return true;
            }
            return false;
        }
        ParameterUndoContext::beginEvent(InputEventType::keyDown);
        press_ = Press{event, type, key->key(), int(key->modifiers()), key->timestamp(), true, false};
        press_.consumed = handleKey(key);
        if (press_.consumed) {
            event->accept();
            return true;
        }
        return false;
    }
    if (type == QEvent::KeyRelease) {
        if (!isModifierKey(static_cast<QKeyEvent*>(event)->key())) press_.open = false;
        return false;
    }
    if (type == QEvent::Show || type == QEvent::Hide) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->isWindow()) return false;
        if (widget->windowType() == Qt::Popup) {
            // A menu of no parent run from a click belongs to the window that was key then.
            if (type == QEvent::Show && !widget->parentWidget()) popupOrigin_ = QApplication::activeWindow();
        } else if (type == QEvent::Hide && openPopup()) {
            // A menu left open over a window that closed under it would act on what that window
            // showed: it closes with its window, so it can choose nothing.
            closePopupsOf(widget);
        }
        return false;
    }
    std::optional<InputEventType> input = ParameterEventFilter::inputType(event);
    if (!input) return false;
    // A pointer event reaches its window, then the widget under it, then that widget's parents, as
    // copies that keep its time, position and buttons: only the first delivery is a new event.
    const auto* pointer = static_cast<const QSinglePointEvent*>(event);
    const Pointer signature{int(type), int(pointer->button()), int(pointer->buttons()), pointer->timestamp(),
                            pointer->globalPosition()};
    if (signature == pointer_) return false;
    pointer_ = signature;
    ParameterUndoContext::beginEvent(*input);
    return false;
}

void EventMonitor::closePopupsOf(const QWidget* window) {
    // Those whose parent lies in the window, and those of no parent opened while it was key.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowType() != Qt::Popup || !top->isVisible()) continue;
        const QWidget* parent = top->parentWidget();
        if (parent ? parent->window() == window : popupOrigin_ == window) top->close();
    }
}

bool EventMonitor::handleKey(QKeyEvent* event) {
    if (!routes_.owner || openPopup()) return false;
    QWidget* key = QApplication::activeWindow();
    QWidget* main = routes_.mainWindow ? routes_.mainWindow() : nullptr;

    if (key && key == main && !hasAttachedSheet(main) && !applicationModalShown() &&
        routes_.customShortcuts && routes_.customShortcuts(event))
        return true;

    if (const int undo = settingsUndoKey(event)) {
        const bool known = key && (key == main || (tools_ && tools_->isToolWindow(key)));
        if (known && !isSheet(key) && !hasAttachedSheet(key) && !applicationModalShown()) {
            LocalSettingsHistory* history = tools_ ? tools_->focusedSettingsHistory() : nullptr;
            if (history)
                undo == 1 ? history->undo() : history->redo();
            else if (undo == 1 && routes_.undo)
                routes_.undo();
            else if (undo == 2 && routes_.redo)
                routes_.redo();
            return true;
        }
    }

    // Escape is the field's while it holds typing: it reverts that first.
    if (event->key() == Qt::Key_Escape && !(event->modifiers() & relevant) && key && key != main &&
        !FieldFocus::editing(QApplication::focusWidget()) && !applicationModalShown() && !isSheet(key) &&
        !hasAttachedSheet(key) && !qobject_cast<QDialog*>(key) && !qobject_cast<QFileDialog*>(key) &&
        titledAndClosable(key)) {
        key->close();
        return true;
    }
    return false;
}

} // namespace tq

#include "moc_EventMonitor.cpp"
