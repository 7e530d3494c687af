#pragma once
// RackPluginDescriptor: the Audio Unit plug-in held by a rack slot (on Linux, an LV2 plug-in): its
// name, the three component codes, its saved full state and its parameter values by address. This
// layer only stores, copies, codes and compares it.
#include "main/audio/model/VST3Descriptor.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tq {

struct RackPluginDescriptor {
    std::string name;
    // Four-character codes of the component.
    std::uint32_t type = 0;
    std::uint32_t subtype = 0;
    std::uint32_t manufacturer = 0;
    // The full state as a binary property list in a shared buffer; absent until a unit supplied one.
    std::optional<SharedBytes> state;
    // Parameter address (decimal text) to value.
    std::map<std::string, float> parameters;
    // The LV2 plug-in's URI, when known: it tells apart plug-ins whose derived codes collide.
    // Stored as an optional key, so files without it still load.
    std::optional<std::string> uri;

    bool operator==(const RackPluginDescriptor&) const = default;
};

} // namespace tq
