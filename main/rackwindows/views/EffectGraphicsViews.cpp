#include "main/rackwindows/views/EffectGraphicsViews.hpp"

#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

namespace tq {

void installEffectGraphicsViews() {
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin() || kind == EffectKind::parametric || kind == EffectKind::multiband) continue;
        const bool dynamics = hasDynamicsPanel(kind);
        BuiltInEffectsPanel::slotControls()[int(kind.tag())] = [dynamics](Studio& studio, const Uuid& id) {
            QWidget* controls = dynamics ? static_cast<QWidget*>(new DynamicsControls(studio, id, false))
                                         : static_cast<QWidget*>(new CharacterEffectControls(studio, id, false));
            // The right dock's default width.
            controls->setFixedWidth(320);
            return controls;
        };
    }
}

} // namespace tq
