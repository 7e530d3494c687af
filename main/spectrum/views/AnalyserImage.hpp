#pragma once
// The display image of a spectrogram bitmap. The bitmap stays a plain value of the DSP library;
// only here does it become a Qt image. Call on the main thread (the image is then drawn there).
#include "main/audio/dsp/AnalyserPixels.hpp"

#include <QImage>

#include <optional>

namespace tq {

// An RGBA image of width x height pixels (alpha last, premultiplied) holding its own copy of the
// bytes; nothing when the bitmap's byte count does not match its size or Qt cannot make the image.
std::optional<QImage> spectrumImage(const SpectrumPixels& pixels);

} // namespace tq
