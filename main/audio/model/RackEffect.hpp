#pragma once
// RackEffect: one slot of an effects rack: which effect, whether it is on, its raw settings, and
// for plug-in slots the plug-in's identity and saved state.
//
// Settings are stored raw (any keys, any numbers) and made legal only when read through value(),
// which is the one way renderers, the live engine feed and the views read them. A plain value;
// copies are independent.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackPluginDescriptor.hpp"
#include "main/audio/model/VST3Descriptor.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace tq {

struct RackEffect {
    std::optional<VST3Descriptor> vst3;
    std::optional<RackPluginDescriptor> plugin;
    // Identity of the slot; kept when its settings change.
    Uuid id;
    EffectKind kind;
    // False bypasses the slot.
    bool enabled = true;
    ParameterValues values;

    // A new slot: fresh identity, switched on, the given values, no descriptors.
    explicit RackEffect(EffectKind kind, ParameterValues values = {});

    // The legal value of a parameter: the stored value or the row's default, a non-finite value
    // replaced by the default, limited to the range, rounded on whole-number rows. 0 for a key of
    // no row (unknown keys, every key of a plug-in kind).
    double value(std::string_view key) const { return value(kind, values, key); }
    // The same reading for a kind and values without a slot.
    static double value(EffectKind kind, const ParameterValues& values, std::string_view key);

    // Parametric EQ: the indices of the bands in use (0 ..< "bands") ordered by frequency, equal
    // frequencies in index order. Switched-off bands are included. Empty for other kinds.
    std::vector<int> eqBandOrder() const;

    // Compares every field, descriptors (state bytes included) and the whole values map.
    bool operator==(const RackEffect&) const = default;
};

} // namespace tq
