#include "main/audio/clip/FadeShape.hpp"

#include <cmath>
#include <numbers>

namespace tq {

double fadeCurve(FadeShape shape, double r) {
    switch (shape) {
    case FadeShape::linear:
        return r;
    case FadeShape::smooth:
        return r * r * (3 - 2 * r);
    case FadeShape::equalPower:
        return std::sin(r * std::numbers::pi / 2);
    case FadeShape::exponential:
        return r * r * r;
    }
    return r;
}

} // namespace tq
