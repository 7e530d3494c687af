#include "main/audio/clip/EnvelopePoint.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

double EnvelopePoint::progress(double x, bool smooth) const {
    x = std::clamp(x, 0.0, 1.0);
    if (curve && std::isfinite(*curve) && std::fabs(*curve) > 0.0001) {
        double c = std::clamp(*curve, -4.0, 4.0);
        return std::pow(x, std::exp2(c));
    }
    return smooth ? x * x * (3 - 2 * x) : x;
}

} // namespace tq
