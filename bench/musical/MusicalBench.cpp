// The time and pitch transform on five minutes of stereo, against the rubberband and sox command
// lines on the same audio, and quantise of a minute with 200 anchors against one whole-clip
// transform of it (see NOTES.md).
#include "main/musical/MusicalTransform.hpp"
#include "main/musical/Transients.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/support/TestSignals.hpp"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr double kRate = 48000;

tq::AudioClip music(double seconds) {
    return tq::test::musicLike(kRate, seconds, 0.02f);
}

const tq::AudioClip& fiveMinutes() {
    static const tq::AudioClip clip = music(300);
    return clip;
}

struct Folder {
    Folder() { tqtest::writeBytes(source(), fiveMinutes().wav(true)); }
    std::string source() const { return (scratch / "source.wav").string(); }
    std::string output() const { return (scratch / "output.wav").string(); }
    tqtest::Scratch scratch;
};

Folder& folder() {
    static Folder shared;
    return shared;
}

void Transform(benchmark::State& state, double speed, double cents, bool preserve) {
    folder();
    std::int64_t frames = 0;
    for (auto _ : state)
        frames = tq::musicalTransform(fiveMinutes(), speed, cents, preserve).frames();
    state.counters["seconds out"] = double(frames) / kRate;
}

void Tool(benchmark::State& state, std::vector<std::string> command) {
    command.push_back(folder().source());
    command.push_back(folder().output());
    for (auto _ : state)
        if (tqtest::runTool(command).status != 0) state.SkipWithError("tool failed");
}

// The time-pitch unit's engine: Rubber Band R2 in real-time mode, high-consistency pitch,
// channels together.
const std::vector<std::string> kRubberband{"rubberband", "-q",         "-2",
                                           "--realtime", "--pitch-hq", "--centre-focus"};

void StretchPreserved(benchmark::State& state) {
    Transform(state, 0.75, 0, true);
}
void StretchRubberband(benchmark::State& state) {
    auto command = kRubberband;
    command.insert(command.end(), {"--tempo", "0.75"});
    Tool(state, command);
}
void ShiftPreserved(benchmark::State& state) {
    Transform(state, 1, 700, true);
}
void ShiftRubberband(benchmark::State& state) {
    auto command = kRubberband;
    command.insert(command.end(), {"--pitch", "7"});
    Tool(state, command);
}
void TapeStyle(benchmark::State& state) {
    Transform(state, 0.75, 0, false);
}
void TapeSox(benchmark::State& state) {
    folder();
    for (auto _ : state)
        if (tqtest::runTool({"sox", folder().source(), folder().output(), "speed", "0.75"}).status != 0)
            state.SkipWithError("sox failed");
}

const tq::AudioClip& oneMinute() {
    static const tq::AudioClip clip = music(60);
    return clip;
}

void QuantiseMinute(benchmark::State& state) {
    // 200 anchors 0.295 s apart, off the sixteenth grid by up to half a step.
    std::vector<std::int64_t> anchors;
    for (int i = 1; i <= 200; ++i)
        anchors.push_back(std::int64_t((0.295 * i - 0.011) * kRate));
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::quantised(oneMinute(), anchors, tq::MusicalGrid{}, 0, 1));
}
void TransformMinute(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(tq::musicalTransform(oneMinute(), 0.99, 0, true));
}

} // namespace

BENCHMARK(StretchPreserved)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(StretchRubberband)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(ShiftPreserved)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(ShiftRubberband)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(TapeStyle)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(TapeSox)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(QuantiseMinute)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK(TransformMinute)->Unit(benchmark::kSecond)->Iterations(2);
BENCHMARK_MAIN();
