#pragma once
// The sample-peak scan of a direct render's result, which decides whether a preview may exist:
// channels in order, samples in order; the cancel test is asked before sample 0 and every 4096th
// sample of each channel and once after the last channel. Pure; any thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <vector>

namespace tq {

struct DirectSampleScan {
    enum class Outcome { peak, cancelled, nonFinite };
    Outcome outcome = Outcome::peak;
    // The largest magnitude over all channels (0 without samples); meaningful for `peak` only.
    float peak = 0;
};

// Stops at the first "yes" of `cancelled` (cancelled) or at the first infinite or NaN sample
// (nonFinite); otherwise gives the peak.
DirectSampleScan directSampleScan(const std::vector<Channel>& channels, const CancelTest& cancelled);

} // namespace tq
