#pragma once
// VST3Descriptor: the VST3 plug-in held by a rack slot: where its bundle is, which class in it,
// the name shown in the rack, and its complete saved state as opaque bytes (the hosting core's
// state file). This layer only stores, copies, codes and compares it.
#include <cstdint>
#include <string>
#include <vector>

namespace tq {

using Bytes = std::vector<std::uint8_t>;

struct VST3Descriptor {
    // Path of the plug-in bundle, a folder whose name ends in ".vst3".
    std::string path;
    // The class identifier: 32 hexadecimal digits.
    std::string classID;
    std::string name;
    Bytes state;

    bool operator==(const VST3Descriptor&) const = default;
};

} // namespace tq
