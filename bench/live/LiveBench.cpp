// Render-thread cost of the live library on 1024-frame stereo blocks at 48 kHz. A block lasts
// 21.3 ms; the targets are 1 % of that per built-in effect (213 us; 5 %, 1065 us, for the
// multiband compressor) and, for the repair engine, at most 2.2 times its steady cost while it
// crossfades (compare BM_RepairBlock/1 with BM_RepairBlock/0).
#include "live/TonquillLive.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double rate = 48000;
constexpr int frames = 1024;

// Typical settings per type; the parametric EQ runs all 80 sections as real bells.
std::vector<double> benchWords(int type) {
    switch (type) {
    case 0: {
        std::vector<double> w(400);
        for (int k = 0; k < 80; ++k) {
            const double f = 40 * std::pow(2.0, k / 8.0), omega = 2 * 3.141592653589793 * f / rate;
            const double alpha = std::sin(omega) / 2, A = std::pow(10.0, (k % 2 ? 3.0 : -3.0) / 40),
                         c = std::cos(omega);
            const double a0 = 1 + alpha / A;
            w[5 * k] = (1 + alpha * A) / a0, w[5 * k + 1] = -2 * c / a0, w[5 * k + 2] = (1 - alpha * A) / a0;
            w[5 * k + 3] = -2 * c / a0, w[5 * k + 4] = (1 - alpha / A) / a0;
        }
        return w;
    }
    case 1:
        return {3, -2, 4};
    case 2:
        return {80, 2};
    case 3:
        return {8000, 1.2, 2};
    case 4:
        return {1000, 10};
    case 5:
        return {50, 10, 35};
    case 6:
        return {-24, 4, 10, 150, 6, 6, 100, 60, 1};
    case 7:
        return {-48, 24, 2, 180};
    case 8:
        return {6, 30};
    case 9:
        return {140};
    case 10:
        return {280, 30, 22};
    case 11:
        return {1.2, 45, 18};
    case 12:
        return {4, 50};
    case 13:
        return {0.8, 18, 3, 30};
    case 14:
        return {0.3, 4, 2, 35, 40};
    case 15:
        return {-1, 80, 6};
    case 16:
        return {5500, -24, 6};
    case 17: {
        std::vector<double> w = {120, 2000, 8000, 100, 0, 1};
        for (int b = 0; b < 4; ++b)
            w.insert(w.end(), {-24, 3, 25, 180, 6, 2, 12, 0, 0});
        return w;
    }
    default:
        return {};
    }
}

void BM_BuiltinBlock(benchmark::State& state) {
    const int type = int(state.range(0));
    TqBuiltin* fx = tq_builtin(type, 2, rate);
    const std::vector<double> words = benchWords(type);
    tq_builtin_set(fx, words.data(), int(words.size()));
    std::vector<float> source(frames * 64);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = float(0.4 * std::sin(i * 0.031) + 0.2 * std::sin(i * 0.0071));
    std::vector<float> left(frames), right(frames);
    size_t at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(source.begin() + at, source.begin() + at + frames, left.begin());
        std::copy(source.begin() + at, source.begin() + at + frames, right.begin());
        at = (at + frames) % source.size();
        state.ResumeTiming();
        tq_builtin_process(fx, left.data(), right.data(), frames);
        benchmark::DoNotOptimize(left.data());
    }
    tq_builtin_free(fx);
}
BENCHMARK(BM_BuiltinBlock)->DenseRange(0, 17)->Unit(benchmark::kMicrosecond);

// The repair engine renders 240-frame blocks of a stereo source in colour mode; "crossfade"
// changes the words before every block, so every frame of it is inside a fade.
void BM_RepairBlock(benchmark::State& state) {
    const bool crossfading = state.range(0) != 0;
    constexpr int sourceFrames = 48000 * 10, block = 240;
    TqRepairSource* src = tq_repair_create(sourceFrames, 2, rate);
    std::vector<float> samples(sourceFrames);
    for (int i = 0; i < sourceFrames; ++i)
        samples[i] = float(0.5 * std::sin(i * 0.013));
    const double filters[10] = {0.00016, 0.00033, 0.00016, -1.963,  0.9637,
                                0.0523,  0.1046,  0.0523,  -1.2796, 0.4888};
    tq_repair_channel(src, 0, samples.data(), filters);
    tq_repair_channel(src, 1, samples.data(), filters);
    double words[12] = {3, 0, 100, 100, 100, 6, 3, 2, 80, 0, double(sourceFrames), 1};
    tq_repair_set(src, words);
    const double matrix[4] = {1, 0, 0, 1};
    std::vector<float> left(block), right(block);
    int position = 0;
    for (auto _ : state) {
        if (crossfading) {
            state.PauseTiming();
            words[8] = words[8] == 80 ? 60 : 80;
            tq_repair_set(src, words);
            state.ResumeTiming();
        }
        tq_repair_block(src, left.data(), right.data(), position, block, 0, sourceFrames, true, matrix, 2);
        position = (position + block) % sourceFrames;
        benchmark::DoNotOptimize(left.data());
    }
    tq_repair_free(src);
}
BENCHMARK(BM_RepairBlock)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
