#include "main/sections/SelectionGainState.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

double SelectionGainState::quantized(double gain) const {
    if (!std::isfinite(gain)) return 0;
    // gain / 0 or an infinite step would make the product NaN; such a step only limits.
    const double snapped = std::isfinite(step_) && step_ != 0 ? std::round(gain / step_) * step_ : gain;
    if (!std::isfinite(snapped)) return std::clamp(gain, -24.0, 12.0);
    return std::clamp(snapped, -24.0, 12.0);
}

} // namespace tq

#include "moc_SelectionGainState.cpp"
