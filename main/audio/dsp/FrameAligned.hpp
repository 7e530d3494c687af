#pragma once
// Every channel of a clip should hold frames() samples, but a clip can be built with channels of
// other lengths. The offline routines here index every channel up to frames(), so they start from
// this view of their input.
#include "main/audio/clip/AudioClip.hpp"

namespace tq {

// The clip itself (no samples copied) when all channels hold frames() samples; otherwise a copy
// whose other channels are cut to, or padded with silence up to, the first channel's length.
AudioClip frameAligned(const AudioClip& clip);

} // namespace tq
