// Studio: opening the "Tempo, pitch & timing" tool. Kept with the panel it builds.
#include "main/history/ParameterUndoContext.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"

namespace tq {

void Studio::showMusicalTools() {
    if (!hasFile()) return;
    {
        // Copying the grid's tempo is no settings step of the user's.
        ParameterUndoContext::Suppression quiet;
        musicTools().setTargetBPM(musicGrid().bpm);
    }
    Studio* studio = this;
    EmbeddedToolState::shared().present(
        QString::fromLatin1(MusicalToolsPanel::toolTitle),
        [studio] { return new MusicalToolsPanel(*studio, studio->musicTools()); }, MusicalToolsPanel::toolWidth,
        MusicalToolsPanel::toolHeight);
}

} // namespace tq
