#include "main/workspace/views/FieldFocus.hpp"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>

namespace tq {

namespace {

// A window whose Return and Escape are its own: a dialog accepts or rejects, a popup closes.
bool keysOwnedByWindow(const QWidget* widget) {
    const QWidget* window = widget->window();
    return qobject_cast<const QDialog*>(window) || window->windowType() == Qt::Popup;
}

// A free-standing, editable text field outside dialogs and popups (a spin box's or combo box's
// own field is part of that control, which has its keys).
QLineEdit* plainField(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    if (!field || field->isReadOnly() || keysOwnedByWindow(field)) return nullptr;
    const QWidget* parent = field->parentWidget();
    if (qobject_cast<const QAbstractSpinBox*>(parent) || qobject_cast<const QComboBox*>(parent))
        return nullptr;
    return field;
}

// What commitSetText gave a field, kept as its child.
class SetTextCommit : public QObject {
  public:
    static constexpr const char* kName = "commitSetText";
    static SetTextCommit* of(const QLineEdit* field) {
        return dynamic_cast<SetTextCommit*>(
            field->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
    }
    SetTextCommit(QLineEdit* field, std::function<QString()> shown, std::function<void()> commit)
        : QObject(field), shown_(std::move(shown)), commit_(std::move(commit)) {
        setObjectName(QString::fromLatin1(kName));
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            // Typing waits for Return or the focus leaving; anything else is the whole new text.
            if (busy_ || (field->hasFocus() && field->isModified()) || text == shown_()) return;
            busy_ = true;
            commit_();
            busy_ = false;
        });
    }
    QString shown() const { return shown_(); }

  private:
    std::function<QString()> shown_;
    std::function<void()> commit_;
    bool busy_ = false;
};

} // namespace

void commitSetText(QLineEdit* field, std::function<QString()> shown, std::function<void()> commit) {
    new SetTextCommit(field, std::move(shown), std::move(commit));
}

FieldFocus& FieldFocus::shared() {
    static FieldFocus* instance = new FieldFocus();
    return *instance;
}

void FieldFocus::install() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(&shared());
}

bool FieldFocus::editing(const QWidget* widget) {
    const auto* field = qobject_cast<const QLineEdit*>(widget);
    return field && !field->isReadOnly() && field->isModified();
}

void FieldFocus::handBack(QWidget* from) {
    if (!from) return;
    QWidget* editor = editor_;
    if (editor && editor != from && editor->window() == from->window() && editor->isVisible() &&
        editor->isEnabled() && editor->focusPolicy() != Qt::NoFocus)
        editor->setFocus(Qt::OtherFocusReason);
    else if (from->hasFocus())
        from->clearFocus();
}

void FieldFocus::revert(QLineEdit* field) {
    if (!field->isModified()) return;
    // A number field shows its model's value again (which may have moved since the field took
    // the focus), so that leaving it commits nothing.
    if (SetTextCommit* own = SetTextCommit::of(field)) {
        const QSignalBlocker quiet(field);
        field->setText(own->shown());
    } else if (field == field_)
        field->setText(before_); // unmodified again
    else
        field->setModified(false);
}

bool FieldFocus::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (QLineEdit* field = plainField(qobject_cast<QWidget*>(watched)); field && field->hasFocus()) {
            field_ = field;
            before_ = field->text();
        }
        return false;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool escape = key->key() == Qt::Key_Escape;
        if (!escape && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if (key->modifiers() & ~Qt::KeypadModifier) return false;
        // Only once the field has had the key and left it unused: it then reaches the field's
        // parent. (A QLineEdit leaves Return to its parents after committing, and Escape.)
        QLineEdit* field = plainField(QApplication::focusWidget());
        if (!field || watched != field->parentWidget()) return false;
        if (escape) {
            revert(field);
            // Leaving commits nothing then, also where a field commits on every editing end.
            const QSignalBlocker quiet(field);
            handBack(field);
        } else {
            handBack(field);
        }
        event->accept();
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || keysOwnedByWindow(button)) return false;
        QWidget* focus = QApplication::focusWidget();
        // (A field's own button, such as its clear button, leaves it the focus.)
        if (!focus || focus->window() != button->window() || (focus != button && focus->isAncestorOf(button)))
            return false;
        // At the press a field's typing is committed as it loses the focus, before the button
        // acts on it; a button that took the focus by the click gives it back at the release.
        const bool field = qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus);
        if (field || qobject_cast<QAbstractButton*>(focus)) handBack(focus);
        return false;
    }
    default:
        return false;
    }
}

} // namespace tq

#include "moc_FieldFocus.cpp"
