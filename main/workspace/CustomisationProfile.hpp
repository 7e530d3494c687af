#pragma once
// CustomisationProfile: the portable workspace profile file: the whole layout with the theme and
// the custom shortcut letters (the selected dock tab stays on this computer). One JSON object,
// pretty-printed with every object's keys sorted ("keys", "layout", "theme", "version"). Reading
// takes at most 64 KiB from a regular file, so a FIFO, a device or a file that grows while it is
// read cannot hold the program. Any thread.
#include "main/workspace/WorkspaceLayout.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tq {

struct CustomisationProfile {
    static constexpr std::size_t largestFile = 65536;
    static constexpr const char* defaultName = "Brindlewick-workspace.json";

    // Read at full width: only exactly 1 is accepted.
    std::int64_t version = 1;
    WorkspaceLayout layout;
    std::string theme = "Slate";
    std::map<std::string, std::string> keys;

    bool operator==(const CustomisationProfile& other) const = default;

    // Throws PluginError "Invalid workspace profile" or "Duplicate shortcuts in profile".
    void validate() const;
    // Pretty-printed JSON with sorted keys, ending in a newline.
    std::string encode() const;
    // Throws PluginError when the text is not JSON or a required member is missing or mistyped.
    static CustomisationProfile decode(std::string_view text);
    // The bytes of a profile file: refuses anything but a regular file and more than 64 KiB.
    // Throws PluginError.
    static std::string readFile(const std::string& path);
};

// Whether `letter` is a valid stored shortcut letter: empty or one of "a" to "z".
bool isShortcutLetter(std::string_view letter);

} // namespace tq
