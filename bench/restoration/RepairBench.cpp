// The repair preview's costs, each beside its reference in one run (see NOTES.md): preparing a
// source and Apply of "Stereo Field" and "Harmonic Colour" against two bare biquad passes per
// channel, and the render callback per 1024-frame block with the repair stage against without it,
// for stereo, for 16-channel third-order ambisonics monitored to stereo, and during a crossfade.
#include "live/TonquillLive.h"
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "tests/support/TestSignals.hpp"

#include <benchmark/benchmark.h>

namespace {

using namespace tq;

const AudioClip& tenMinutes() {
    static const AudioClip clip = test::musicLike(48000, 600, 0.02f);
    return clip;
}

void Prepare(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RepairAudio::make(tenMinutes(), SpatialFormat::discrete)->handle());
}

// The reference: the two low-pass sections over every channel, nothing more.
void TwoBiquadPasses(benchmark::State& state) {
    const auto c = RepairAudio::filters(48000);
    const Biquad first{c[0], c[1], c[2], c[3], c[4]}, second{c[5], c[6], c[7], c[8], c[9]};
    for (auto _ : state)
        for (const Channel& channel : tenMinutes().channels) {
            benchmark::DoNotOptimize(first.process(*channel).data());
            benchmark::DoNotOptimize(second.process(*channel).data());
        }
}

void ApplyStereoField(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bandMastered(tenMinutes(), std::nullopt, {0, 125, 160}, {0, 0, 0}, 30, false));
}

void ApplyHarmonicColour(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bandMastered(tenMinutes(), std::nullopt, {100, 100, 100}, {3, 8, 12}, 35, true));
}

// One 1024-frame block of the live render callback. Argument 0: stereo; 1: 16 channels of third
// order ambisonics monitored to stereo. Argument 1: 0 without the stage, 1 steady, 2 crossfading.
void Fill(benchmark::State& state) {
    const bool ambisonic = state.range(0) == 1;
    const int mode = int(state.range(1));
    static const AudioClip stereo = test::musicLike(48000, 20, 0.02f);
    static const AudioClip sixteen = [] {
        std::vector<Channel> channels;
        for (size_t c = 0; c < 16; ++c)
            channels.push_back(stereo.channels[c % 2]);
        return AudioClip(std::move(channels), 48000);
    }();
    const AudioClip& document = ambisonic ? sixteen : stereo;
    const SpatialFormat format = ambisonic ? SpatialFormat::sn3d : SpatialFormat::discrete;
    const AudioClip played = stereoMonitor(document, format);
    std::optional<LiveRepairFeed> feed;
    std::shared_ptr<RepairAudio> audio;
    double words[12] = {3, 50, 100, 100, 100, 3, 8, 12, 35, 0, double(document.frames()), 1};
    if (mode > 0) {
        audio = RepairAudio::make(document, format);
        tq_repair_set(audio->handle(), words);
        feed = RepairAudio::feed(audio);
    }
    LiveRenderState render(played, 0, true, {}, 0, feed, 0);
    PcmBuffer buffer(PcmFormat::standard(48000, 2), 1024);
    int block = 0;
    for (auto _ : state) {
        // A new word at every block keeps the 240-frame crossfade running in each.
        if (mode == 2) {
            words[1] = (++block % 2) ? 60 : 50;
            words[5] = (block % 2) ? 4 : 3;
            tq_repair_set(audio->handle(), words);
        }
        buffer.setFrameLength(1024);
        benchmark::DoNotOptimize(render.fill(1024, buffer.bufferList()));
        render.takePeakSinceRead();
        if (audio) {
            // Keep the repair ring from filling: the studio's tick drains it.
            static std::vector<float> drain(4 * 32768);
            tq_spectrum_pull(render.repairQueue(), drain.data(), 32768);
        }
        static std::vector<float> drainMain(4 * 32768);
        tq_spectrum_pull(render.spectrumQueue(), drainMain.data(), 32768);
    }
}

BENCHMARK(Prepare)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(TwoBiquadPasses)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyStereoField)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ApplyHarmonicColour)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Fill)->Args({0, 0})->Args({0, 1})->Args({0, 2})->Args({1, 0})->Args({1, 1})->Args({1, 2})->Unit(
    benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
