// A tagging template file as loading reads it: decoded and validated, or refused with a file
// error; a valid one encodes and decodes to the same file form.
#include "main/audio/clip/PluginError.hpp"
#include "main/metadata/MetadataTemplate.hpp"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (16u << 20)) return 0; // loading refuses more
    tq::MetadataTemplate decoded;
    try {
        decoded = tq::MetadataTemplate::decoded(std::string_view(reinterpret_cast<const char*>(data), size));
        decoded.validate();
    } catch (const tq::PluginError&) {
        return 0;
    }
    const std::string form = decoded.encoded();
    if (tq::MetadataTemplate::decoded(form).encoded() != form) std::abort();
    return 0;
}
