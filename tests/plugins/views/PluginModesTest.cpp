// The plug-in modes: the two "--self-test" members called in-process on their exact lines, and
// "--test-plugin-browser" run as the real program, which writes no setting.
#include "main/diagnostics/DiagnosticModes.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace tq;

TEST(PluginModes, ChainMembersPrintTheirLines) {
    ::testing::internal::CaptureStdout();
    pluginSelfTest();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "PASS: actual Audio Unit offline stereo processing, output length and repeated renders.\n");
    ::testing::internal::CaptureStdout();
    rackPluginSelfTest();
    EXPECT_EQ(
        ::testing::internal::GetCapturedStdout(),
        "PASS: rack AU state persistence, selection, bypass, Preview retention, Apply clearing, Undo and "
        "failure preservation.\n");
}

TEST(PluginModes, BrowserModePassesAndLeavesTheSettingsAlone) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(config);
    const auto result =
        testsupport::runProcess({testsupport::binDir() + "/Marrowdeck", "--test-plugin-browser"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output, "PASS: producer grouping, multi-category classification, group selection, "
                             "format/search intersection, all built-ins visible exactly once\n");
    EXPECT_TRUE(std::filesystem::is_empty(config)) << "a setting was written";
}
