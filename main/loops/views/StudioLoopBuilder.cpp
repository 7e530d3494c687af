// Studio's opener of the loop builder: a fresh state on the selection (or the whole file) of the
// edit input, shown in the dock by a factory that holds the state, so the dock's panel and an
// Expand window share it and it lives as long as either or the dock's item.
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopBuilderPanel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"

#include <QFileInfo>
#include <QPointer>

namespace tq {

void Studio::showLoopBuilder() {
    if (!hasFile() || busy()) return;
    stop();
    AudioClip source = editInput().trim(range());
    const QString name = QFileInfo(active().name).completeBaseName();
    std::optional<SpatialFormat> spatial;
    if (!selectedChannel()) spatial = active().spatialFormat;
    auto state = std::make_shared<LoopBuilderState>(std::move(source), name, spatial, this);
    LoopRecipe recipe = state->recipe();
    recipe.bpm = active().music ? active().music->bpm : 120;
    {
        // The opening tempo is not a user's settings step.
        const ParameterUndoContext::Suppression quiet;
        state->setRecipe(recipe);
    }
    const QString title = QString::fromLatin1(LoopBuilderPanel::toolTitle);
    ToolWindows::shared().setSettingsHistory(title, &state->settingsHistory());
    QPointer<Studio> studio = this;
    EmbeddedToolState::shared().present(
        title,
        [studio, state]() -> QWidget* { return studio ? new LoopBuilderPanel(*studio, state) : nullptr; },
        LoopBuilderPanel::preferredWidth, LoopBuilderPanel::preferredHeight);
}

} // namespace tq
