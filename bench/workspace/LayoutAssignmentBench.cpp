// A slider drag assigns the workspace layout at every movement: 1000 assignments of
// WorkspacePreferences.value (each encoded and handed to the settings) against encoding the JSON
// alone. The settings write to their file later, not at each assignment.
#include "main/workspace/WorkspacePreferences.hpp"

#include <QSettings>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string scratchFile() {
    std::string folder = (std::filesystem::temp_directory_path() / "tq-bench.XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    return folder + "/settings.ini";
}

void assignments(benchmark::State& state) {
    const std::string path = scratchFile();
    {
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        tq::WorkspacePreferences preferences(&settings);
        for (auto _ : state) {
            for (int step = 0; step < 1000; ++step)
                preferences.update(
                    [step](tq::WorkspaceLayout& layout) { layout.leftWidth = 180 + step % 160; });
        }
    }
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(assignments)->Unit(benchmark::kMicrosecond);

void encodingAlone(benchmark::State& state) {
    tq::WorkspaceLayout layout;
    for (auto _ : state) {
        for (int step = 0; step < 1000; ++step) {
            layout.leftWidth = 180 + step % 160;
            benchmark::DoNotOptimize(layout.encode());
        }
    }
}
BENCHMARK(encodingAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
