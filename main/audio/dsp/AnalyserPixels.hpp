#pragma once
// SpectrumPixels: a fixed-size RGBA spectrogram bitmap of a whole clip (1200 columns over time,
// 320 rows on a logarithmic frequency axis, top row highest). It is plain bytes; the views layer
// turns it into an image. spectrum() always does 1200 transforms of 2048 points, so its cost does
// not grow with the clip's length. Pure; meant for a background thread.
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>
#include <vector>

namespace tq {

struct SpectrumPixels {
    static constexpr int kWidth = 1200;
    static constexpr int kHeight = 320;

    std::vector<uint8_t> bytes; // row by row from the top, 4 bytes a pixel: R, G, B, A
    int width = 0;
    int height = 0;
};

SpectrumPixels spectrum(const AudioClip& clip);

} // namespace tq
