#pragma once
// TruePeakMeter: the true peak of a clip in dBTP, the largest magnitude of the signal after
// band-limited oversampling, over all channels. From 48 kHz up the 4-phase, 48-tap interpolation
// filter of ITU-R BS.1770-4 oversamples 4 times; below 48 kHz eight 64-tap windowed-sinc phases
// oversample 8 times. The samples themselves take part in the maximum, so the reading is never
// below the sample peak. Stateless: the coefficient tables are built once per process (thread-safe
// statics); any thread may measure, several at once. Cost: 48 (or 512) multiply-adds per sample;
// the channels of a long clip are scanned on threads of their own, and only the calling thread
// asks the cancel test.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <array>
#include <optional>

namespace tq::TruePeakMeter {

// Row k holds tap k of phases 0, 1, 2 and 3.
using PhaseRows = std::array<std::array<double, 4>, 12>;
// Filter i interpolates 31.5 - i/8 samples behind the newest input sample; unit gain at DC.
using LowRateFilters = std::array<std::array<double, 64>, 8>;

const PhaseRows& rows();
const LowRateFilters& lowRateFilters();

// Whether audio at this rate can be measured (32000...384000 Hz).
bool measures(double rate);

// The true peak in dBTP (silence and an empty clip give -300), or nothing for a rate outside
// 32000...384000 Hz, for any non-finite sample, or when the cancel test answers true (asked before
// the work, at every 4096th step of each channel, and once after the last channel).
std::optional<double> measure(const AudioClip& clip, const CancelTest& cancelled = neverCancelled);

} // namespace tq::TruePeakMeter
