#include "main/audio/model/EffectParameter.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

double EffectParameter::normalized(double value) const {
    if (!std::isfinite(value)) value = initial;
    // Upper bound first, then lower: a range given upside down still yields its lower bound.
    value = std::max(std::min(value, range.upper), range.lower);
    // std::round rounds halves away from zero.
    if (integral()) value = std::round(value);
    return value;
}

bool EffectParameter::integralKey(std::string_view key) {
    if (key == "detector" || key == "slope" || key == "bands" || key == "harmonics") return true;
    if (key.ends_with("bypass") || key.ends_with("solo")) return true;
    return key.starts_with('b') && (key.ends_with('t') || key.ends_with('e'));
}

} // namespace tq
