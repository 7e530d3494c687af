// Studio's command that shows the normalisation tool, and the dock tab of the loudness console.
#include "main/loudness/views/LoudnessTools.hpp"

#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/loudness/views/NormalisationPanel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include <QPointer>

namespace tq {

void registerLoudnessTabs() {
    DynamicWorkspaceDock::tabViews()[QStringLiteral("Loudness")] = [](Studio& studio, int) -> QWidget* {
        return new LoudnessConsole(studio);
    };
}

void Studio::showNormalisation() {
    if (!hasFile()) return;
    // A fresh panel for each host the dock makes; it follows the studio while it lives.
    QPointer<Studio> studio = this;
    EmbeddedToolState::shared().present(
        QString::fromUtf8(NormalisationPanel::toolTitle),
        [studio]() -> QWidget* { return studio ? new NormalisationPanel(*studio) : nullptr; },
        NormalisationPanel::toolWidth, NormalisationPanel::toolHeight);
}

} // namespace tq
