// The fixture evaluation ("--evaluate-audio-for-qa") of 10 minutes and of 1 hour of 48 kHz stereo,
// side by side with ffmpeg's ebur128 filter (peak=true) on the same float WAV file: wall time and
// peak resident memory of each program, the memory also as a multiple of the decoded clip. Then
// normalising the hour in memory (LUFS, true-peak protection) against a plain copy of the clip.
// Run: build/bench/bench_loudness_evaluation (each case runs once; the hour takes a minute or two).
#include "main/audio/clip/AudioClip.hpp"
#include "main/loudness/NormalisedAudio.hpp"

#include "bench/audio/dsp/BenchAudio.hpp"
#include "bench/loudness/BenchChild.hpp"
#include "tests/support/TestPaths.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr double kRate = 48000;

const tq::AudioClip& programme(int seconds) {
    static std::map<int, tq::AudioClip> clips;
    auto found = clips.find(seconds);
    if (found == clips.end()) {
        const int64_t frames = int64_t(seconds * kRate);
        found = clips
                    .emplace(seconds, tq::AudioClip({tq::bench::programmeChannel(frames, kRate, 1),
                                                     tq::bench::programmeChannel(frames, kRate, 2)},
                                                    kRate))
                    .first;
    }
    return found->second;
}

const std::string& scratch() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/tq-bench-evaluation.XXXXXX";
        const std::string made = mkdtemp(pattern) ? pattern : "";
        std::atexit([] {
            std::error_code ignored;
            if (!scratch().empty()) std::filesystem::remove_all(scratch(), ignored);
        });
        return made;
    }();
    return folder;
}

// The programme as a float WAV file, written once per length by a child process: a spawned
// program's peak memory counts its parent's largest resident size at the spawn, so this process
// must never hold the programme itself before it runs the programs it measures.
std::string wavFile(int seconds) {
    const std::string file = scratch() + "/programme-stereo-48000hz-" + std::to_string(seconds) + "s.wav";
    if (std::filesystem::exists(file)) return file;
    const pid_t writer = fork();
    if (writer == 0) {
        const int64_t frames = int64_t(seconds * kRate);
        tq::AudioClip(
            {tq::bench::programmeChannel(frames, kRate, 1), tq::bench::programmeChannel(frames, kRate, 2)},
            kRate)
            .writeWav(file, true);
        _exit(0);
    }
    int status = 0;
    if (writer > 0) waitpid(writer, &status, 0);
    return file;
}

double decodedMiB(int seconds) {
    return double(seconds) * kRate * 2 * sizeof(float) / (1024.0 * 1024.0);
}

void report(benchmark::State& state, const tq::bench::ChildRun& run, int seconds) {
    state.counters["wall_s"] = run.seconds;
    state.counters["peak_MiB"] = run.peakMiB;
    state.counters["peak_per_clip"] = run.peakMiB / decodedMiB(seconds);
}

void BM_Evaluation(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const std::string file = wavFile(seconds);
    for (auto _ : state) {
        const tq::bench::ChildRun run =
            tq::bench::runChild({tq::testsupport::binDir() + "/Marrowdeck", "--evaluate-audio-for-qa", file,
                                 scratch() + "/report.json"});
        if (!run.ok) {
            state.SkipWithError("Marrowdeck failed");
            return;
        }
        report(state, run, seconds);
    }
}

void BM_FfmpegEbur128(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const std::string file = wavFile(seconds);
    for (auto _ : state) {
        const tq::bench::ChildRun run = tq::bench::runFfmpegEbur128(file);
        if (!run.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        report(state, run, seconds);
    }
}

// Side by side: each length runs ours, then ffmpeg's, before the next length.
BENCHMARK(BM_Evaluation)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegEbur128)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Evaluation)->Arg(3600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegEbur128)->Arg(3600)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NormaliseLufsProtected(benchmark::State& state) {
    const tq::AudioClip& clip = programme(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::normalised(clip, "LUFS", -16, -1, false, false, true));
}

// The floor of any result: a copy of the decoded clip into new buffers.
void BM_CopyDecodedClip(benchmark::State& state) {
    const tq::AudioClip& clip = programme(int(state.range(0)));
    for (auto _ : state) {
        std::vector<tq::Samples> copy;
        for (const tq::Channel& channel : clip.channels) {
            tq::Samples samples = tq::reservedSamples(channel->size());
            samples.resize(channel->size());
            std::memcpy(samples.data(), channel->data(), channel->size() * sizeof(float));
            copy.push_back(std::move(samples));
        }
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_NormaliseLufsProtected)->Arg(3600)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyDecodedClip)->Arg(3600)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
