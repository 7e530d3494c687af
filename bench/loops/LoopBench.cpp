// The loop builder's costs, each beside its reference in one run (see NOTES.md): the loop build
// against one copy of its region and against the time-pitch transform alone, the seam search
// against a plain search of one candidate at a time, a recipe change to its new voice sounding
// against the build alone, and the audition's callback against its period.
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/LoopConstruction.hpp"
#include "main/musical/MusicalTransform.hpp"
#include "platform/devices/RateConverter.hpp"
#include "tests/support/TestSignals.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cstring>
#include <limits>
#include <random>

namespace {

using namespace tq;

const AudioClip& thirtySeconds() {
    static const AudioClip clip = test::musicLike(48000, 30, 0.02f);
    return clip;
}

LoopRecipe wholeRecipe(double seconds) {
    LoopRecipe recipe;
    recipe.end = seconds;
    return recipe;
}

// builtLoop of a 30 s stereo region with DC removal and clip prevention.
void BuildLoop(benchmark::State& state) {
    const AudioClip& source = thirtySeconds();
    for (auto _ : state)
        benchmark::DoNotOptimize(builtLoop(source, wholeRecipe(30)).frames());
}
BENCHMARK(BuildLoop)->Unit(benchmark::kMillisecond);

// One memcpy of the same region: what one copy per step costs.
void CopyRegion(benchmark::State& state) {
    const AudioClip& source = thirtySeconds();
    std::vector<Samples> out(source.channelCount(), Samples(std::size_t(source.frames())));
    for (auto _ : state) {
        for (std::size_t c = 0; c < source.channelCount(); ++c)
            std::memcpy(out[c].data(), source.channel(c).data(), source.channel(c).size() * sizeof(float));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(CopyRegion)->Unit(benchmark::kMillisecond);

// With beat fitting (56 beats at 120 BPM: 28 s) against the transform of the same region alone.
void BuildFittedLoop(benchmark::State& state) {
    LoopRecipe recipe = wholeRecipe(30);
    recipe.fitBeats = true;
    recipe.beats = 56;
    for (auto _ : state)
        benchmark::DoNotOptimize(builtLoop(thirtySeconds(), recipe).frames());
}
BENCHMARK(BuildFittedLoop)->Unit(benchmark::kMillisecond);

void TransformAlone(benchmark::State& state) {
    const double speed = 1440000.0 / (1344000.0 + 960);
    for (auto _ : state)
        benchmark::DoNotOptimize(musicalTransform(thirtySeconds(), speed, 0, true).frames());
}
BENCHMARK(TransformAlone)->Unit(benchmark::kMillisecond);

// 16 channels of noise at 192 kHz, a 1 s search before the end of a 3 s region.
const AudioClip& sixteenChannels() {
    static const AudioClip clip = [] {
        std::mt19937 random(5);
        std::uniform_real_distribution<float> value(-0.5f, 0.5f);
        std::vector<Samples> channels(16, Samples(192000 * 3));
        for (Samples& channel : channels)
            for (float& sample : channel)
                sample = value(random);
        return AudioClip::fromSamples(std::move(channels), 192000);
    }();
    return clip;
}

void SeamSearch(benchmark::State& state) {
    const AudioClip& clip = sixteenChannels();
    for (auto _ : state)
        benchmark::DoNotOptimize(matchedLoopEnd(clip, 0, clip.frames(), 1));
}
BENCHMARK(SeamSearch)->Unit(benchmark::kMillisecond);

// The same candidates one at a time, in the same order; it must agree bit for bit.
std::pair<std::int64_t, double> plainSearch(const AudioClip& clip, std::int64_t start, std::int64_t end) {
    const SeamSearchPlan plan = seamSearchPlan(clip, start, end, 1);
    double bestCost = std::numeric_limits<double>::infinity();
    std::int64_t best = plan.hi;
    for (std::int64_t c = plan.lo; c <= plan.hi; c += plan.step) {
        const double cost = seamCost(clip, start, end, plan.window, c);
        if (cost < bestCost) {
            bestCost = cost;
            best = c;
        }
    }
    for (std::int64_t c = std::max(plan.lo, best - plan.step); c <= std::min(plan.hi, best + plan.step);
         ++c) {
        const double cost = seamCost(clip, start, end, plan.window, c);
        if (cost < bestCost) {
            bestCost = cost;
            best = c;
        }
    }
    return {best, bestCost};
}

void PlainSeamSearch(benchmark::State& state) {
    const AudioClip& clip = sixteenChannels();
    const std::int64_t fast = matchedLoopEnd(clip, 0, clip.frames(), 1);
    const SeamSearchPlan plan = seamSearchPlan(clip, 0, clip.frames(), 1);
    std::pair<std::int64_t, double> plain;
    for (auto _ : state)
        benchmark::DoNotOptimize(plain = plainSearch(clip, 0, clip.frames()));
    if (plain.first != fast || plain.second != seamCost(clip, 0, clip.frames(), plan.window, fast))
        state.SkipWithError("the searches disagree");
}
BENCHMARK(PlainSeamSearch)->Unit(benchmark::kMillisecond);

void settle() {
    QEventLoop loop;
    QTimer::singleShot(60, &loop, &QEventLoop::quit);
    loop.exec();
}

// A recipe change to its new voice sounding: the build, the hand-over to the player and the first
// callback, on a 30 s stereo loop playing on a player pulled here.
void RecipeChangeToVoice(benchmark::State& state) {
    LoopBuilderState loops(thirtySeconds(), "bench", std::nullopt);
    loops.resolveDevice = [] {};
    loops.openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
    loops.install(builtLoop(thirtySeconds(), loops.recipe()), true);
    std::vector<float> left(1024), right(1024);
    float* out[] = {left.data(), right.data()};
    double fade = 20;
    for (auto _ : state) {
        LoopRecipe recipe = loops.recipe();
        recipe.crossfadeMS = fade = fade == 20 ? 30 : 20;
        const AudioClip loop = builtLoop(thirtySeconds(), recipe);
        loops.install(loop, false);
        loops.output()->renderMix(out, 1024);
        state.PauseTiming();
        settle(); // the old voice retires
        state.ResumeTiming();
    }
}
BENCHMARK(RecipeChangeToVoice)->Unit(benchmark::kMillisecond)->UseRealTime();

void BuildAlone(benchmark::State& state) {
    LoopRecipe recipe = wholeRecipe(30);
    double fade = 20;
    for (auto _ : state) {
        recipe.crossfadeMS = fade = fade == 20 ? 30 : 20;
        benchmark::DoNotOptimize(builtLoop(thirtySeconds(), recipe).frames());
    }
}
BENCHMARK(BuildAlone)->Unit(benchmark::kMillisecond);

// The callback of a 44.1 kHz loop audition on a 48 kHz device with two voices crossfading: one
// 1024-frame device block, against its period of 21.3 ms.
void CallbackTwoVoices(benchmark::State& state) {
    static const AudioClip clip = test::musicLike(44100, 10, 0.02f);
    LoopingPlayer player(44100, 2);
    RateConverter converter(player.source(), 44100, 2, 48000, 2, 1, 1);
    VoiceHandle a = player.addVoice(clip.channels, true, 0, 1);
    VoiceHandle b = player.makeVoice(clip.channels, true, 22050, 0);
    player.play(b, {{a, 0, 10}, {b, 1, 10}}); // a fade longer than the run: both always mix
    std::vector<float> left(1024), right(1024);
    float* out[] = {left.data(), right.data()};
    for (auto _ : state) {
        converter.render(out, 1024);
        benchmark::ClobberMemory();
    }
    state.counters["share of period"] =
        benchmark::Counter(double(state.iterations()) * (1024.0 / 48000),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CallbackTwoVoices)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The generated sources are made before any timing starts.
    thirtySeconds();
    sixteenChannels();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
