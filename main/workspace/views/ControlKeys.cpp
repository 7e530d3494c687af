#include "main/workspace/views/ControlKeys.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <initializer_list>

namespace tq {

namespace {

constexpr Qt::KeyboardModifiers relevant =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool plain(const QKeyEvent* event, std::initializer_list<int> keys) {
    if (event->modifiers() & (relevant & ~Qt::KeypadModifier)) return false;
    return std::find(keys.begin(), keys.end(), event->key()) != keys.end();
}

bool usable(const QWidget* control) {
    return control && control->isEnabled() && control->isVisible();
}

} // namespace

void ControlKeys::install() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    static ControlKeys* instance = new ControlKeys();
    qApp->installEventFilter(instance);
}

bool ControlKeys::takesSpace(const QWidget* control) {
    if (!usable(control)) return false;
    if (qobject_cast<const QAbstractButton*>(control)) return true;
    // An editable picker's field already keeps Space as text.
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) return !combo->isEditable();
    return false;
}

bool ControlKeys::pressedByReturn(const QWidget* control) {
    if (!usable(control)) return false;
    // A dialog's push buttons take Return themselves (auto-default), as does its default button.
    if (const auto* push = qobject_cast<const QPushButton*>(control))
        return !push->autoDefault() && !push->isDefault();
    // Any other button but a check box or a radio button, which Return leaves to the window.
    return qobject_cast<const QAbstractButton*>(control) && !qobject_cast<const QCheckBox*>(control) &&
           !qobject_cast<const QRadioButton*>(control);
}

bool ControlKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    // An open list, picker or popup takes every key itself: none runs a key equivalent of the
    // window behind it (Space in a picker's open list never starts playback).
    if (QWidget* popup = QApplication::activePopupWidget()) {
        if (type == QEvent::ShortcutOverride && watched->isWidgetType() &&
            (watched == popup || popup->isAncestorOf(static_cast<QWidget*>(watched)))) {
            // Accepted, and passed on: the popup's own handling of the query (a picker's list
            // choosing its row on Return) still sees it.
            event->accept();
        }
        return false;
    }
    QWidget* focus = QApplication::focusWidget();
    // Delivered to the focused control itself: not its window's copy, nor one passed to a parent.
    if (!focus || watched != focus) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (type == QEvent::ShortcutOverride) {
        // Taken by the control: the key press reaches it and no key equivalent runs.
        if (plain(key, {Qt::Key_Space}) && takesSpace(focus)) {
            key->accept();
            return true;
        }
        if (plain(key, {Qt::Key_Return, Qt::Key_Enter}) && pressedByReturn(focus)) {
            key->accept();
            return true;
        }
        return false;
    }
    if (plain(key, {Qt::Key_Return, Qt::Key_Enter}) && pressedByReturn(focus)) {
        if (!key->isAutoRepeat()) static_cast<QAbstractButton*>(focus)->click();
        key->accept();
        return true;
    }
    return false;
}

} // namespace tq

#include "moc_ControlKeys.cpp"
