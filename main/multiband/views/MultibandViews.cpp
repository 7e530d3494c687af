#include "main/multiband/views/MultibandViews.hpp"

#include "main/multiband/views/MultibandControls.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

namespace tq {

void installMultibandViews() {
    BuiltInEffectsPanel::slotControls()[int(EffectKind(EffectKind::multiband).tag())] = [](Studio& studio,
                                                                                           const Uuid& id) {
        auto* controls = new MultibandControls(studio, id, false);
        // The right dock's default width.
        controls->setFixedWidth(320);
        return static_cast<QWidget*>(controls);
    };
}

} // namespace tq
