#pragma once
// Spectral noise reduction. A NoisePrint is the mean power spectrum of a stretch of noise (all 1024
// bins of a 1024-point transform of sine-windowed frames, hop 512); denoised() subtracts that power
// from every frame of a clip (hop 256, weighted overlap-add) with a floor, smoothing the gains
// across neighbouring bins. The frames of long channels are reduced in ranges on a few threads of
// the call's own, each range's overlap-add in a ring of 2048 sums, the sums where ranges meet joined
// in frame order afterwards: the same samples as one pass, with no memory but the output's beyond
// a few frames. Pure; any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <vector>

namespace tq {

struct NoisePrint {
    double rate = 0;
    std::vector<double> power; // 1024 bin powers
    bool operator==(const NoisePrint&) const = default;
};

// Learns the print of a whole clip (all channels' frames averaged together).
NoisePrint noisePrint(const AudioClip& clip);

// Reduces the print's noise by at most `reduction` dB; strength multiplies the print's power. The
// clip comes back unchanged for a print of another rate or size, or a reduction that is not above 0.
AudioClip denoised(const AudioClip& clip, const NoisePrint& print, double reduction, double strength);

} // namespace tq
