#pragma once
// Pictures handed to the program as bytes (cover art, template artwork): whether the platform's
// image reader accepts them. The reader keeps its allocation limit, so a small file that claims a
// gigapixel image is refused without being decoded. Any thread.
#include <QImage>

#include <cstdint>
#include <span>

namespace tq {

bool decodesAsImage(std::span<const std::uint8_t> bytes);

// The picture scaled to fit a square of `side` pixels, keeping its aspect ratio; a null image
// when the bytes are no picture or claim more pixels than a cover may have. The claimed size is
// checked before anything is decoded, and the reader's allocation limit is cut to what such a
// cover needs, so hostile dimensions never reach the decoder.
QImage decodeThumbnail(std::span<const std::uint8_t> bytes, int side);
// The largest picture decodeThumbnail takes, in pixels (4096 × 4096, 64 MiB as 32-bit pixels).
constexpr std::int64_t thumbnailPixelLimit = 4096LL * 4096LL;

} // namespace tq
