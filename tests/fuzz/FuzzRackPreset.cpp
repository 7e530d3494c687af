// Rack and preset files: JSON text decoded into a rack preset, and a single effect slot.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        const nlohmann::json object =
            tq::parseJsonText(std::string_view(reinterpret_cast<const char*>(data), size));
        try {
            tq::decodeRackPreset(tq::JsonContainer(object));
        } catch (const tq::PluginError&) {
        }
        tq::decodeRackEffect(tq::JsonContainer(object));
    } catch (const tq::PluginError&) {
    }
    return 0;
}
