#include "main/waveform/WaveFadeShape.hpp"

#include <algorithm>

namespace tq {

namespace {

// min first, then the lower bound: a NaN gives the lower bound.
double clamped(double x, double lower, double upper) {
    const double limited = std::min(x, upper);
    return limited >= lower ? limited : lower;
}

EnvelopePoint point(double time, double gain) {
    EnvelopePoint p;
    p.time = time;
    p.gain = gain;
    return p;
}

} // namespace

std::vector<EnvelopePoint> WaveFadeShape::points(double fadeIn, double fadeOut) {
    const double in = clamped(fadeIn, 0, 0.98);
    const double out = clamped(fadeOut, 0, 0.98 - in);
    std::vector<EnvelopePoint> list;
    list.push_back(point(0, in > 0 ? 0 : 1));
    if (in > 0) list.push_back(point(in, 1));
    if (out > 0) list.push_back(point(1 - out, 1));
    list.push_back(point(1, out > 0 ? 0 : 1));
    return list;
}

std::pair<double, double> WaveFadeShape::fractions(const std::vector<EnvelopePoint>& points) {
    if (points.size() < 2) return {0, 0};
    double in = 0, out = 0;
    if (points.front().gain == 0) {
        const auto unity =
            std::find_if(points.begin(), points.end(), [](const auto& p) { return p.gain >= 1; });
        if (unity != points.end()) in = unity->time;
    }
    if (points.back().gain == 0) {
        const auto unity =
            std::find_if(points.rbegin(), points.rend(), [](const auto& p) { return p.gain >= 1; });
        if (unity != points.rend()) out = 1 - unity->time;
    }
    return {in, out};
}

} // namespace tq
