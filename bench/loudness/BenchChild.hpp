#pragma once
// Runs a program the way the loudness benchmarks compare against one (no shell, standard streams
// on /dev/null) and reports its wall time and peak resident memory.
#include "tests/support/TestSupport.hpp"

#include <chrono>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

namespace tq::bench {

struct ChildRun {
    bool ok = false;    // started and exited with status 0
    double seconds = 0; // wall time
    double peakMiB = 0; // largest resident set of the child
};

inline ChildRun runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv = testsupport::detail::argumentVector(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// ffmpeg's loudness and true peak of a file: the outside yardstick of the loudness benchmarks.
inline ChildRun runFfmpegEbur128(const std::string& file) {
    return runChild({"ffmpeg", "-nostdin", "-loglevel", "error", "-nostats", "-i", file, "-af",
                     "ebur128=peak=true", "-f", "null", "-"});
}

} // namespace tq::bench
