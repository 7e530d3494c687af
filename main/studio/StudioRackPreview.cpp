// Studio: the rack and its rendered preview.
#include "main/studio/Studio.hpp"

#include "main/plugins/RackPluginManager.hpp"

#include <algorithm>

namespace tq {

void Studio::setRack(const std::vector<RackEffect>& value) {
    // A plug-in refused after a failure is tried again once the user turns its slot on again.
    if (!rackPlugins_->failed.empty())
        for (const RackEffect& slot : value)
            if (slot.enabled)
                for (const RackEffect& before : rackPreview_.rack)
                    if (before.id == slot.id && !before.enabled) rackPlugins_->clearFailure(slot.id);
    rackEdited();
    publish(rackPreview_.rack, value, &Studio::rackSlotsChanged);
    invalidatePreview();
    rackChanged();
}

void Studio::setRackBypassed(bool value) {
    rackEdited();
    publish(rackPreview_.rackBypassed, value, &Studio::rackBypassedChanged);
    invalidatePreview();
    rackChanged();
}

void Studio::setRackTail(bool value) {
    rackEdited();
    publish(rackPreview_.rackTail, value, &Studio::rackTailChanged);
    invalidatePreview();
}

void Studio::invalidatePreview() {
    if (!rackPreview_.previewClip) return;
    const bool wasEnabled = rackPreview_.previewEnabled;
    stop();
    setPreviewEnabled(false);
    setPreviewClip(std::nullopt);
    if (documents_.sessions.empty()) return;
    setPlayhead(std::min(duration(), playhead()));
    setRevision(settings_.revision + 1);
    // The spectrogram showed the preview: show the edited audio again.
    if (wasEnabled) analyse();
}

} // namespace tq
