// The scan helper's result JSON and the stored catalogue: both refuse what they cannot use with
// the application's error.
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/VST3Catalogue.hpp"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        tq::decodeVST3Classes(text);
    } catch (const tq::PluginError&) {
    }
    try {
        tq::decodeVST3Catalogue(text);
    } catch (const tq::PluginError&) {
    }
    return 0;
}
