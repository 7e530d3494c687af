// The computer browser's inspection of a large file beside sox reading the same file: a 1 GiB
// 16-bit stereo 48 kHz WAV made by sox, inspected (the whole file read as floats, the 512-value
// overview, the stored format), then `sox FILE -n stat` on it, in the same run so both see the
// same page cache. Counters: seconds of each, their ratio, and this process's peak resident
// memory during the inspection; then the whole-clip reading the inspection used before, on the same
// file. See BrowserExamination.md.
#include "main/documents/ComputerBrowserModel.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sys/resource.h>

namespace {

using namespace tq;
using namespace tq::testsupport;

// This process's peak resident memory so far, in bytes.
double peakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) * 1024;
}

// CPU seconds (user + system, every thread) this process has used.
double processCPU() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void InspectLargeWav(benchmark::State& state) {
    ScratchFolder folder("tq-bench-browser.");
    const std::string file = folder.file("large.wav");
    // 268435456 frames × 4 bytes: 1 GiB of samples.
    if (runQuietly({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", file, "synth", "5592.405333", "sine",
                    "440", "vol", "0.5"}) != 0) {
        state.SkipWithError("sox could not make the file");
        return;
    }
    // Warm the page cache once, so neither side pays for the disk first.
    runQuietly({"cat", file});
    for (auto _ : state) {
        const double before = peakResident();
        BrowserAudioDetails details;
        const double cpuBefore = processCPU();
        const double inspect = seconds([&] { details = BrowserAudioDetails::read(file); });
        const double inspectCPU = processCPU() - cpuBefore;
        const double peak = peakResident();
        benchmark::DoNotOptimize(details.peaks.data());
        double soxCPU = 0;
        const double sox = seconds([&] { runQuietly({"sox", file, "-n", "stat"}, &soxCPU); });
        state.SetIterationTime(inspect);
        state.counters["inspect_s"] = inspect;
        state.counters["sox_stat_s"] = sox;
        state.counters["ratio"] = inspect / sox;
        // On a shared, loaded machine the CPU times are the steadier comparison.
        state.counters["inspect_cpu_s"] = inspectCPU;
        state.counters["sox_stat_cpu_s"] = soxCPU;
        state.counters["cpu_ratio"] = inspectCPU / soxCPU;
        state.counters["peak_rss_MiB"] = peak / (1 << 20);
        state.counters["peak_rss_above_start_MiB"] = (peak - before) / (1 << 20);
        state.counters["peaks"] = double(details.peaks.size());
        // The whole clip read as floats and its overview, as inspection read before: last, since
        // the peak counter only grows.
        const double wholeBefore = peakResident();
        std::vector<float> peaks;
        const double whole = seconds([&] { peaks = BrowserAudioDetails::overview(AudioClip::read(file)); });
        state.counters["whole_s"] = whole;
        state.counters["whole_peak_above_start_MiB"] = (peakResident() - wholeBefore) / (1 << 20);
        state.counters["same_peaks"] = peaks == details.peaks ? 1 : 0;
    }
}

} // namespace

BENCHMARK(InspectLargeWav)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
