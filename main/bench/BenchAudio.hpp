#pragma once
// The compare bench's audio rules: one passage's level (BenchStatistics), a rendered passage
// (BenchRender), and three pure functions shared by the compare bench and the direct effects'
// before/after comparison. Plain C++ on AudioClip alone, so models without Qt link them too.
// Every function allocates only its result and may be called from any thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <optional>
#include <vector>

namespace tq {

struct BenchSnapshot;

// RMS of all samples of all channels pooled, and the largest absolute sample; linear full scale.
struct BenchStatistics {
    double rms = 0;
    double peak = 0;
    bool operator==(const BenchStatistics&) const = default;
};

namespace BenchAudio {

// Measures every sample of every channel; throws PluginError "A comparison contains non-finite
// audio" at the first infinite or NaN sample. An empty clip measures 0 and 0.
BenchStatistics statistics(const AudioClip& clip);

// Attenuation-only gains that bring every usable entry (rms > 1e-9, peak > 0) to one RMS level,
// the highest at which none of them peaks above 0.98. Silent entries get 0; no gain exceeds 1.
std::vector<double> matchedGains(const std::vector<BenchStatistics>& statistics);

// The passage to compare: from `start` (0 when negative or NaN) for `requested` seconds clamped
// to 1...30 s and to 2,000,000 frames, inside the clip. Empty (lower == upper == duration) when
// the start lies at or after the end.
TimeRange segment(const AudioClip& clip, double start, double requested);

} // namespace BenchAudio

} // namespace tq
