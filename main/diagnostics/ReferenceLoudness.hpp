#pragma once
// The former, straightforward level and loudness measurement, kept as the reference that the
// optimised AudioReport::measure must agree with (integrated within 1e-8 LU, momentary within
// 1e-7, RMS within 1e-8 dB, peak exactly). Double arithmetic throughout, with each K-weighting
// section's output rounded to 32 bits as the current measurement does. Pure; any thread.
#include "main/audio/dsp/AudioReport.hpp"

namespace tq {

// Never fails. A rate below 10 Hz (or not finite) would give a hop of zero frames: such a clip
// gets its levels but no loudness blocks (empty momentary series, no integrated loudness).
AudioReport legacyMeasure(const AudioClip& clip);

} // namespace tq
