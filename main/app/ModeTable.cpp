#include "main/app/ModeTable.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <cstdlib>

namespace tq {

std::optional<ModeMatch> matchMode(const ModeTable& table, const std::vector<std::string>& arguments) {
    for (const ModeRow& row : table) {
        if (!row.run) continue;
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

void useOffscreenPlatformWithoutDisplay() {
    auto given = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (!given("DISPLAY") && !given("WAYLAND_DISPLAY") && !given("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

} // namespace tq
