// Studio: the rack and its rendered preview.
#include "main/studio/Studio.hpp"

#include <algorithm>

namespace tq {

void Studio::setRack(const std::vector<RackEffect>& value) {
    publish(rackPreview_.rack, value, &Studio::rackSlotsChanged);
    invalidatePreview();
    rackChanged();
}

void Studio::setRackBypassed(bool value) {
    publish(rackPreview_.rackBypassed, value, &Studio::rackBypassedChanged);
    invalidatePreview();
    rackChanged();
}

void Studio::setRackTail(bool value) {
    publish(rackPreview_.rackTail, value, &Studio::rackTailChanged);
    invalidatePreview();
}

void Studio::invalidatePreview() {
    if (!rackPreview_.previewClip) return;
    stop();
    setPreviewEnabled(false);
    setPreviewClip(std::nullopt);
    if (documents_.sessions.empty()) return;
    setPlayhead(std::min(duration(), playhead()));
    setRevision(settings_.revision + 1);
}

} // namespace tq
