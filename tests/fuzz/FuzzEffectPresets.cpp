// Effect preset files: the single-effect preset reader (for a slot of each kind) and the personal
// preset reader, on the same bytes.
#include "main/audio/clip/PluginError.hpp"
#include "main/effectpane/EffectPresetFiles.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (tq::EffectKind kind : {tq::EffectKind::gate, tq::EffectKind::vst3, tq::EffectKind::parametric}) {
        try {
            tq::decodeSingleEffectPreset(text, kind);
        } catch (const tq::PluginError&) {
        }
    }
    try {
        const tq::PersonalEffectPreset preset = tq::decodePersonalEffectPreset(text);
        // What was read is written back without failing.
        tq::encodePersonalEffectPreset(preset);
    } catch (const tq::PluginError&) {
    }
    return 0;
}
