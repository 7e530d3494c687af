// The shared hard-check function: a failed check runs the mode's registered clean-ups, names itself
// on standard error, adds nothing to standard output and ends the process with a non-zero status
// other than the blocked 77. The failing check runs in a forked child, whose two outputs are read
// apart.
#include "main/diagnostics/HardCheck.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

struct ChildRun {
    int status = -1;
    std::string output;
    std::string errors;
};

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

ChildRun inChild(const std::function<void()>& body) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        body();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(err[1]);
    ChildRun run;
    run.output = drain(out[0]);
    run.errors = drain(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(HardCheck, FailureCleansUpNamesItselfOnStandardErrorAndExitsNonZero) {
    tq::testsupport::ScratchFolder parent;
    const std::filesystem::path scratch = parent.file("Tonquill-test-scratch");
    std::filesystem::create_directories(scratch / "inner");
    const ChildRun run = inChild([&] {
        tq::printLine("PASS: before the failure");
        tq::HardCheckCleanUp removeScratch([&] { std::filesystem::remove_all(scratch); });
        tq::hardCheck(true, "holds");
        tq::hardCheck(false, "selection recall");
        tq::printLine("never printed");
    });
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.status, 77);
    EXPECT_NE(run.status, -1) << "the child ended by a signal";
    EXPECT_EQ(run.output, "PASS: before the failure\n") << "nothing more on standard output";
    EXPECT_NE(run.errors.find("selection recall"), std::string::npos) << run.errors;
    EXPECT_FALSE(std::filesystem::exists(scratch)) << "the registered clean-up did not run";
}

TEST(HardCheck, ACleanUpRunsOnceOnTheNormalWayOutAndNotAgainOnALaterFailure) {
    int ran = 0;
    {
        tq::HardCheckCleanUp count([&] {
            ++ran;
            tq::printLine("clean-up ran");
        });
    }
    ASSERT_EQ(ran, 1);
    // The finished clean-up is off the list: a later failure in another mode does not run it again.
    const ChildRun run = inChild([&] { tq::hardCheck(false); });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "") << "a finished clean-up ran again";
}

} // namespace
