// The workspace profile file as an import reads it: decoded, validated, and a valid profile
// written and read again must come back unchanged.
#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/CustomisationProfile.hpp"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > tq::CustomisationProfile::largestFile) return 0; // the reader refuses more
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tq::CustomisationProfile profile;
    try {
        profile = tq::CustomisationProfile::decode(text);
        profile.validate();
    } catch (const tq::PluginError&) {
        return 0;
    }
    // A layout with a non-finite number has no JSON form; nothing else may change on the way.
    if (!profile.layout.encode()) return 0;
    if (!(tq::CustomisationProfile::decode(profile.encode()) == profile)) std::abort();
    return 0;
}
