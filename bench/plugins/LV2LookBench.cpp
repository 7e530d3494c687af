// The program's look at the installed LV2 bundles (LV2_PATH, else /usr/lib/lv2, with the program's
// own band EQ) against `lv2ls -n` over the same folders: the first look (nothing remembered: every
// bundle tried by the trial helper) and a second one (nothing changed: answered from the cache).
// Wall time, since the first look's work is the helper's; the cache goes to a scratch folder.
#include "platform/lv2/LV2World.hpp"

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const bool kPrivateFolders = [] {
    const std::string scratch = std::filesystem::temp_directory_path() / ("tq-bench-lv2-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    setenv("XDG_CACHE_HOME", scratch.c_str(), 1);
    // Both sides read the same folders: LV2_PATH when set, else Debian's.
    setenv("LV2_PATH", "/usr/lib/lv2", 0);
    std::atexit([] { std::filesystem::remove_all(std::getenv("XDG_CACHE_HOME")); });
    return true;
}();

void FirstLook(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(tq::LV2World::cachePath());
        state.ResumeTiming();
        tq::LV2World::shared().look();
        benchmark::DoNotOptimize(tq::LV2World::shared().effects().size());
    }
    state.counters["tried"] = double(tq::LV2World::shared().lastTried());
}
BENCHMARK(FirstLook)->Unit(benchmark::kMillisecond)->UseRealTime();

void SecondLook(benchmark::State& state) {
    tq::LV2World::shared().look();
    for (auto _ : state) {
        tq::LV2World::shared().look();
        benchmark::DoNotOptimize(tq::LV2World::shared().effects().size());
    }
    state.counters["tried"] = double(tq::LV2World::shared().lastTried());
}
BENCHMARK(SecondLook)->Unit(benchmark::kMillisecond)->UseRealTime();

void Lv2lsBaseline(benchmark::State& state) {
    char program[] = "/usr/bin/lv2ls";
    char names[] = "-n";
    char* argv[] = {program, names, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = -1;
        if (posix_spawn(&child, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("lv2ls could not be started");
            break;
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(Lv2lsBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
