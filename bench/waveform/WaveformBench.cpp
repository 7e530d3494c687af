// The waveform's costs: building the peak pyramids against one plain read of the same bytes, one
// paint of the canvas for a 3-hour document against a 10-second one, and random statistics of
// short and whole-file ranges. Each benchmark times both sides in the same run and reports their
// ratio as a counter. Buffers are touched before timing. The sample-peak search of the precision
// tools is timed against the same plain read.
#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/studio/SamplePeak.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <random>
#include <thread>

using namespace tq;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double rate = 48000;

// A channel of noise at ±0.5 under a slow swell: every column of the view then spans about the
// same height at any zoom, so paints of long and short documents draw the same pixels and differ
// only in what reading the audio costs. Deterministic.
Channel programme(int64_t frames, unsigned seed) {
    Samples samples = reservedSamples(size_t(frames));
    samples.resize(size_t(frames));
    uint32_t state = seed * 2654435761u + 1;
    for (int64_t i = 0; i < frames; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = float(state >> 8) / float(1 << 24) - 0.5f;
        samples[size_t(i)] = noise * (0.8f + 0.2f * float((i / 48000) % 2));
    }
    return std::make_shared<const Samples>(std::move(samples));
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Runs `work(c)` for every channel, one thread each, and returns the wall time.
template <class Work> double perChannel(size_t channels, Work work) {
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < channels; ++c)
        threads.emplace_back([&work, c] { work(c); });
    for (auto& thread : threads)
        thread.join();
    return seconds(start);
}

// The floor for any pass over the samples: OR of every 64-bit word.
uint64_t orWords(const Samples& samples) {
    const size_t words = samples.size() * sizeof(float) / sizeof(uint64_t);
    const auto* bytes = reinterpret_cast<const unsigned char*>(samples.data());
    uint64_t a = 0, b = 0, c = 0, d = 0;
    size_t w = 0;
    for (; w + 4 <= words; w += 4) {
        uint64_t v[4];
        std::memcpy(v, bytes + w * 8, sizeof v);
        a |= v[0];
        b |= v[1];
        c |= v[2];
        d |= v[3];
    }
    for (; w < words; ++w) {
        uint64_t v;
        std::memcpy(&v, bytes + w * 8, 8);
        a |= v;
    }
    return a | b | c | d;
}

const std::vector<Channel>& hourStereo() {
    static const std::vector<Channel> channels = {programme(int64_t(3600 * rate), 1),
                                                  programme(int64_t(3600 * rate), 2)};
    return channels;
}

void indexBuildAgainstOneRead(benchmark::State& state) {
    const auto& channels = hourStereo();
    std::vector<uint64_t> sink(channels.size());
    perChannel(channels.size(), [&](size_t c) { sink[c] = orWords(*channels[c]); });
    {
        std::vector<WavePeakIndex> first(channels.size());
        perChannel(channels.size(), [&](size_t c) { first[c] = WavePeakIndex(*channels[c]); });
    }
    double read = 0, build = 0;
    int64_t indexBytes = 0;
    for (auto _ : state) {
        read += perChannel(channels.size(), [&](size_t c) { sink[c] += orWords(*channels[c]); });
        std::vector<WavePeakIndex> indexes(channels.size());
        const double once =
            perChannel(channels.size(), [&](size_t c) { indexes[c] = WavePeakIndex(*channels[c]); });
        build += once;
        indexBytes = 0;
        for (const auto& index : indexes)
            indexBytes += index.bytes();
        state.SetIterationTime(once);
        benchmark::DoNotOptimize(sink.data());
    }
    const double iterations = double(state.iterations());
    state.counters["read_ms"] = read / iterations * 1e3;
    state.counters["build_ms"] = build / iterations * 1e3;
    state.counters["build_per_read"] = build / read;
    state.counters["index_per_audio_bytes"] =
        double(indexBytes) / double(channels.size() * channels[0]->size() * sizeof(float));
}

// Every build writes its levels (3 % of the audio) into fresh memory, as the application does.
void BM_IndexBuildAgainstOneRead(benchmark::State& state) {
    indexBuildAgainstOneRead(state);
}
// The same with the allocator keeping freed memory, so a build reuses pages already mapped: what
// the build costs apart from the first touch of its new pages (see NOTES.md).
void BM_IndexBuildAgainstOneReadWarmPages(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    indexBuildAgainstOneRead(state);
}
BENCHMARK(BM_IndexBuildAgainstOneRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_IndexBuildAgainstOneReadWarmPages)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// The precision tools' sample-peak search over 1 hour of stereo, on one thread as the application
// runs it, against the same plain read of both channels on one thread.
void BM_SamplePeakAgainstOneRead(benchmark::State& state) {
    const AudioClip clip(hourStereo(), rate);
    uint64_t sink = 0;
    for (const Channel& channel : clip.channels)
        sink += orWords(*channel);
    double read = 0, search = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const Channel& channel : clip.channels)
            sink += orWords(*channel);
        read += seconds(start);
        start = Clock::now();
        const std::optional<SamplePeak> peak = samplePeak(clip, std::nullopt, std::nullopt);
        const double once = seconds(start);
        search += once;
        state.SetIterationTime(once);
        benchmark::DoNotOptimize(peak);
        benchmark::DoNotOptimize(sink);
    }
    const double iterations = double(state.iterations());
    state.counters["read_ms"] = read / iterations * 1e3;
    state.counters["peak_ms"] = search / iterations * 1e3;
    state.counters["peak_per_read"] = search / read;
}
BENCHMARK(BM_SamplePeakAgainstOneRead)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

void BM_StatisticsOfShortAndWholeRanges(benchmark::State& state) {
    const Samples& samples = *hourStereo()[0];
    const WavePeakIndex index(samples);
    const int64_t count = int64_t(samples.size()), second = int64_t(rate);
    // Whole-hour ranges at every offset within a block; 1-second ranges at every offset from one
    // place (so both read the same few cached blocks) and, apart, at a new random place every call.
    std::mt19937_64 random(7);
    const int64_t place = int64_t(random() % uint64_t(count - second)) / 256 * 256;
    std::vector<int64_t> offsets(1'000'000), shortStarts(1'000'000), randomStarts(1'000'000);
    for (size_t k = 0; k < offsets.size(); ++k) {
        offsets[k] = int64_t(random() % 256);
        shortStarts[k] = place + offsets[k];
        randomStarts[k] = int64_t(random() % uint64_t(count - second));
    }
    double shortTime = 0, wholeTime = 0, randomTime = 0, sink = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int64_t s : shortStarts)
            sink += index.statistics(samples, s, s + second).rms;
        const double once = seconds(start);
        shortTime += once;
        start = Clock::now();
        for (int64_t s : offsets)
            sink += index.statistics(samples, s, count - (255 - s)).rms;
        wholeTime += seconds(start);
        start = Clock::now();
        for (int64_t s : randomStarts)
            sink += index.statistics(samples, s, s + second).rms;
        randomTime += seconds(start);
        state.SetIterationTime(once);
    }
    benchmark::DoNotOptimize(sink);
    const double calls = double(state.iterations()) * 1e6;
    state.counters["second_ns"] = shortTime / calls * 1e9;
    state.counters["hour_ns"] = wholeTime / calls * 1e9;
    state.counters["second_random_place_ns"] = randomTime / calls * 1e9;
    state.counters["hour_per_second"] = wholeTime / shortTime;
}
BENCHMARK(BM_StatisticsOfShortAndWholeRanges)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// A Studio showing one document in a canvas of the given size, its indexes primed.
struct PaintRig {
    Studio studio;
    AudioCanvas host;
    PaintRig(std::vector<Channel> channels, int width, int height) : host(&studio, false) {
        studio.timer()->stop();
        PeakIndexes indexes(channels.size());
        perChannel(channels.size(),
                   [&](size_t c) { indexes[c] = std::make_shared<const WavePeakIndex>(*channels[c]); });
        WaveIndexStore::shared().prime(channels, indexes);
        Session session;
        session.name = "long.wav";
        session.original = session.clip = AudioClip(std::move(channels), rate);
        Cue marker;
        marker.time = session.clip.duration() * 0.3;
        marker.name = "Verse";
        session.markers = {marker};
        studio.setSessions({session});
        studio.choose(0, true);
        studio.setSelection(TimeRange{session.clip.duration() * 0.4, session.clip.duration() * 0.6});
        studio.setPlayhead(session.clip.duration() * 0.45);
        host.resize(width, height);
        host.canvas()->grab();
    }
    // Puts the viewport `samplesPerPoint` samples per plot point around the middle (0: whole file).
    void zoom(double samplesPerPoint) {
        const double frames = double(studio.clip().frames());
        // Just inside sample drawing, which starts at 8 samples per point.
        const double span =
            samplesPerPoint > 0 ? (samplesPerPoint - 1e-3) * host.canvas()->plotWidth() / frames : 1;
        studio.setViewport(TimeRange{0.5 - span / 2, 0.5 + span / 2});
        if (samplesPerPoint == 0) studio.setViewport(TimeRange{0, 1});
    }
    // One paint that rebuilds the image (a new revision changes the cache key, nothing else), or
    // one that reuses it (a play-head tick).
    double paint(bool rebuild = true) {
        if (rebuild)
            studio.setRevision(studio.revision() + 1);
        else
            studio.setPlayhead(studio.playhead() + 0.001);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(host.canvas()->grab());
        return seconds(start);
    }
};

void paintAgainstShort(benchmark::State& state, int width, size_t channels, double samplesPerPoint) {
    static const Channel threeHours = programme(int64_t(3 * 3600 * rate), 3);
    static const Channel threeHoursRight = programme(int64_t(3 * 3600 * rate), 4);
    static const Channel tenSeconds = programme(int64_t(10 * rate), 5);
    static const Channel tenSecondsRight = programme(int64_t(10 * rate), 6);
    // Stereo uses two buffers; wider layouts repeat them (the work per channel is the same).
    std::vector<Channel> longChannels = {threeHours, threeHoursRight},
                         shortChannels = {tenSeconds, tenSecondsRight};
    while (longChannels.size() < channels) {
        longChannels.push_back(longChannels[longChannels.size() % 2]);
        shortChannels.push_back(shortChannels[shortChannels.size() % 2]);
    }
    longChannels.resize(channels);
    shortChannels.resize(channels);
    PaintRig longRig(longChannels, width, 600), shortRig(shortChannels, width, 600);
    longRig.zoom(samplesPerPoint);
    shortRig.zoom(samplesPerPoint);
    longRig.paint();
    shortRig.paint();
    double longTime = 0, shortTime = 0, overlays = 0;
    for (auto _ : state) {
        const double once = longRig.paint();
        longTime += once;
        shortTime += shortRig.paint();
        overlays += longRig.paint(false);
        state.SetIterationTime(once);
    }
    const double iterations = double(state.iterations());
    state.counters["long_overlays_only_ms"] = overlays / iterations * 1e3;
    state.counters["long_ms"] = longTime / iterations * 1e3;
    state.counters["short_ms"] = shortTime / iterations * 1e3;
    state.counters["long_per_short"] = longTime / shortTime;
}

void BM_PaintThreeHoursWholeFile(benchmark::State& state) {
    paintAgainstShort(state, 1420, 2, 0);
}
void BM_PaintThreeHoursEightSamplesPerPoint(benchmark::State& state) {
    paintAgainstShort(state, 1420, 2, 8);
}
void BM_Paint3840WideEightChannelsWholeFile(benchmark::State& state) {
    paintAgainstShort(state, 3840, 8, 0);
}
void BM_Paint3840WideEightChannelsEightSamplesPerPoint(benchmark::State& state) {
    paintAgainstShort(state, 3840, 8, 8);
}
BENCHMARK(BM_PaintThreeHoursWholeFile)->Unit(benchmark::kMillisecond)->Iterations(40)->UseManualTime();
BENCHMARK(BM_PaintThreeHoursEightSamplesPerPoint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->UseManualTime();
BENCHMARK(BM_Paint3840WideEightChannelsWholeFile)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();
BENCHMARK(BM_Paint3840WideEightChannelsEightSamplesPerPoint)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseManualTime();

} // namespace
