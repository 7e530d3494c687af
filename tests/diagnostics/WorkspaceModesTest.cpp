// The workspace and settings-history modes run as the real program: exact output lines, exit 0,
// and the user's settings folder byte for byte as before, also when the stored workspace holds a
// layout that cannot be read or a key binding that is not text.
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QByteArray>
#include <QSettings>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> interactionLines = {
    "PASS Move active file tab right preserves identity",
    "PASS Move active file tab left preserves identity",
    "PASS Tab reordering preserves selection, playhead, rack and audio",
    "PASS Busy file reorder is rejected",
    "PASS Combined waveform fades render both ends with a unity centre",
    "PASS Overlapping fade handles keep ordered points",
    "PASS Dragging fade handles changes only the preview",
    "PASS Resizing fades retains both independent curve shapes",
    "PASS Fade curvature clamps to supported range",
    "PASS Built-in tools embed; explicit spectrum expansion stays detached",
    "PASS Reset curve clears pending fades",
    "PASS Waveform gain grip selects scope and clamps without committing",
    "PASS Parent and secondary effect controls have distinct hierarchy",
};

std::vector<std::string> expectedLines(const std::string& mode) {
    std::vector<std::string> lines = interactionLines;
    if (mode == "--test-workspace")
        lines.push_back(
            "PASS: layout presets, save/recall/persistence, narrow-window fit and invalid-setting bounds");
    return lines;
}

const char* const parametersLine =
    "PASS: [1-9][0-9]* built-in effect parameters Undo/Redo, slider grouping, independent controls, bypass, "
    "music, repair, FFT, grid, selection scope, Apply ordering, metadata, loops and empty-editor settings[.]";

fs::path configFolder() {
    const char* home = std::getenv("XDG_CONFIG_HOME");
    return home ? fs::path(home) : fs::path();
}

// Every file below the settings folder with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().string()] = tq::testsupport::readFile(entry.path().string());
    return files;
}

enum class Stored { nothing, unreadableLayout, nonTextKey };

// Writes the user's settings as the program would find them.
void store(Stored stored) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Lorvane"),
                       QStringLiteral("Brindlewick"));
    settings.setValue(QStringLiteral("Brindlewick.theme"), QStringLiteral("Graphite"));
    if (stored == Stored::unreadableLayout) {
        settings.setValue(QStringLiteral("Brindlewick.workspace.v1"), QByteArray("{\"leftWidth\":\"wide\""));
        settings.setValue(QStringLiteral("Brindlewick.layouts.v1"),
                          QByteArray("{\"Mine\":{\"leftWidth\":200},\"Bad\":7}"));
    }
    if (stored == Stored::nonTextKey)
        settings.setValue(
            QStringLiteral("Brindlewick.keys"),
            QVariantMap{{QStringLiteral("Stop"), QStringLiteral("s")}, {QStringLiteral("Play"), 5}});
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

struct Case {
    const char* mode;
    Stored stored;
};

class WorkspaceModes : public testing::TestWithParam<Case> {};

TEST_P(WorkspaceModes, PassWithoutTouchingTheUsersSettings) {
    const fs::path config = configFolder();
    ASSERT_FALSE(config.empty());
    fs::remove_all(config / "Lorvane");
    store(GetParam().stored);
    const auto before = snapshot(config);
    ASSERT_FALSE(before.empty());

    const tq::testsupport::ProcessResult run =
        tq::testsupport::runProcess({tq::testsupport::binDir() + "/Marrowdeck", GetParam().mode});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    std::vector<std::string> lines;
    std::istringstream output(run.output);
    for (std::string line; std::getline(output, line);)
        lines.push_back(line);
    if (std::string(GetParam().mode) == "--test-parameters") {
        ASSERT_EQ(lines.size(), 1u) << run.output << run.error;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(parametersLine))) << lines[0];
    } else {
        EXPECT_EQ(lines, expectedLines(GetParam().mode)) << run.error;
    }
    EXPECT_EQ(snapshot(config), before);
}

INSTANTIATE_TEST_SUITE_P(Modes, WorkspaceModes,
                         testing::Values(Case{"--test-workspace-interaction", Stored::nothing},
                                         Case{"--test-workspace", Stored::nothing},
                                         Case{"--test-workspace", Stored::unreadableLayout},
                                         Case{"--test-workspace", Stored::nonTextKey},
                                         Case{"--test-workspace-interaction", Stored::unreadableLayout},
                                         Case{"--test-parameters", Stored::nothing},
                                         Case{"--test-parameters", Stored::nonTextKey}),
                         [](const auto& info) {
                             const std::string mode = std::string(info.param.mode).substr(7);
                             std::string name;
                             for (char c : mode)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name + std::to_string(static_cast<int>(info.param.stored));
                         });

} // namespace
