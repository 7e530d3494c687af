#pragma once
// The three-band tone equaliser (120 Hz, 1 kHz and a high band) of the "Tone EQ" effect. Each band
// runs over the whole channel, so a range keeps the filter's history from before it, and the
// filtered signal fades in and out over 128 frames at the edges of a range.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <optional>
#include <vector>

namespace tq {

// Gains in dB for the bands in order; only the first three are used. Gives the input clip when
// the cancel test answers true. Pure; any thread.
AudioClip equalized(const AudioClip& clip, const std::optional<TimeRange>& range,
                    const std::vector<double>& gains, const CancelTest& cancelled);

} // namespace tq
