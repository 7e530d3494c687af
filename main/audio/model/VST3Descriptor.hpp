#pragma once
// VST3Descriptor: the VST3 plug-in held by a rack slot: where its bundle is, which class in it,
// the name shown in the rack, and its complete saved state as opaque bytes (the hosting core's
// state file) in a shared buffer, so copies of a rack share it. This layer only stores, copies,
// codes and compares it.
#include "main/audio/model/SharedBytes.hpp"

#include <string>

namespace tq {

struct VST3Descriptor {
    // Path of the plug-in bundle, a folder whose name ends in ".vst3".
    std::string path;
    // The class identifier: 32 hexadecimal digits.
    std::string classID;
    std::string name;
    SharedBytes state;

    bool operator==(const VST3Descriptor&) const = default;
};

} // namespace tq
