#include "main/export/views/ExportSheet.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/export/views/AudioExportView.hpp"
#include "main/studio/Studio.hpp"

#include <QPointer>
#include <QVBoxLayout>

namespace tq {

ExportSheet::ExportSheet(Studio& studio, QWidget* parent) : QDialog(parent), studio_(studio) {
    setObjectName(QStringLiteral("exportSheet"));
    setWindowTitle(QString::fromLatin1(ToolWindows::titlePrefix) +
                   QString::fromLatin1(AudioExportView::toolTitle));
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new AudioExportView(studio, this);
    setCompactTool(view, false);
    column->addWidget(view);
}

void ExportSheet::reject() {
    // Escape (or the window's close) leaves a running export on screen.
    if (studio_.busy()) return;
    if (studio_.exportVisible())
        studio_.setExportVisible(false); // the host's connection takes the sheet down
    else
        dismiss();
}

void ExportSheet::dismiss() {
    setParent(nullptr); // hidden and gone from the host at once
    deleteLater();
}

ExportSheet* ExportSheet::shown(QWidget* host) {
    return host ? host->findChild<ExportSheet*>(QStringLiteral("exportSheet"), Qt::FindDirectChildrenOnly)
                : nullptr;
}

void ExportSheet::attach(QWidget* host, Studio& studio) {
    QObject::connect(&studio, &Studio::exportVisibleChanged, host,
                     [host, guarded = QPointer<Studio>(&studio)] {
                         if (!guarded) return;
                         ExportSheet* sheet = shown(host);
                         if (guarded->exportVisible() && !sheet) {
                             sheet = new ExportSheet(*guarded, host);
                             sheet->open();
                         } else if (!guarded->exportVisible() && sheet) {
                             sheet->dismiss();
                         }
                     });
}

} // namespace tq

#include "moc_ExportSheet.cpp"
