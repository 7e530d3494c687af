#pragma once
// Time-domain restoration and finishing over whole clips: the offline render of the parametric EQ,
// de-hum, gate, saturation and width rack kinds; single-sample spike removal; bridging of a short
// click; the three-band stereo-field and harmonic-colour treatment; and the zero-crossing search
// that snaps selection edges. Every process is one pass per channel (per section for filters) on
// the clip's own rate and returns a new clip; pure, any thread.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <optional>
#include <vector>

namespace tq {

struct RackEffect;

// Renders a parametric, de-hum, gate, saturation or width slot (whether or not it is enabled).
// Any other kind, and a cancelled run, gives back the input clip.
AudioClip advancedEffect(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled);

// Replaces a click of at most 10 ms by the straight line between its neighbours. A range that
// touches either end of the clip, or is longer, changes nothing.
AudioClip shortClickRepaired(const AudioClip& clip, const TimeRange& range);

// Replaces samples that stand out from their six neighbours; sensitivity 0 to 100.
AudioClip spikesRemoved(const AudioClip& clip, const std::optional<TimeRange>& range, double sensitivity);

// Splits each channel into low, mid and high bands (crossovers at 200 Hz and 4 kHz) and either
// drives each band through a soft saturation (excite) or sets each band's stereo width. Widths in %
// and drives in dB, three each (low, mid, high); mix in %.
AudioClip bandMastered(const AudioClip& clip, const std::optional<TimeRange>& range,
                       const std::vector<double>& widths, const std::vector<double>& drives, double mix,
                       bool excite);

// The time (seconds) of the best zero crossing of the first channel within 10 ms of a time.
double zeroBoundary(const AudioClip& clip, double seconds);

} // namespace tq
