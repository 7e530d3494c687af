#include "main/bench/BenchAudio.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <cmath>

namespace tq::BenchAudio {

namespace {
constexpr double kSilence = 1e-9;
constexpr double kHeadroom = 0.98;
constexpr double kMaximumFrames = 2'000'000;
} // namespace

BenchStatistics statistics(const AudioClip& clip) {
    double sum = 0;
    double peak = 0;
    size_t count = 0;
    for (const Channel& channel : clip.channels) {
        if (!channel) continue;
        for (float sample : *channel) {
            if (!std::isfinite(sample)) throw pluginError("A comparison contains non-finite audio");
            const double value = double(sample);
            sum += value * value;
            peak = std::max(peak, std::fabs(value));
        }
        count += channel->size();
    }
    BenchStatistics result;
    result.rms = count > 0 ? std::sqrt(sum / double(count)) : 0;
    result.peak = peak;
    return result;
}

std::vector<double> matchedGains(const std::vector<BenchStatistics>& statistics) {
    std::vector<double> gains(statistics.size(), 0.0);
    std::optional<double> target;
    for (const BenchStatistics& entry : statistics) {
        if (!(entry.rms > kSilence && entry.peak > 0)) continue;
        const double candidate = std::min(entry.rms, (entry.rms * kHeadroom) / entry.peak);
        target = target ? std::min(*target, candidate) : candidate;
    }
    if (!target) return gains;
    for (size_t i = 0; i < statistics.size(); ++i)
        if (statistics[i].rms > kSilence) gains[i] = std::min(*target / statistics[i].rms, 1.0);
    return gains;
}

TimeRange segment(const AudioClip& clip, double start, double requested) {
    const double frames = double(clip.frames());
    // A clip without a usable rate has no duration to choose from.
    const double duration = clip.rate > 0 ? frames / clip.rate : 0.0;
    const double from = (std::isnan(start) || start < 0) ? 0.0 : start;
    const double lower = std::min(duration, from);
    double length = std::isnan(requested) ? 1.0 : std::clamp(requested, 1.0, 30.0);
    if (clip.rate >= 1) length = std::min(length, kMaximumFrames / clip.rate);
    const double upper = std::min(lower + length, duration);
    return {lower, upper};
}

} // namespace tq::BenchAudio
