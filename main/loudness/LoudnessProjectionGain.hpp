#pragma once
// LoudnessProjection::gain: the gain a normalisation would apply, predicted from an existing
// measurement alone, as long as the normalisation would do nothing but change the gain. It
// declines (gives nothing) for limiting and DC removal, which change more than the gain, and
// wherever the measurement cannot tell. Pure; any thread.
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"

#include <optional>
#include <string>

namespace tq::LoudnessProjection {

// The gain in dB for `mode` ("LUFS", "RMS", anything else reads as "Peak"): target minus the
// measured level, clamped to +-120, held to ceiling minus the sample peak outside "Peak" mode and,
// with true-peak protection, to ceiling - 0.1 minus the true peak.
std::optional<double> gain(const std::optional<AudioReport>& report, const std::string& mode, double target,
                           double ceiling, bool limiting, bool removeDC, bool protectTruePeak);

} // namespace tq::LoudnessProjection
