// Studio's two commands that open the export tool; they build its view, so they sit in the view
// layer beside the other commands that show tools.
#include "main/export/AudioExportModel.hpp"
#include "main/export/views/AudioExportView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"

#include <QPointer>

namespace tq {

namespace {

void presentExportTool(Studio& studio, double height) {
    EmbeddedToolState::shared().present(
        QString::fromLatin1(AudioExportView::toolTitle),
        [guarded = QPointer<Studio>(&studio)]() -> QWidget* {
            return guarded ? new AudioExportView(*guarded) : nullptr;
        },
        780, height);
}

// Hands the commands to the code below this layer as soon as this file is part of the program.
[[maybe_unused]] const bool installed = [] {
    Studio::exportCommand = [](Studio& studio, bool batch) {
        batch ? studio.batchExport() : studio.exportAudio();
    };
    return true;
}();

} // namespace

void Studio::exportAudio() {
    if (!hasFile() || busy()) return;
    // The gain preview is named first: it is the one the user can see on the waveform.
    if (selectionGainDB() != 0) {
        setStatus(QStringLiteral("Apply or reset the gain preview before exporting."));
        return;
    }
    if (previewEnabled()) {
        setStatus(QStringLiteral("Apply or discard the preview before exporting."));
        return;
    }
    exportModel().prepare(false);
    presentExportTool(*this, 620);
}

void Studio::batchExport() {
    if (busy()) return;
    exportModel().prepare(true);
    presentExportTool(*this, 760);
}

} // namespace tq
