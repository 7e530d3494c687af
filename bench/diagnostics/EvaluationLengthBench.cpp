// The fixture evaluation mode (--evaluate-audio-for-qa) on 16-bit stereo 44.1 kHz WAV files of 10,
// 60 and 180 minutes: wall time and peak resident size, each per minute of audio and against the
// samples as floats, so that a cost growing faster than the length shows as a rising ratio. The
// 180-minute case needs 1.9 GB of disk and about 8 GB of memory: it runs only with
// TQ_EVALUATION_LONG=1. The files are made in a scratch folder (TMPDIR).
#include "bench/diagnostics/ChildPeak.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ts = tq::testsupport;

namespace {

constexpr std::uint32_t kRate = 44100;

void putLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// Writes `minutes` of noise whose level wanders slowly (so that the loudness gate and the presets
// have something to do), block by block. False when the file could not be written.
bool writeNoise(const std::string& file, int minutes) {
    const std::uint64_t frames = std::uint64_t(minutes) * 60 * kRate;
    const std::uint64_t data = frames * 4;
    std::vector<std::uint8_t> header;
    for (const char c : std::string("RIFF"))
        header.push_back(std::uint8_t(c));
    putLe(header, 36 + data, 4);
    for (const char c : std::string("WAVEfmt "))
        header.push_back(std::uint8_t(c));
    putLe(header, 16, 4);
    putLe(header, 1, 2);
    putLe(header, 2, 2);
    putLe(header, kRate, 4);
    putLe(header, kRate * 4, 4);
    putLe(header, 4, 2);
    putLe(header, 16, 2);
    for (const char c : std::string("data"))
        header.push_back(std::uint8_t(c));
    putLe(header, data, 4);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), out) == header.size();
    std::uint32_t state = 12345;
    std::vector<std::int16_t> block(2 * 65536);
    for (std::uint64_t at = 0; ok && at < frames; at += 65536) {
        const std::uint64_t count = std::min<std::uint64_t>(65536, frames - at);
        for (std::uint64_t i = 0; i < count; ++i) {
            // The level rises and falls over about 50 seconds, between about -30 and -10 dBFS.
            const std::uint64_t frame = at + i;
            const double level = 0.03 + 0.27 * double((frame / 4096) % 512) / 512;
            for (int c = 0; c < 2; ++c) {
                state = state * 1664525u + 1013904223u;
                const double noise = double(std::int32_t(state)) / 2147483648.0;
                block[size_t(2 * i + c)] = std::int16_t(noise * level * 32767);
            }
        }
        ok = std::fwrite(block.data(), 4, size_t(count), out) == size_t(count);
    }
    return std::fclose(out) == 0 && ok;
}

void BM_EvaluationLength(benchmark::State& state) {
    const int minutes = int(state.range(0));
    if (minutes > 60) {
        const char* opted = std::getenv("TQ_EVALUATION_LONG");
        if (!opted || std::strcmp(opted, "1") != 0) {
            state.SkipWithError("180 minutes need 1.9 GB of disk and 8 GB of memory: set TQ_EVALUATION_LONG=1");
            return;
        }
    }
    ts::ScratchFolder scratch("tq-evaluation-bench.");
    const std::string fixture = scratch.file("noise.wav");
    if (!writeNoise(fixture, minutes)) {
        state.SkipWithError("the fixture could not be written");
        return;
    }
    const std::string marrowdeck = ts::binDir() + "/Marrowdeck";
    benchsupport::ChildRun run;
    for (auto _ : state) {
        run = benchsupport::runChild({marrowdeck, "--evaluate-audio-for-qa", fixture, scratch.file("report.json")});
        if (run.status != 0) {
            state.SkipWithError(("the evaluation exited " + std::to_string(run.status)).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    const double samplesMB = double(minutes) * 60 * kRate * 2 * 4 / (1024 * 1024);
    state.counters["seconds"] = run.seconds;
    state.counters["seconds_per_minute"] = run.seconds / minutes;
    state.counters["peak_MB"] = run.peakMB;
    state.counters["peak_over_samples"] = run.peakMB / samplesMB;
}
BENCHMARK(BM_EvaluationLength)->Arg(10)->Arg(60)->Arg(180)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
