// The finishing presets file: text decoded strictly into presets; whatever decodes must encode and
// decode again to the same presets.
#include "main/audio/clip/PluginError.hpp"
#include "main/restoration/FinishPreset.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tq::FinishPreset> presets;
    try {
        presets = tq::decodeFinishPresets(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const tq::PluginError&) {
        return 0;
    }
    if (tq::decodeFinishPresets(tq::encodeFinishPresets(presets)) != presets) __builtin_trap();
    return 0;
}
