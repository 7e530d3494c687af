#include "main/loudness/LoudnessProjectionGain.hpp"

#include <algorithm>
#include <cmath>

namespace tq::LoudnessProjection {

std::optional<double> gain(const std::optional<AudioReport>& report, const std::string& mode, double target,
                           double ceiling, bool limiting, bool removeDC, bool protectTruePeak) {
    if (limiting || removeDC || !report || !std::isfinite(target) || !std::isfinite(ceiling))
        return std::nullopt;
    double level;
    if (mode == "LUFS") {
        if (!report->integrated) return std::nullopt;
        level = *report->integrated;
    } else if (mode == "RMS") {
        level = report->rms;
    } else {
        level = report->peak;
    }
    if (!std::isfinite(level) || level <= -140) return std::nullopt;
    double g = std::clamp(target - level, -120.0, 120.0);
    if (mode != "Peak") g = std::min(g, ceiling - report->peak);
    if (protectTruePeak) {
        if (!report->truePeak) return std::nullopt;
        g = std::min(g, ceiling - 0.1 - *report->truePeak);
    }
    return g;
}

} // namespace tq::LoudnessProjection
