#pragma once
// samplePeak: the loudest single sample of a clip, over a time range and one channel or all. A
// sample peak, not a true peak. Pure; any thread. Reads every sample of the range once, in blocks
// whose maximum is taken on the sample bits (a loop the compiler vectorises); only a block that
// beats the best so far is scanned again for its first loudest sample.
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>
#include <optional>

namespace tq {

struct SamplePeak {
    int64_t frame = 0; // index within the channel
    int channel = 0;
    float value = 0; // absolute sample value
    bool operator==(const SamplePeak&) const = default;
};

// Frames truncate(lower × rate) ..< min(n, truncate(upper × rate)) (the whole clip without a
// range). None for an empty or non-finite range, or for a channel the clip does not have. Ties
// keep the first sample found: the lower channel, then the earlier frame. NaN samples never win.
std::optional<SamplePeak> samplePeak(const AudioClip& clip, const std::optional<TimeRange>& range,
                                     std::optional<int> channel);

} // namespace tq
