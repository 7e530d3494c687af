#pragma once
// Pictures handed to the program as bytes (cover art, template artwork): whether the platform's
// image reader accepts them. The reader keeps its allocation limit, so a small file that claims a
// gigapixel image is refused without being decoded. Any thread.
#include <cstdint>
#include <span>

namespace tq {

bool decodesAsImage(std::span<const std::uint8_t> bytes);

} // namespace tq
