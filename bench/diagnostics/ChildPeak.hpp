#pragma once
// Runs a program of this build as a child with its output discarded: its exit status, its peak
// resident size and its wall time.
#include "tests/support/TestSupport.hpp"

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <vector>

namespace benchsupport {

struct ChildRun {
    double peakMB = 0;
    int status = -1; // the exit status; -1 when it could not start or ended by a signal
    double seconds = 0;
};

inline ChildRun runChild(const std::vector<std::string>& command) {
    namespace ts = tq::testsupport;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = ts::detail::argumentVector(command);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {};
    int status = 0;
    rusage usage{};
    ts::detail::waitFor(pid, status, &usage);
    ChildRun run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = double(usage.ru_maxrss) / 1024;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace benchsupport
