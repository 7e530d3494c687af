// The tagging chunk reader over any bytes: a document is read or refused with a file error; a read
// one gives its values and artwork, and an edit of it reads back with the audio chunk unchanged.
#include "main/audio/clip/PluginError.hpp"
#include "main/metadata/WaveDocument.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::WaveDocument document;
    try {
        document = tq::WaveDocument::read(std::vector<uint8_t>(data, data + size));
    } catch (const tq::PluginError&) {
        return 0;
    }
    // A re-encoded document is the input with zero pad bytes: same length.
    if (document.encoded().size() != size) std::abort();
    (void)document.artwork();
    try {
        (void)document.values();
        const tq::WaveDocument edited = tq::WaveDocument::read(
            document.edited({{"INAM", "Title"}, {"description", "d"}, {"timeReference", "7"}}));
        std::vector<uint8_t> before, after;
        for (const auto& chunk : document.chunks)
            if (chunk.is("data")) {
                before = chunk.payload.copy();
                break;
            }
        for (const auto& chunk : edited.chunks)
            if (chunk.is("data")) {
                after = chunk.payload.copy();
                break;
            }
        if (before != after) std::abort();
        (void)document.withArtwork(std::vector<uint8_t>{0x89, 'P', 'N', 'G'}, "image/png").encoded();
    } catch (const tq::PluginError&) {
    }
    return 0;
}
