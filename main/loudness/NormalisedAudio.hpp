#pragma once
// Loudness, RMS and peak normalisation of a clip with one linked gain for all channels, optional
// DC removal first, an optional limiter pass towards a sample ceiling, and optional true-peak
// protection with an output check. Pure: the caller's clip is never changed and nothing is stored.
// Any thread; the cancel test is asked on the calling thread only (on long audio some measurements
// run on threads of their own beside it). Cost: the result is written once, the gain applied while
// it is written (one more buffer when DC is removed first); the input's report comes from the
// measurement cache when its buffers were measured before; one loudness measurement of the result,
// plus the limiter and one oversampled sweep when asked for, and a second sweep (beside the report)
// only when the protection had to lower the level. Output buffers come from the calling thread's
// SampleBufferReuse when it has one.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <string>

namespace tq {

// Audio whose sample peak is above this (dBFS; the largest float is +770.6) cannot be measured.
inline constexpr double kMeasurablePeakDB = 750;
inline constexpr const char* kTooLoudMessage =
    "Cannot normalise audio this loud: its samples are too large to measure. Lower its level first.";

struct NormalisedAudio {
    AudioClip audio;    // same rate, channel count and length as the input
    AudioReport report; // of `audio`; truePeak holds the re-measured true peak under protection
    AudioReport before; // of the input after DC removal, before any gain; no true peak
};

// mode is "Peak", "RMS" or "LUFS"; target (-60...0) is the level to reach in LUFS or dBFS; ceiling
// (-12...0) is the sample-peak ceiling for the gain cap and the limiter and the true-peak ceiling
// for the protection. Throws PluginError with a message for the status line on every failure
// (refused settings, multichannel LUFS, silence, audio too loud to measure, unmeasurable true peak, failed
// output check) and "Cancelled" whenever the cancel test answers true; no partial audio is ever returned.
NormalisedAudio normalised(const AudioClip& clip, const std::string& mode, double target, double ceiling,
                           bool limit, bool removeDC, bool protectTruePeak,
                           const CancelTest& cancelled = neverCancelled);

} // namespace tq
