#pragma once
// RackPreset: a named, versioned list of rack slots: the stored form of a whole rack and of
// single-effect presets. The version is kept as stored; each file type's reader checks it.
#include "main/audio/model/RackEffect.hpp"

#include <string>
#include <vector>

namespace tq {

struct RackPreset {
    // Format version; this system writes currentVersion.
    int version = currentVersion;
    std::string name;
    // Slots in rack order: the first processes first.
    std::vector<RackEffect> effects;

    static constexpr int currentVersion = 1;

    bool operator==(const RackPreset&) const = default;
};

} // namespace tq
