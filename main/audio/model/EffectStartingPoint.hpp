#pragma once
// EffectStartingPoint: one named factory setting of a built-in effect kind, offered above the
// user's own presets. Choosing one replaces a slot's whole value dictionary, so keys a point does
// not name take their defaults. The lists live in EffectKind::startingPoints().
#include "main/audio/model/EffectParameter.hpp"

#include <string>

namespace tq {

struct EffectStartingPoint {
    // Shown in the menu; unique within a kind, and the point's identity.
    std::string name;
    // Keys of the kind's table; absent keys mean the default.
    ParameterValues values;

    bool operator==(const EffectStartingPoint&) const = default;
};

} // namespace tq
