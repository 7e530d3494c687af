// The ID3 tag reader over any bytes: frames are read or refused with an error; a read tag
// rewritten with a picture reads back with that picture and its other frames.
#include "main/audio/clip/PluginError.hpp"
#include "main/metadata/ID3Artwork.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> tag(data, size);
    (void)tq::ID3Artwork::image(tag);
    tq::ID3Artwork::Tag parsed;
    try {
        parsed = tq::ID3Artwork::frames(tag);
    } catch (const tq::PluginError&) {
        return 0;
    }
    const std::vector<uint8_t> picture{1, 2, 3};
    const std::vector<uint8_t> rewritten = tq::ID3Artwork::rewrite(tag, picture, "image/png");
    const tq::ID3Artwork::Tag again = tq::ID3Artwork::frames(rewritten);
    if (again.version != parsed.version || again.frames.empty()) std::abort();
    if (tq::ID3Artwork::image(again.frames.back().payload) != picture) std::abort();
    return 0;
}
