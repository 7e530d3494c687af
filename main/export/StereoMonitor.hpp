#pragma once
// The export's one route to the two-channel monitoring mix of a multichannel or ambisonic clip.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"

namespace tq {

// Clips of one or two channels come back unchanged; three or more become a stereo pair.
AudioClip exportStereoMonitor(const AudioClip& clip, SpatialFormat spatial);

} // namespace tq
