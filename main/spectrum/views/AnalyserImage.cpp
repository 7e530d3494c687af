#include "main/spectrum/views/AnalyserImage.hpp"

#include <cstring>

namespace tq {

std::optional<QImage> spectrumImage(const SpectrumPixels& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.bytes.size() != size_t(pixels.width) * size_t(pixels.height) * 4)
        return std::nullopt;
    QImage image(pixels.width, pixels.height, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) return std::nullopt;
    const size_t rowBytes = size_t(pixels.width) * 4;
    for (int row = 0; row < pixels.height; ++row)
        std::memcpy(image.scanLine(row), pixels.bytes.data() + size_t(row) * rowBytes, rowBytes);
    return image;
}

} // namespace tq
