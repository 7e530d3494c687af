// Rack Apply of 10 minutes of stereo at 48 kHz through "Clean voice", from the command to the
// commit, against renderRackAudio of the same input; and editMore("Invert polarity") on one hour
// of stereo against a bare negation into fresh buffers. The peak memory of an Apply above what
// the process held before it is reported beside the result's size (the kernel's peak counter is
// reset through /proc/self/clear_refs before each run).
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/studio/Studio.hpp"

#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>

namespace {

using namespace tq;

AudioClip music(double seconds, double rate = 48000) {
    std::vector<Samples> rows(2, Samples(std::size_t(seconds * rate)));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < rows[c].size(); ++i)
            rows[c][i] =
                float(0.4 * std::sin(0.031 * double(i) * double(c + 1)) + 0.1 * std::sin(0.0007 * double(i)));
    return AudioClip::fromSamples(std::move(rows), rate);
}

// Kibibytes of a /proc/self/status field.
double statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    return 0;
}
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::unique_ptr<Studio> studioWith(const AudioClip& audio) {
    auto studio = std::make_unique<Studio>();
    openOnlyDocument(*studio, QStringLiteral("bench.wav"), audio);
    return studio;
}

// Sleeps in the event loop until the studio is idle again: a polling loop keeps a core busy beside
// the render it waits for (processEvents with a time-out returns at once when nothing is pending)
// and the figure would time its spinning. False when ten minutes pass first.
bool waitIdle(Studio& studio) {
    QEventLoop loop;
    QObject::connect(&studio, &Studio::busyChanged, &loop, [&] {
        if (!studio.busy()) loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(std::chrono::minutes(10));
    if (studio.busy()) loop.exec();
    return !studio.busy();
}

void BM_ApplyCleanVoice(benchmark::State& state) {
    const AudioClip input = music(600);
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWith(input);
        studio->preset("Clean voice");
        resetPeak();
        const double before = statusKiB("VmRSS");
        state.ResumeTiming();
        studio->renderRack(true);
        const bool ended = waitIdle(*studio);
        state.PauseTiming();
        if (!ended) state.SkipWithError("Apply did not end within ten minutes");
        extra = statusKiB("VmHWM") - before;
        if (studio->active().history.size() != 1) state.SkipWithError(studio->status().toStdString().c_str());
        studio.reset();
        state.ResumeTiming();
    }
    state.counters["extraPeakMiB"] = extra / 1024;
    state.counters["resultMiB"] = double(input.frames()) * 2 * 4 / 1048576;
}

void BM_RenderRackAudioCleanVoice(benchmark::State& state) {
    const AudioClip input = music(600);
    Studio builder;
    builder.timer()->stop();
    builder.preset("Clean voice");
    const std::vector<RackEffect> rack = builder.rack();
    double extra = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = statusKiB("VmRSS");
        benchmark::DoNotOptimize(renderRackAudio(input, rack, std::nullopt, 0, {}));
        extra = statusKiB("VmHWM") - before;
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

// The same rack as renderRackAudio rendered it before its slots worked in place: each slot's renderer
// over the last output, the input of a slot released once its output exists.
void BM_ChainedRenderersCleanVoice(benchmark::State& state) {
    const AudioClip input = music(600);
    Studio builder;
    builder.timer()->stop();
    builder.preset("Clean voice");
    const std::vector<RackEffect> rack = builder.rack();
    double extra = 0;
    for (auto _ : state) {
        resetPeak();
        const double before = statusKiB("VmRSS");
        AudioClip audio = input;
        for (const RackEffect& effect : rack)
            audio = effectProcessed(audio, effect);
        benchmark::DoNotOptimize(audio);
        extra = statusKiB("VmHWM") - before;
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

void BM_EditMoreInvert(benchmark::State& state) {
    const AudioClip input = music(3600);
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWith(input);
        state.ResumeTiming();
        studio->editMore("Invert polarity");
        const bool ended = waitIdle(*studio);
        state.PauseTiming();
        if (!ended) state.SkipWithError("the edit did not end within ten minutes");
        studio.reset();
        state.ResumeTiming();
    }
}

void BM_BareNegation(benchmark::State& state) {
    const AudioClip input = music(3600);
    for (auto _ : state) {
        std::vector<Channel> out;
        for (const Channel& channel : input.channels) {
            Samples negated(channel->size());
            for (std::size_t i = 0; i < negated.size(); ++i)
                negated[i] = -(*channel)[i];
            out.push_back(std::make_shared<const Samples>(std::move(negated)));
        }
        benchmark::DoNotOptimize(out);
    }
}

BENCHMARK(BM_ApplyCleanVoice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderRackAudioCleanVoice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChainedRenderersCleanVoice)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EditMoreInvert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareNegation)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
