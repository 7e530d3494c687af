#pragma once
// AudioReport: the one measurement of a whole clip: sample peak, RMS, DC per channel, clipped-sample
// count, gated integrated loudness (ITU-R BS.1770), the momentary series (400 ms blocks every
// 100 ms) with a thinned copy for plots, and stereo correlation. One pass, frame by frame, with no
// copy of the audio: memory is a ring of one 400 ms block of frame powers plus the block list.
// Pure; any thread (long clips are measured on a background thread with a cancel test).
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tq {

struct AudioReport {
    double peak = -300;     // dBFS, all channels
    double rms = -300;      // dBFS, all samples of all channels together
    std::vector<double> dc; // mean sample value per channel
    int64_t clipped = 0;    // samples whose magnitude is 1.0 or more
    std::optional<double> integrated;
    std::vector<double> momentary; // LUFS, ungated, one per 100 ms
    std::optional<double> correlation;
    // Left empty by the measurement; the normalisation stores the true-peak meter's reading here.
    std::optional<double> truePeak;
    std::optional<std::vector<std::pair<double, double>>> momentaryPlot;

    // Gives nothing when the cancel test answers true (asked first, every 4096 frames, and last).
    static std::optional<AudioReport> measureCancellable(const AudioClip& clip, const CancelTest& cancelled);
    static AudioReport measure(const AudioClip& clip);
};

} // namespace tq
