// Sample edits over long stereo clips at 48 kHz, against a plain memcpy of the same bytes: the
// edits should stay within three times the copy. TQ_BENCH_MINUTES sets the length (default 60, the
// hour the target speaks of, which needs about 3 GB of memory).
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

using namespace tq;

namespace {

const AudioClip& stereoClip() {
    static const AudioClip clip = [] {
        const char* text = std::getenv("TQ_BENCH_MINUTES");
        const size_t minutes = text && std::atoi(text) > 0 ? size_t(std::atoi(text)) : 60;
        const size_t frames = minutes * 60 * 48000;
        std::vector<Samples> samples(2, Samples(frames));
        uint32_t s = 1;
        for (auto& channel : samples)
            for (float& x : channel) {
                s = s * 1664525u + 1013904223u;
                x = float(int32_t(s)) * (1.0f / 2147483648.0f) * 0.5f;
            }
        return AudioClip::fromSamples(std::move(samples), 48000);
    }();
    return clip;
}

void setBytes(benchmark::State& state, const AudioClip& clip) {
    state.SetBytesProcessed(int64_t(state.iterations()) * clip.frames() * 2 * 4);
}

// The plain copy: the same bytes into buffers that already exist.
void memcpyBaseline(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    std::vector<std::vector<float>> copies;
    for (const auto& channel : clip.channels)
        copies.emplace_back(channel->size(), 1.0f);
    for (auto _ : state)
        for (size_t c = 0; c < copies.size(); ++c) {
            std::memcpy(copies[c].data(), clip.channels[c]->data(), copies[c].size() * 4);
            benchmark::DoNotOptimize(copies[c].data());
            benchmark::ClobberMemory();
        }
    setBytes(state, clip);
}

// A copy into new buffers, as every edit must make: allocation and first touch of the pages.
void copyIntoNewBuffers(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    for (auto _ : state)
        for (const auto& channel : clip.channels) {
            std::vector<float> copy(channel->begin(), channel->end());
            benchmark::DoNotOptimize(copy.data());
        }
    setBytes(state, clip);
}

void gain(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    for (auto _ : state)
        benchmark::DoNotOptimize(clip.processed(std::nullopt, "Gain", -3).channels.data());
    setBytes(state, clip);
}

void fadeIn(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    for (auto _ : state)
        benchmark::DoNotOptimize(clip.processed(std::nullopt, "Fade in", 0).channels.data());
    setBytes(state, clip);
}

void shapedFade(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    for (auto _ : state)
        benchmark::DoNotOptimize(clip.faded(std::nullopt, false, 1e9, FadeShape::equalPower).channels.data());
    setBytes(state, clip);
}

void envelope(benchmark::State& state) {
    const AudioClip& clip = stereoClip();
    std::vector<EnvelopePoint> points(5);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].time = double(i) / 4;
        points[i].gain = i % 2 ? 0.5 : 1.0;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(clip.enveloped(std::nullopt, points, true).channels.data());
    setBytes(state, clip);
}

} // namespace

BENCHMARK(memcpyBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(copyIntoNewBuffers)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(gain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(fadeIn)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(shapedFade)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(envelope)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
