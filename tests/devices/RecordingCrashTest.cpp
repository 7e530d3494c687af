// A take survives its process: the recorder is killed with SIGKILL mid-take, and the file it
// leaves is read by sndfile-info and sox, at least as long as the last elapsed it printed.
#include "tests/devices/RecordingTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace tq {
namespace {

TEST(RecordingCrash, KilledRecorderLeavesAReadableTake) {
    recordingtest::PrivateJack jack(2);
    testsupport::ScratchFolder logs("tq-crash.");
    const pid_t child =
        testsupport::startProcess({testsupport::binDir() + "/recording_crash_child"}, logs.path());
    ASSERT_GT(child, 0);
    const auto lastElapsed = [&] {
        const std::string out = testsupport::readFile(logs.path() + "/.stdout");
        double last = -1;
        const std::regex line(R"(elapsed ([0-9.]+)\n)");
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
            last = std::stod((*it)[1]);
        return last;
    };
    const bool recorded = recordingtest::waitUntil([&] { return lastElapsed() >= 2.0; }, 60);
    ::kill(child, SIGKILL);
    const auto result = testsupport::waitProcess(child, logs.path());
    ASSERT_TRUE(recorded) << result.output << result.error;
    EXPECT_EQ(result.signal, SIGKILL);
    std::smatch take;
    ASSERT_TRUE(std::regex_search(result.output, take, std::regex(R"(take (\S+)\n)"))) << result.output;
    const double elapsed = [&] {
        double last = -1;
        const std::regex line(R"(elapsed ([0-9.]+)\n)");
        for (auto it = std::sregex_iterator(result.output.begin(), result.output.end(), line);
             it != std::sregex_iterator(); ++it)
            last = std::stod((*it)[1]);
        return last;
    }();

    const auto info = testsupport::runProcess({"sndfile-info", take[1]});
    std::smatch frames;
    ASSERT_TRUE(std::regex_search(info.output, frames, std::regex(R"(Frames\s+:\s+([0-9]+))")))
        << info.output;
    EXPECT_GE(std::stod(frames[1]) / 48000, elapsed - 0.1);
    const auto stats =
        testsupport::runProcess({"sox", take[1], "-n", "stats"}, testsupport::ErrorStream::merged);
    std::smatch length;
    ASSERT_TRUE(std::regex_search(stats.output, length, std::regex(R"(Length s\s+([0-9.]+))")))
        << stats.output;
    EXPECT_GE(std::stod(length[1]), elapsed - 0.1);
}

} // namespace
} // namespace tq
