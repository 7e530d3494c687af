// The stored export options: any text gives options or nothing.
#include "main/export/AudioExportOptions.hpp"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::AudioExportOptions::fromJson(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
