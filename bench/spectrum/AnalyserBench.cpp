// consume() at N = 32768 with 32768 new frames against four bare fftwf_execute of the same plan
// (the transforms it cannot avoid), and the stereo meter's pass over 32768 frames against a plain
// sum of squares over the same data. See NOTES.md.
#include "live/TonquillLive.h"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kFrames = 32768;

std::vector<float> noise(std::size_t count) {
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> out(count);
    for (float& v : out)
        v = value(random);
    return out;
}

void ConsumeFullSize(benchmark::State& state) {
    tq::LiveSpectrumModel model;
    model.setSize(kFrames);
    model.setAveraging(0.3);
    model.setSmoothing(6);
    TqSpectrumRing* ring = tq_spectrum_create();
    const std::vector<float> a = noise(kFrames), b = noise(kFrames);
    for (auto _ : state) {
        state.PauseTiming();
        tq_spectrum_push(ring, a.data(), b.data(), b.data(), a.data(), kFrames);
        state.ResumeTiming();
        model.consume(ring);
    }
    benchmark::DoNotOptimize(model.after().data());
    tq_spectrum_free(ring);
}
BENCHMARK(ConsumeFullSize)->Unit(benchmark::kMillisecond);

void FourBareTransforms(benchmark::State& state) {
    float* in = fftwf_alloc_real(kFrames);
    fftwf_complex* out = fftwf_alloc_complex(kFrames / 2 + 1);
    const std::vector<float> a = noise(kFrames);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(kFrames, in, out, FFTW_ESTIMATE);
    std::copy(a.begin(), a.end(), in);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            fftwf_execute(plan);
        benchmark::DoNotOptimize(out[1][0]);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
}
BENCHMARK(FourBareTransforms)->Unit(benchmark::kMillisecond);

void MeterConsume(benchmark::State& state) {
    tq::StereoMeterModel meter;
    double now = 0;
    meter.setClock([&] { return now += 1.0 / 30; });
    const std::vector<float> data = noise(std::size_t(kFrames) * 4);
    for (auto _ : state)
        meter.consume(data.data(), data.size(), kFrames, 2);
    benchmark::DoNotOptimize(meter.frame().rmsL);
}
BENCHMARK(MeterConsume)->Unit(benchmark::kMicrosecond);

void PlainSumOfSquares(benchmark::State& state) {
    const std::vector<float> data = noise(std::size_t(kFrames) * 4);
    for (auto _ : state) {
        double left = 0, right = 0;
        for (int i = 0; i < kFrames; ++i) {
            const double l = data[4 * std::size_t(i) + 2], r = data[4 * std::size_t(i) + 3];
            left += l * l;
            right += r * r;
        }
        benchmark::DoNotOptimize(left);
        benchmark::DoNotOptimize(right);
    }
}
BENCHMARK(PlainSumOfSquares)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
