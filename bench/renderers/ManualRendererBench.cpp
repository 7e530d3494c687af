// One whole manual render into a scratch folder (real time), beside the sum of the settling waits
// of its 35 pictures: 3 s for the workspace and 0.3 s for each other picture. The counter
// "ratio" is the run's time over that sum; the goal is at most 1.5.
#include "main/renderers/ManualRenderer.hpp"
#include "support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

double fixedWaits() {
    double seconds = 0;
    for (const tq::ManualPicture& picture : tq::manualPictures())
        seconds += picture.name == "workspace" ? 3.0 : 0.3;
    return seconds;
}

void RenderManual(benchmark::State& state) {
    double total = 0;
    for (auto _ : state) {
        tq::testsupport::ScratchFolder folder("tq-manual-bench.");
        // The renderer's one line is not part of the benchmark's report.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDOUT_FILENO);
        const auto start = std::chrono::steady_clock::now();
        tq::renderManualAssets(folder.path());
        const auto end = std::chrono::steady_clock::now();
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(quiet);
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["waits_s"] = fixedWaits();
    state.counters["ratio"] = total / double(state.iterations()) / fixedWaits();
}
BENCHMARK(RenderManual)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
