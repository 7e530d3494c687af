#include "main/studio/AuditionPlan.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

std::optional<AuditionPlan> AuditionPlan::make(const AudioClip& source, const TimeRange& region,
                                               std::string_view mode) {
    const std::int64_t frames = source.frames();
    if (source.channels.empty() || frames == 0) return std::nullopt;
    const FrameRange bounds = source.bounds(region);
    const std::int64_t roll = std::max<std::int64_t>(1, std::int64_t(source.rate * 2));

    std::vector<FrameRange> candidates;
    if (mode == "cut") {
        candidates = {{std::max<std::int64_t>(0, bounds.start - roll), bounds.start},
                      {bounds.end, std::min(bounds.end + roll, frames)}};
    } else if (mode == "start") {
        candidates = {
            {std::max<std::int64_t>(0, bounds.start - roll), std::min(bounds.start + roll, frames)}};
    } else {
        candidates = {{std::max<std::int64_t>(0, bounds.end - roll), std::min(bounds.end + roll, frames)}};
    }
    AuditionPlan plan;
    for (const FrameRange& segment : candidates)
        if (!segment.empty()) plan.segments.push_back(segment);
    if (plan.segments.empty()) return std::nullopt;

    std::int64_t total = 0;
    for (const FrameRange& segment : plan.segments)
        total += segment.count();
    std::vector<Samples> channels;
    for (const Channel& channel : source.channels) {
        Samples joined = reservedSamples(std::size_t(total));
        for (const FrameRange& segment : plan.segments)
            joined.insert(joined.end(), channel->begin() + segment.start, channel->begin() + segment.end);
        channels.push_back(std::move(joined));
    }
    plan.audio = AudioClip::fromSamples(std::move(channels), source.rate);
    return plan;
}

double AuditionPlan::sourceTime(double time) const {
    if (segments.empty()) return 0;
    const double rate = audio.rate;
    const double scaled = std::floor(time * rate);
    // Negative and NaN times map to the start; times beyond any clip to the end.
    if (scaled >= 9.0e18) return double(segments.back().end) / rate;
    std::int64_t n = scaled > 0 ? std::int64_t(scaled) : 0;
    for (const FrameRange& segment : segments) {
        if (n < segment.count()) return double(segment.start + n) / rate;
        n -= segment.count();
    }
    return double(segments.back().end) / rate;
}

} // namespace tq
