// The installed program: `cmake --install` into a scratch prefix, then the desktop entry, the
// project file type and the programs checked by the desktop's own tools.
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace support = tq::testsupport;

TEST(Install, DesktopEntryFileTypeIconAndProgramsLandInThePrefix) {
    support::ScratchFolder prefix("tq-install.");
    for (const char* component : {"brindlewick", "live"}) {
        const auto install = support::runProcess(
            {"cmake", "--install", support::buildDir(), "--prefix", prefix.path(), "--component", component});
        ASSERT_EQ(install.exitCode, 0) << install.output << install.error;
    }
    const std::string share = prefix.path() + "/share";
    const std::string entry = share + "/applications/audio.lorvane.brindlewick.desktop";
    ASSERT_TRUE(std::filesystem::exists(entry));
    const auto validate = support::runProcess({"desktop-file-validate", entry});
    EXPECT_EQ(validate.exitCode, 0) << validate.output << validate.error;
    EXPECT_TRUE(
        std::filesystem::exists(share + "/icons/hicolor/scalable/apps/audio.lorvane.brindlewick.svg"));
    for (const char* program : {"Marrowdeck", "TonquillOgg", "TonquillMP3", "TonquillConvert"})
        EXPECT_TRUE(std::filesystem::exists(prefix.path() + "/bin/" + program)) << program;

    const auto mime = support::runProcess({"update-mime-database", share + "/mime"});
    ASSERT_EQ(mime.exitCode, 0) << mime.error;
    setenv("XDG_DATA_DIRS", (share + ":/usr/share").c_str(), 1);
    for (const char* name : {"song.brdlwk", "LOUD.BRDLWK", "older.marrow"}) {
        support::writeFile(prefix.file(name), "bplist00");
        const auto type = support::runProcess({"xdg-mime", "query", "filetype", prefix.file(name)});
        EXPECT_EQ(type.output, "application/x-brindlewick-project\n") << name << type.error;
    }
    unsetenv("XDG_DATA_DIRS");

    // The installed program starts from its own folder with the installed library (a mode, since
    // without one it opens the editor and runs until quit).
    const auto start = support::runProcess({prefix.path() + "/bin/Marrowdeck", "--test-true-peak"});
    EXPECT_EQ(start.exitCode, 0) << start.error;
    EXPECT_NE(start.output.find("PASS"), std::string::npos);
}

// The program's LV2 folder as installed holds its band EQ and nothing of the tests; the program
// finds the band EQ there under its product name, by its own URI, and lists no test plug-in.
TEST(Install, TheProgramsLV2FolderHoldsItsBandEQAndNoTestPlugIn) {
    support::ScratchFolder prefix("tq-install-lv2.");
    for (const char* component : {"brindlewick", "live"}) {
        const auto install = support::runProcess(
            {"cmake", "--install", support::buildDir(), "--prefix", prefix.path(), "--component", component});
        ASSERT_EQ(install.exitCode, 0) << install.output << install.error;
    }
    const auto entries = [](const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    };
    const std::string lv2 = prefix.path() + "/lib/lv2";
    EXPECT_EQ(entries(lv2), std::set<std::string>{"brindlewick-band-eq.lv2"});
    EXPECT_EQ(entries(lv2 + "/brindlewick-band-eq.lv2"),
              (std::set<std::string>{"band-eq-ui.so", "band-eq.so", "band-eq.ttl", "manifest.ttl"}));

    // The installed program, with the standard LV2 folders only.
    const auto services = support::runProcess(
        {"/usr/bin/env", "-u", "LV2_PATH", prefix.path() + "/bin/Marrowdeck", "--qa-case", "services"});
    EXPECT_EQ(services.exitCode, 0) << services.output << services.error;
    EXPECT_NE(services.output.find("CHECK PASS service-equalizer"), std::string::npos) << services.output;

    std::filesystem::copy_file(support::buildDir() + "/tests/plugin_list_probe",
                               prefix.file("bin/plugin_list_probe"));
    const auto list =
        support::runProcess({"/usr/bin/env", "-u", "LV2_PATH", prefix.file("bin/plugin_list_probe")});
    ASSERT_EQ(list.exitCode, 0) << list.error;
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = list.output.find('\n', at)) != std::string::npos; at = end + 1)
        rows.push_back(list.output.substr(at, end - at));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Brindlewick Band EQ\tLorvane\tEQ"), 1) << list.output;
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find("Fixture"), std::string::npos) << row;
        EXPECT_NE(row.rfind("\t", 0), 0u) << "a row without a name: " << row;
    }
    // Debian's plug-ins are there too: the list is the standard folders' and the program's own.
    EXPECT_GT(rows.size(), 20u) << list.output;
}

} // namespace
