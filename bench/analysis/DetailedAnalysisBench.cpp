// Reading 10 minutes of 48 kHz 24-bit stereo WAV and measuring it with DetailedAnalysis, against
// `ffmpeg -i F -af astats,ebur128 -f null -` on the same file, in one run. Each side runs in a
// child process of its own, so its peak resident memory is its own: ours is reported above the
// decoded clip, as a share of it. Run: build/bench/bench_analysis --benchmark_min_time=0.01
#include "main/analysis/DetailedAnalysis.hpp"
#include "main/audio/clip/AudioClip.hpp"

#include "bench/loudness/BenchChild.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr double kSeconds = 600;

// The test file, written by sox (so this process never holds the audio) in a private folder that
// is removed at exit.
const std::string& wavFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tq-bench-analysis.XXXXXX";
        const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string file = folder + "/pink-stereo-48000hz-24bit-600s.wav";
        tq::bench::runChild({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file, "synth",
                             std::to_string(int(kSeconds)), "pinknoise", "vol", "0.5"});
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(wavFile()).parent_path(), ignored);
        });
        return file;
    }();
    return path;
}

struct OurRun {
    bool ok = false;
    double seconds = 0;
    double clipMiB = 0;
    double aboveClipMiB = 0; // peak resident size less the size before reading and the clip
};

// Reads and measures the file in a forked child, which reports back through a pipe.
OurRun readAndMeasure(const std::string& file) {
    int channel[2];
    if (pipe(channel) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        OurRun run;
        tq::testsupport::resetPeakMemory();
        const double before = tq::testsupport::processStatusKiB("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        const tq::AudioClip clip = tq::AudioClip::read(file);
        const tq::DetailedAnalysis analysis = tq::DetailedAnalysis::measure(clip, "bench", 0);
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(analysis.channels.data());
        const double peak = tq::testsupport::processStatusKiB("VmHWM");
        run.clipMiB = double(clip.frames()) * double(clip.channelCount()) * sizeof(float) / 1048576.0;
        run.aboveClipMiB = (peak - before) / 1024.0 - run.clipMiB;
        run.ok = analysis.channels.size() == 2;
        const ssize_t written = write(channel[1], &run, sizeof run);
        _exit(written == ssize_t(sizeof run) ? 0 : 1);
    }
    close(channel[1]);
    OurRun run;
    if (child < 0 || read(channel[0], &run, sizeof run) != ssize_t(sizeof run)) run.ok = false;
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return run;
}

void BM_ReadAndDetailedAnalysisBesideFfmpeg(benchmark::State& state) {
    const std::string& file = wavFile();
    for (auto _ : state) {
        const OurRun ours = readAndMeasure(file);
        const tq::bench::ChildRun ffmpeg =
            tq::bench::runChild({"ffmpeg", "-nostdin", "-loglevel", "error", "-nostats", "-i", file, "-af",
                                 "astats,ebur128", "-f", "null", "-"});
        if (!ours.ok || !ffmpeg.ok) {
            state.SkipWithError("a side failed");
            return;
        }
        state.SetIterationTime(ours.seconds);
        state.counters["ours_s"] = ours.seconds;
        state.counters["ffmpeg_s"] = ffmpeg.seconds;
        state.counters["time_ratio"] = ours.seconds / ffmpeg.seconds;
        state.counters["clip_MiB"] = ours.clipMiB;
        state.counters["above_clip_MiB"] = ours.aboveClipMiB;
        state.counters["above_clip_pct"] = 100 * ours.aboveClipMiB / ours.clipMiB;
        state.counters["ffmpeg_MiB"] = ffmpeg.peakMiB;
    }
}
BENCHMARK(BM_ReadAndDetailedAnalysisBesideFfmpeg)->Unit(benchmark::kMillisecond)->UseManualTime();

// The measurement alone, on audio already in memory.
void BM_DetailedAnalysisInMemory(benchmark::State& state) {
    const tq::AudioClip clip = tq::AudioClip::read(wavFile());
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::DetailedAnalysis::measure(clip, "bench", 0));
}
BENCHMARK(BM_DetailedAnalysisInMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
