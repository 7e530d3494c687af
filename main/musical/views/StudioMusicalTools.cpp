// Opening the "Tempo, pitch & timing" tool. Kept with the panel it builds.
#include "main/history/ParameterUndoContext.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"

namespace tq {

void showMusicalTools(Studio& studio) {
    if (!studio.hasFile()) return;
    {
        // Copying the grid's tempo is no settings step of the user's.
        ParameterUndoContext::Suppression quiet;
        studio.musicTools().setTargetBPM(studio.musicGrid().bpm);
    }
    Studio* s = &studio;
    EmbeddedToolState::shared().present(
        QString::fromLatin1(MusicalToolsPanel::toolTitle),
        [s] { return new MusicalToolsPanel(*s, s->musicTools()); }, MusicalToolsPanel::toolWidth,
        MusicalToolsPanel::toolHeight);
}

void Studio::showMusicalTools() {
    tq::showMusicalTools(*this);
}

} // namespace tq
