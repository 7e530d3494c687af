// The installed program: `cmake --install` into a scratch prefix, then the desktop entry, the
// project file type and the programs checked by the desktop's own tools.
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
