// The direct render of the longest stereo file it takes (16,000,000 frames, 5 min 33 s at 48 kHz;
// ten minutes would pass its 32-million-sample limit) through Tone EQ, Compressor and Peak limiter, from
// render() to the published preview, against renderRackAudio of the same three slots as a rack (no selection,
// no tail), in one run; the time from cancel() to the model's end of work while such a render runs; and the
// peak overview of 32,000,000 samples against std::minmax_element over them. The peak memory above what the
// process held before each render is reported beside it (the kernel's peak counter is reset through
// /proc/self/clear_refs).
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/DirectPeakEnvelope.hpp"
#include "main/directfx/DirectSampleScan.hpp"
#include "main/loudness/SoundCharacter.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/studio/Studio.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <span>
#include <string>

namespace {

using namespace tq;

std::vector<RackEffect> chain() {
    std::vector<RackEffect> effects;
    effects.emplace_back(EffectKind::eq, ParameterValues{{"low", 2}, {"mid", -3}, {"high", 1.5}});
    effects.emplace_back(EffectKind::compressor, ParameterValues{{"threshold", -24}, {"ratio", 3}});
    effects.emplace_back(EffectKind::limiter);
    return effects;
}

std::unique_ptr<Studio> studioWith(const AudioClip& audio) {
    auto studio = std::make_unique<Studio>();
    openOnlyDocument(*studio, QStringLiteral("bench.wav"), audio);
    DirectEffectsModel& model = DirectEffectsModel::shared();
    model.clearPreview();
    model.setDrafts({});
    for (const RackEffect& effect : chain())
        model.update(studio->active().id, effect.kind, [&](RackEffect& module) {
            module.enabled = true;
            module.values = effect.values;
        });
    return studio;
}

// Sleeps in the event loop until the job's completion has arrived (no polling beside the job).
void waitIdle() {
    DirectEffectsModel& model = DirectEffectsModel::shared();
    QEventLoop loop;
    QObject::connect(&model, &DirectEffectsModel::workingChanged, &loop, &QEventLoop::quit);
    if (model.working()) loop.exec();
}

const AudioClip& longest() {
    static const AudioClip clip = test::musicLike(48000, 16000000.0 / 48000, 0.01f);
    return clip;
}

void BM_DirectRender(benchmark::State& state) {
    const AudioClip& input = longest();
    double extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWith(input);
        testsupport::resetPeakMemory();
        const double before = testsupport::processStatusKiB("VmRSS");
        state.ResumeTiming();
        DirectEffectsModel::shared().render(*studio);
        waitIdle();
        state.PauseTiming();
        extra = testsupport::processStatusKiB("VmHWM") - before;
        if (!DirectEffectsModel::shared().output()) {
            state.SkipWithError(DirectEffectsModel::shared().message().toStdString().c_str());
            break;
        }
        DirectEffectsModel::shared().clearPreview();
        studio.reset();
        state.ResumeTiming();
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

void BM_RenderRackAudio(benchmark::State& state) {
    const AudioClip& input = longest();
    std::vector<RackEffect> rack = chain();
    double extra = 0;
    for (auto _ : state) {
        testsupport::resetPeakMemory();
        const double before = testsupport::processStatusKiB("VmRSS");
        benchmark::DoNotOptimize(renderRackAudio(input, rack, std::nullopt, 0, {}));
        extra = testsupport::processStatusKiB("VmHWM") - before;
    }
    state.counters["extraPeakMiB"] = extra / 1024;
}

// The two renders above in turn within each iteration (their order alternating), so that a change
// of load on the shared machine falls on both alike; `ratio` is direct over rack. Each result is
// released outside the timed spans.
void BM_DirectOverRack(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const AudioClip& input = longest();
    const std::vector<RackEffect> rack = chain();
    double direct = 0, racked = 0;
    int64_t round = 0;
    for (auto _ : state) {
        auto studio = studioWith(input);
        AudioClip rackResult;
        const auto directRun = [&] {
            const auto start = Clock::now();
            DirectEffectsModel::shared().render(*studio);
            waitIdle();
            direct += std::chrono::duration<double>(Clock::now() - start).count();
        };
        const auto rackRun = [&] {
            const auto start = Clock::now();
            rackResult = renderRackAudio(input, rack, std::nullopt, 0, {});
            racked += std::chrono::duration<double>(Clock::now() - start).count();
        };
        if (round++ % 2 == 0) {
            directRun();
            rackRun();
        } else {
            rackRun();
            directRun();
        }
        if (!DirectEffectsModel::shared().output()) {
            state.SkipWithError(DirectEffectsModel::shared().message().toStdString().c_str());
            break;
        }
        DirectEffectsModel::shared().clearPreview();
    }
    state.counters["directSeconds"] = direct / double(std::max<int64_t>(round, 1));
    state.counters["rackSeconds"] = racked / double(std::max<int64_t>(round, 1));
    state.counters["ratio"] = racked > 0 ? direct / racked : 0;
}

// The job's work done inline on the calling thread: where the time goes.
void BM_JobInline(benchmark::State& state) {
    const AudioClip& input = longest();
    for (auto _ : state) {
        AudioClip audio = input;
        for (const RackEffect& effect : chain())
            audio = effectProcessed(audio, effect);
        benchmark::DoNotOptimize(directSampleScan(audio.channels, neverCancelled));
        benchmark::DoNotOptimize(DirectPeakEnvelope(input.channels));
        benchmark::DoNotOptimize(DirectPeakEnvelope(audio.channels));
    }
}
BENCHMARK(BM_JobInline)->Unit(benchmark::kMillisecond)->Iterations(2);

// What the direct job does beyond the chain, on an input and a result of the chain's size: the
// sample scan, the two peak overviews and the two sound-character profiles.
void BM_JobBeyondChain(benchmark::State& state) {
    const AudioClip& input = longest();
    static const AudioClip result = effectProcessed(input, chain()[0]);
    const auto spans = [](const AudioClip& clip) {
        std::vector<std::span<const float>> spans;
        for (const Channel& channel : clip.channels)
            spans.emplace_back(*channel);
        return spans;
    };
    for (auto _ : state) {
        benchmark::DoNotOptimize(directSampleScan(result.channels, neverCancelled));
        benchmark::DoNotOptimize(DirectPeakEnvelope(input.channels));
        benchmark::DoNotOptimize(DirectPeakEnvelope(result.channels));
        benchmark::DoNotOptimize(SoundCharacter::analyse(spans(result), result.rate, neverCancelled));
        benchmark::DoNotOptimize(SoundCharacter::analyse(spans(input), input.rate, neverCancelled));
    }
}
BENCHMARK(BM_JobBeyondChain)->Unit(benchmark::kMillisecond)->Iterations(5);

// cancel() a second into the render, timed to the model's end of work on the main thread.
void BM_CancelToCompletion(benchmark::State& state) {
    const AudioClip& input = longest();
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWith(input);
        DirectEffectsModel::shared().render(*studio);
        QEventLoop second;
        QTimer::singleShot(1000, &second, &QEventLoop::quit);
        second.exec();
        state.ResumeTiming();
        DirectEffectsModel::shared().cancel();
        waitIdle();
        state.PauseTiming();
        if (DirectEffectsModel::shared().message() != "Render cancelled; source audio unchanged.") {
            state.SkipWithError("the render was not cancelled");
            break;
        }
        studio.reset();
        state.ResumeTiming();
    }
}

// The longest stretch between two calls of the cancel test while one module of the chain renders
// the input (argument: its place in the chain): the most a cancel can wait inside that module. In
// wall time, and in the thread's own processor time, which leaves out the time the shared machine
// gave to other processes meanwhile.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void BM_LongestPollGap(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const AudioClip& input = longest();
    const RackEffect effect = chain()[size_t(state.range(0))];
    state.SetLabel(std::string(effect.kind.rawValue()));
    double longest = 0, longestCpu = 0;
    int64_t polls = 0, longestAt = 0;
    for (auto _ : state) {
        polls = 0;
        Clock::time_point last = Clock::now();
        double lastCpu = threadMilliseconds();
        const CancelTest probe = [&] {
            const Clock::time_point now = Clock::now();
            const double nowCpu = threadMilliseconds();
            const double gap = std::chrono::duration<double, std::milli>(now - last).count();
            if (gap > longest) longestAt = polls;
            longest = std::max(longest, gap);
            ++polls;
            longestCpu = std::max(longestCpu, nowCpu - lastCpu);
            last = now;
            lastCpu = nowCpu;
            return false;
        };
        benchmark::DoNotOptimize(effectProcessed(input, effect, probe));
    }
    state.counters["longestGapMs"] = longest;
    state.counters["longestCpuGapMs"] = longestCpu;
    state.counters["longestBeforePoll"] = double(longestAt);
    state.counters["polls"] = double(polls);
}

std::vector<Channel> thirtyTwoMillion() {
    Samples samples(32000000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(0.001 * double(i)) * 0.9);
    return {std::make_shared<const Samples>(std::move(samples))};
}

void BM_PeakEnvelope(benchmark::State& state) {
    static const std::vector<Channel> channels = thirtyTwoMillion();
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectPeakEnvelope(channels));
}

void BM_MinmaxElement(benchmark::State& state) {
    static const std::vector<Channel> channels = thirtyTwoMillion();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::minmax_element(channels[0]->begin(), channels[0]->end()));
}

BENCHMARK(BM_DirectRender)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RenderRackAudio)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DirectOverRack)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_LongestPollGap)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CancelToCompletion)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeakEnvelope)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MinmaxElement)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
