#pragma once
// The spectral box gain: changes the level of a rectangle of time and frequency. Only the selection
// plus 2048 samples of context on each side is transformed (2048-point sine-windowed frames, hop
// 512, weighted overlap-add); band edges taper linearly and the time edges fade over at most 5 ms.
// Pure; any thread.
#include "main/audio/clip/AudioClip.hpp"

namespace tq {

struct FrequencyRange {
    double lower = 0; // Hz
    double upper = 0;
};

// gainDB is limited to -60 ... +6; a gain of 0 dB, a non-finite gain, a clip without channels or an
// empty range give the clip back unchanged.
AudioClip spectralAttenuated(const AudioClip& clip, const TimeRange& time, const FrequencyRange& frequency,
                             double gainDB);

} // namespace tq
