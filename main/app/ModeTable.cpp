#include "main/app/ModeTable.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

namespace tq {

std::optional<ModeMatch> matchMode(const ModeTable& table, const std::vector<std::string>& arguments) {
    for (const ModeRow& row : table) {
        auto first = std::find(arguments.begin(), arguments.end(), row.flag);
        if (first == arguments.end()) continue;
        size_t index = size_t(first - arguments.begin());
        // Too few values after the first occurrence: the row does not match, later occurrences
        // are not considered.
        if (arguments.size() - index - 1 < size_t(std::max(row.valueCount, 0))) continue;
        ModeMatch match;
        match.row = &row;
        match.values.assign(first + 1, first + 1 + row.valueCount);
        return match;
    }
    return std::nullopt;
}

int runMode(const ModeMatch& match, std::FILE* out) {
    const ModeRow& row = *match.row;
    if (row.unbuffered) std::setvbuf(out, nullptr, _IONBF, 0);
    if (!row.run) {
        const std::string line = "FAIL: " + row.flag + " is not available in this build.\n";
        std::fputs(line.c_str(), out);
        std::fflush(out);
        return blockedExitCode;
    }
    std::string description;
    try {
        return row.run(match.values);
    } catch (const std::exception& error) {
        description = errorDescription(error);
    } catch (...) {
        description = "Unknown error";
    }
    std::string line;
    switch (row.errorForm) {
    case ErrorForm::Description:
        line = description;
        break;
    case ErrorForm::Fail:
        line = "FAIL: " + description;
        break;
    case ErrorForm::QaSuite:
        line = "QA_SUITE " + (match.values.empty() ? std::string() : match.values.front()) +
               " FAIL: " + description;
        break;
    }
    line += '\n';
    std::fputs(line.c_str(), out);
    std::fflush(out);
    return 1;
}

std::string errorDescription(const std::exception& error) {
    if (auto own = dynamic_cast<const PluginError*>(&error)) {
        return std::string("Error Domain=") + own->domain() + " Code=" + std::to_string(own->code()) + " \"" +
               own->what() + "\"";
    }
    return error.what();
}

int qaSuiteExitCode(int suiteResult) {
    return suiteResult == -77 ? 77 : 0;
}

void runChain(const std::vector<ChainMember>& chain) {
    for (const ChainMember& member : chain) {
        if (member.run) member.run();
    }
}

std::string builtModeList(const ModeTable& table) {
    std::string list;
    for (const ModeRow& row : table) {
        if (!row.run) continue;
        if (!list.empty()) list += ", ";
        list += row.flag;
    }
    return list;
}

void useOffscreenPlatform() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

void useOffscreenPlatformWithoutDisplay() {
    auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!given("DISPLAY") && !given("WAYLAND_DISPLAY") && !given("QT_QPA_PLATFORM")) useOffscreenPlatform();
}

InteractiveArguments splitInteractiveArguments(const std::vector<std::string>& arguments) {
    // Qt's own options that take the next argument as their value (also accepted with "--").
    static const std::array<std::string_view, 16> valueOptions = {"platform",      "platformpluginpath",
                                                                  "platformtheme", "plugin",
                                                                  "qmljsdebugger", "qwindowgeometry",
                                                                  "geometry",      "qwindowtitle",
                                                                  "title",         "qwindowicon",
                                                                  "icon",          "display",
                                                                  "name",          "session",
                                                                  "style",         "stylesheet"};
    InteractiveArguments split;
    size_t index = arguments.empty() ? 0 : 1;
    split.qtArgumentCount = int(index);
    while (index < arguments.size()) {
        const std::string& argument = arguments[index];
        if (argument == "--") {
            split.files.assign(arguments.begin() + std::ptrdiff_t(index) + 1, arguments.end());
            break;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            split.files.assign(arguments.begin() + std::ptrdiff_t(index), arguments.end());
            break;
        }
        std::string_view name(argument);
        name.remove_prefix(name.starts_with("--") ? 2 : 1);
        const bool takesValue =
            std::find(valueOptions.begin(), valueOptions.end(), name) != valueOptions.end();
        index += takesValue && index + 1 < arguments.size() ? 2 : 1;
        split.qtArgumentCount = int(index);
    }
    return split;
}

} // namespace tq
