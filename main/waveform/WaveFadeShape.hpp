#pragma once
// WaveFadeShape: the quick fade as a gain envelope, and back. A quick fade is two to four points
// at strictly increasing times: a start at gain 0 when there is a fade-in, the fade-in's end and
// the fade-out's start at gain 1, and an end at gain 0 when there is a fade-out. Together the two
// fades cover at most 0.98 of the range. Pure functions; any thread.
#include "main/audio/clip/EnvelopePoint.hpp"

#include <utility>
#include <vector>

namespace tq {

struct WaveFadeShape {
    // Fade lengths as fractions of the range: the fade-in limited to 0 ... 0.98, the fade-out to
    // 0 ... 0.98 - fade-in (a NaN counts as 0). Every point is new and has no curve.
    static std::vector<EnvelopePoint> points(double fadeIn, double fadeOut);
    // (fade-in, fade-out) that an envelope describes: only a curve that starts (ends) at exactly
    // gain 0 is a fade, reaching unity at its first (last) point of gain ≥ 1. (0, 0) for fewer
    // than two points.
    static std::pair<double, double> fractions(const std::vector<EnvelopePoint>& points);
};

} // namespace tq
