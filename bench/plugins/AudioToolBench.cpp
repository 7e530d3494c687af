// What one helper run costs the caller beyond the helper's own work (see NOTES.md).
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Start, poll, reap and clean up a helper that does nothing.
void RunTrue(benchmark::State& state) {
    for (auto _ : state)
        tq::runAudioTool("/bin/true", {}, 10);
}
BENCHMARK(RunTrue)->Unit(benchmark::kMillisecond);

// A failing helper that printed `range(0)` bytes: the message comes from the log's tail only.
void FailWithLog(benchmark::State& state) {
    tq::ScratchFolder work;
    std::string tool = work.file("chatty");
    std::ofstream(tool) << "#!/bin/sh\nhead -c " << state.range(0) << " /dev/zero | tr '\\0' x\nexit 1\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    for (auto _ : state) {
        try {
            tq::runAudioTool(tool, {}, 60);
        } catch (const tq::PluginError& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
}
BENCHMARK(FailWithLog)->Arg(1 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond);

void NumberText(benchmark::State& state) {
    double value = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tq::numberText(value));
        value = value * 1.0000001 + 1e-9;
    }
}
BENCHMARK(NumberText);

} // namespace

BENCHMARK_MAIN();
