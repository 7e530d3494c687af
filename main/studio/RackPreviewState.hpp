#pragma once
// RackPreviewState: the effects rack of the active document and its rendered preview. While the
// preview is enabled and exists, it is the audio on screen. Plain values; Studio publishes their
// changes, and drops the preview whenever the rack changes.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace tq {

struct RackPreviewState {
    std::vector<RackEffect> rack;
    bool rackBypassed = false;
    bool rackTail = false;
    std::optional<AudioClip> previewClip;
    bool previewEnabled = false;
    QString rackName = QStringLiteral("Empty rack");
    std::optional<Uuid> expandedEffect;
    std::vector<RackEffect> lastAppliedRack;
    // Raised by every assignment of the rack, its bypass or tail.
    int rackRevision = 0;
};

} // namespace tq
