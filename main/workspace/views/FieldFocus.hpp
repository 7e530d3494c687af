#pragma once
// FieldFocus: the way out of a text field and back to the editor's keys. Return in a field commits
// it (the field's own handler has run) and Escape reverts its typing (the field shows again the
// text it had when it took the focus, unmodified, so its commit on leaving commits nothing); both
// then hand the focus to the editor of the field's window, or clear it in a window without one, so
// the editor's and the transport's keys (Space plays) work again. Only keys the field left unused
// are taken: a field with a Return or Escape of its own (a search that runs its first result)
// keeps them. A press on a button hands the focus back too, before the button acts: typing in a
// field is committed first, and no button keeps the focus from the editor's keys. Dialogs and
// popups keep Qt's own Return and Escape. Installed once on the application. Main thread only.
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace tq {

class FieldFocus : public QObject {
    Q_OBJECT
  public:
    static FieldFocus& shared();
    // Installs the rules on the application (once; later calls do nothing).
    static void install();

    // The widget that takes the keys back in its window (the main window's waveform); null: none.
    void setEditor(QWidget* editor) { editor_ = editor; }
    QWidget* editor() const { return editor_; }

    // Whether `widget` is a text field holding typing it has not committed.
    static bool editing(const QWidget* widget);
    // Gives the focus that `from` holds to the editor of its window, or clears it.
    void handBack(QWidget* from);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using QObject::QObject;
    void revert(QLineEdit* field);

    QPointer<QWidget> editor_;
    // The field that has the focus and the text it had when it took it.
    QPointer<QLineEdit> field_;
    QString before_;
};

// Makes a number field, which commits typing only on Return or on leaving it, commit at once text
// that reaches it otherwise (set through assistive technology, or pasted in while it has no focus):
// whenever its text changes while no typing is pending in it and reads other than `shown()` (the
// model's value as the field shows it), `commit()` runs. `commit` is expected to write the text
// when it differs from `shown()` and to show the model's value again. Escape shows `shown()`.
void commitSetText(QLineEdit* field, std::function<QString()> shown, std::function<void()> commit);

} // namespace tq
