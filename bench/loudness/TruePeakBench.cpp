// True peak of 10 minutes of stereo at 44.1 kHz, side by side with ffmpeg's ebur128 filter
// (peak=true) on the same WAV file. Run: build/bench/bench_loudness --benchmark_min_time=1x
#include "main/audio/clip/AudioClip.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include "bench/audio/dsp/BenchAudio.hpp"
#include "bench/loudness/BenchChild.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kRate = 44100;
constexpr int64_t kFrames = int64_t(600 * kRate);

const tq::AudioClip& tenMinutes() {
    static const tq::AudioClip clip(
        {tq::bench::programmeChannel(kFrames, kRate, 1), tq::bench::programmeChannel(kFrames, kRate, 2)},
        kRate);
    return clip;
}

// A slow crescendo: every run of samples sets a new peak, so no run can be skipped (the worst case).
const tq::AudioClip& crescendo() {
    static const tq::AudioClip clip = [] {
        const tq::AudioClip& base = tenMinutes();
        std::vector<tq::Samples> channels;
        for (const tq::Channel& channel : base.channels) {
            tq::Samples samples(*channel);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] *= float(double(i + 1) / double(samples.size()));
            channels.push_back(std::move(samples));
        }
        return tq::AudioClip::fromSamples(std::move(channels), kRate);
    }();
    return clip;
}

// A quarter-rate tone: every sample sits at the same magnitude below the true peak, so every step
// must be filtered.
const tq::AudioClip& quarterRateTone() {
    static const tq::AudioClip clip = [] {
        tq::Samples samples(static_cast<size_t>(kFrames));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(std::sin(double(i) * M_PI * 0.5 + M_PI / 4) * 0.9);
        return tq::AudioClip::fromSamples({samples, samples}, kRate);
    }();
    return clip;
}

// The programme as a float WAV file in a private scratch folder, removed at exit.
const std::string& wavFile() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tq-bench-loudness.XXXXXX";
        const std::string folder = mkdtemp(pattern) ? pattern : "/tmp";
        const std::string file = folder + "/programme-stereo-44100hz-600s.wav";
        const std::vector<uint8_t> bytes = tenMinutes().wav(true);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::path(wavFile()).parent_path(), ignored);
        });
        return file;
    }();
    return path;
}

void BM_TruePeakMeter(benchmark::State& state) {
    const tq::AudioClip& clip = tenMinutes();
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::TruePeakMeter::measure(clip));
    state.counters["dBTP"] = *tq::TruePeakMeter::measure(clip);
}
BENCHMARK(BM_TruePeakMeter)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TruePeakMeterCrescendo(benchmark::State& state) {
    const tq::AudioClip& clip = crescendo();
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::TruePeakMeter::measure(clip));
}
BENCHMARK(BM_TruePeakMeterCrescendo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TruePeakMeterEveryStep(benchmark::State& state) {
    const tq::AudioClip& clip = quarterRateTone();
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::TruePeakMeter::measure(clip));
}
BENCHMARK(BM_TruePeakMeterEveryStep)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading the file counted in, as ffmpeg must decode it too.
void BM_TruePeakMeterFromFile(benchmark::State& state) {
    const std::string& file = wavFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::TruePeakMeter::measure(tq::AudioClip::read(file)));
}
BENCHMARK(BM_TruePeakMeterFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegEbur128TruePeak(benchmark::State& state) {
    const std::string& file = wavFile();
    for (auto _ : state) {
        const tq::bench::ChildRun run = tq::bench::runFfmpegEbur128(file);
        if (!run.ok) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
    }
}
BENCHMARK(BM_FfmpegEbur128TruePeak)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
