// The offline renderer on ten minutes of stereo at 48 kHz: a rack of the heaviest built-in kinds,
// every kind alone (on one minute), and an equaliser-compressor-reverb chain side by side with
// sox running its `equalizer`, `compand` and `reverb` effects on the same audio read from a WAV
// file. "x_realtime" is audio seconds per second of wall time.
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "tests/support/TestSupport.hpp"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace tq;

constexpr double rate = 48000;

// Programme-like stereo: two detuned tones under a slow swell, with noise; made quickly.
AudioClip programme(double seconds) {
    const size_t frames = size_t(seconds * rate);
    std::vector<Samples> channels(2, Samples(frames));
    uint32_t state = 12345;
    for (size_t c = 0; c < 2; ++c) {
        const double f = c == 0 ? 220 : 331;
        for (size_t i = 0; i < frames; ++i) {
            state = state * 1664525u + 1013904223u;
            const double noise = double(state) / 4294967295.0 - 0.5;
            const double t = double(i) / rate;
            const double swell = 0.55 + 0.45 * std::sin(t * 0.7 + double(c));
            channels[c][i] = float(swell * (0.5 * std::sin(2 * M_PI * f * t) +
                                            0.25 * std::sin(2 * M_PI * 7 * f * t) + 0.15 * noise));
        }
    }
    return AudioClip::fromSamples(std::move(channels), rate);
}

const AudioClip& tenMinutes() {
    static const AudioClip clip = programme(600);
    return clip;
}

const AudioClip& oneMinute() {
    static const AudioClip clip = programme(60);
    return clip;
}

std::vector<RackEffect> heavyRack() {
    return {
        RackEffect(EffectKind::parametric,
                   {{"bands", 8}, {"b0g", 3}, {"b2g", -4}, {"b4g", 2}, {"b6g", 5}, {"b7t", 9}}),
        RackEffect(EffectKind::multiband),
        RackEffect(EffectKind::deesser),
        RackEffect(EffectKind::chorus),
        RackEffect(EffectKind::reverb),
        RackEffect(EffectKind::limiter),
    };
}

std::vector<RackEffect> comparableChain() {
    return {
        RackEffect(EffectKind::eq, {{"mid", 3}}),
        RackEffect(EffectKind::compressor,
                   {{"threshold", -18}, {"ratio", 3}, {"attack", 10}, {"release", 150}}),
        RackEffect(EffectKind::reverb, {{"mix", 18}}),
    };
}

void reportRealTime(benchmark::State& state, double audioSeconds) {
    state.counters["x_realtime"] =
        benchmark::Counter(audioSeconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_HeavyRack(benchmark::State& state) {
    const AudioClip& clip = tenMinutes();
    const auto rack = heavyRack();
    for (auto _ : state) {
        AudioClip out = rackRendered(clip, rack, std::nullopt, 0);
        benchmark::DoNotOptimize(out.channels.front()->data());
    }
    reportRealTime(state, clip.duration());
}
BENCHMARK(BM_HeavyRack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ComparableChain(benchmark::State& state) {
    const AudioClip& clip = tenMinutes();
    const auto chain = comparableChain();
    for (auto _ : state) {
        AudioClip out = rackRendered(clip, chain, std::nullopt, 0);
        benchmark::DoNotOptimize(out.channels.front()->data());
    }
    reportRealTime(state, clip.duration());
}
BENCHMARK(BM_ComparableChain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// sox reads the clip from a 32-bit float WAV in a private scratch folder and discards its output
// (-n), so its time is decoding plus the three effects.
void BM_SoxChain(benchmark::State& state) {
    const testsupport::ScratchFolder folder("tq-render-bench-");
    const std::string wav = folder.file("programme-600s-48000Hz-stereo-float.wav");
    {
        const auto bytes = tenMinutes().wav(true);
        std::ofstream out(wav, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const std::vector<std::string> args = {"sox",
                                           "-q",
                                           wav,
                                           "-n",
                                           "equalizer",
                                           "1000",
                                           "1q",
                                           "3",
                                           "compand",
                                           "0.01,0.15",
                                           "-60,-60,-18,-12,0,-6",
                                           "reverb",
                                           "18"};
    for (auto _ : state) {
        if (testsupport::runQuietly(args, nullptr, testsupport::ErrorOutput::shown) != 0) {
            state.SkipWithError("sox did not start or failed");
            break;
        }
    }
    reportRealTime(state, tenMinutes().duration());
}
BENCHMARK(BM_SoxChain)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Each built-in kind alone at its defaults over one minute of stereo.
void BM_Kind(benchmark::State& state) {
    const EffectKind kind = EffectKind::allCases()[size_t(state.range(0))];
    state.SetLabel(std::string(kind.rawValue()));
    RackEffect effect(kind);
    if (kind == EffectKind::width) effect.values["width"] = 150;
    const AudioClip& clip = oneMinute();
    for (auto _ : state) {
        AudioClip out = effectProcessed(clip, effect);
        benchmark::DoNotOptimize(out.channels.front()->data());
    }
    reportRealTime(state, clip.duration());
}
BENCHMARK(BM_Kind)->DenseRange(2, int(EffectKind::count) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
