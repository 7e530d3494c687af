#include "main/workspace/views/WidgetDialogs.hpp"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <climits>
#include <vector>

namespace tq {

namespace {

// A message box with the request's texts and buttons; the first button is the default.
std::vector<QAbstractButton*> prepare(QMessageBox& box, const AlertRequest& request) {
    box.setText(request.message);
    box.setInformativeText(request.informative);
    std::vector<QAbstractButton*> buttons;
    for (const QString& title : request.buttons)
        buttons.push_back(
            box.addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
    return buttons;
}

int pressed(const QMessageBox& box, const std::vector<QAbstractButton*>& buttons) {
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

void filter(QFileDialog& dialog, const FilePanelRequest& request) {
    if (!request.mimeTypes.isEmpty()) dialog.setMimeTypeFilters(request.mimeTypes);
    if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
}

} // namespace

int WidgetDialogs::alert(const AlertRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    const auto buttons = prepare(box, request);
    box.exec();
    return pressed(box, buttons);
}

std::optional<QString> WidgetDialogs::askText(const TextRequest& request) {
    QMessageBox box(QApplication::activeWindow());
    const auto buttons = prepare(box, request.alert);
    auto* field = new QLineEdit(request.initialText, &box);
    field->setFixedSize(280, 24);
    field->selectAll();
    // The field goes under the texts, above the buttons.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addWidget(field, grid->rowCount(), 0, 1, grid->columnCount(), Qt::AlignRight);
    field->setFocus();
    box.exec();
    if (pressed(box, buttons) != 0) return std::nullopt;
    return field->text();
}

QStringList WidgetDialogs::openPanel(const FilePanelRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (request.directories)
        dialog.setFileMode(QFileDialog::Directory);
    else
        dialog.setFileMode(request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    filter(dialog, request);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

std::optional<QString> WidgetDialogs::savePanel(const FilePanelRequest& request) {
    QFileDialog dialog(QApplication::activeWindow(), request.title, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.suggestedName.isEmpty()) dialog.selectFile(request.suggestedName);
    if (!request.prompt.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.prompt);
    // A read-only panel has no "New Folder" action.
    dialog.setOption(QFileDialog::ReadOnly, !request.newFolders);
    filter(dialog, request);
    // The panel reads a name holding quotes as a list of names ("a" "b"), so say "hi".wav would
    // become hi.wav: such a name is taken as typed, and the replace question the panel would ask
    // of the name it read is asked here. A name too long for the file system disables the panel's
    // Save button; the field's label says why.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const QString label = dialog.labelText(QFileDialog::FileName);
    const auto follow = [&dialog, label](const QString& text) {
        dialog.setOption(QFileDialog::DontConfirmOverwrite, text.contains(QLatin1Char('"')));
        const qsizetype bytes = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1).toUtf8().size();
        dialog.setLabelText(QFileDialog::FileName,
                            bytes > NAME_MAX ? QStringLiteral("Name too long (%1 bytes; at most %2):")
                                                   .arg(bytes)
                                                   .arg(NAME_MAX)
                                             : label);
    };
    if (field) {
        QObject::connect(field, &QLineEdit::textChanged, &dialog, follow);
        follow(field->text());
    }
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        const QString typed = field ? field->text() : QString();
        if (!typed.contains(QLatin1Char('"'))) return dialog.selectedFiles().front();
        const QString path = typed.startsWith(QLatin1Char('/')) ? typed : QDir(dialog.directory()).filePath(typed);
        if (!QFileInfo::exists(path)) return path;
        QMessageBox box(QApplication::activeWindow());
        const auto buttons = prepare(box, {QStringLiteral("“%1” already exists. Do you want to replace it?")
                                               .arg(QFileInfo(path).fileName()),
                                           QString(),
                                           {QStringLiteral("Replace"), QStringLiteral("Cancel")}});
        box.exec();
        if (pressed(box, buttons) == 0) return path;
    }
}

} // namespace tq
