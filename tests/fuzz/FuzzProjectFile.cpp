// The project file's reader: any bytes as a binary property list decoded and checked as a project.
#include "main/audio/clip/PluginError.hpp"
#include "main/documents/Project.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        tq::Project::decode(std::span<const std::uint8_t>(data, size));
    } catch (const tq::PluginError&) {
    }
    return 0;
}
