// The spectrogram's cost against clip length: 10 s, 10 min, 1 h and 3 h of stereo at 48 kHz (both
// channels share one buffer, so 3 h needs 2 GB rather than 4). Run: build/bench/bench_spectrum
#include "main/audio/dsp/AnalyserPixels.hpp"

#include "bench/audio/dsp/BenchAudio.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_Spectrum(benchmark::State& state) {
    const double rate = 48000;
    const tq::Channel channel = tq::bench::programmeChannel(int64_t(double(state.range(0)) * rate), rate, 3);
    const tq::AudioClip clip({channel, channel}, rate);
    for (auto _ : state) {
        const tq::SpectrumPixels pixels = tq::spectrum(clip);
        benchmark::DoNotOptimize(pixels.bytes.data());
    }
    state.SetLabel(std::to_string(state.range(0)) + " s");
}
BENCHMARK(BM_Spectrum)
    ->Arg(10)
    ->Arg(600)
    ->Arg(3600)
    ->Arg(10800)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
