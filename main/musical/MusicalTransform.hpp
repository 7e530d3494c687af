#pragma once
// The one tempo and pitch engine: a mono or stereo clip rendered offline through the time-pitch
// unit (tempo and pitch apart, Rubber Band) or the varispeed unit (tape style: pitch moves with
// the speed, soxr). The tempo, pitch and quantise commands and loop beat fitting all call it.
//
// Synchronous and self-contained (each call makes its own unit): run it on a background thread.
// Cost is one offline render of the clip plus 0.25 s of silence at each end.
#include "main/audio/clip/AudioClip.hpp"

namespace tq {

// Limits of a transform and of the documents the musical commands make.
struct MusicalLimits {
    static constexpr double minimumSpeed = 0.25;
    static constexpr double maximumSpeed = 4;
    static constexpr double maximumCents = 2400;
    static constexpr double maximumSeconds = 600;
    static constexpr std::int64_t maximumSamples = std::int64_t(1) << 26;
    // Within this of 1 (speed) or 0 (cents) a transform changes nothing.
    static constexpr double identity = 0.000001;
};

// The clip at `speed` (1 keeps the length, 2 halves it) and, with `preservePitch`, shifted by
// `cents`; without it the pitch follows the speed and `cents` is not used. The result has exactly
// round(frames / speed) frames (at least 1), the input's rate and channel count; speed 1 and
// cents 0 return the input itself.
//
// Throws PluginError: "Use mono/stereo audio, a speed from 25% to 400%, and pitch within ±24
// semitones."; "Stretched audio exceeds the current file-size limit." (over 600 s or 2^26
// samples); "The time/pitch audio component is unavailable in this session."; "Time processor
// returned too little audio."; and the offline renderer's own errors.
AudioClip musicalTransform(const AudioClip& clip, double speed, double cents, bool preservePitch);

// The bytes musicalTransform allocates for a clip of this shape besides the clip itself: the padded
// copy, the rendered audio and the result. 0 when it changes nothing; none when it refuses.
std::optional<std::uint64_t> musicalTransformBytes(std::int64_t frames, std::size_t channels, double rate,
                                                   double speed, double cents);

} // namespace tq
