// The rack's settings history under load.
//
// BM_RackDragStep: one drag step of one band's gain of a 20-band parametric EQ in a 12-slot rack,
// as the EQ graph makes it: a copy of the rack with the value changed, set on Studio inside a
// left-button gesture, so the rack watch compares, forms the rack detail and merges the change
// into the drag's step. BM_RackCopyAndCompare is the floor: the same copy and change, then one
// equality comparison with the rack.
//
// BM_RackStepsWithLargeState: 200 separate rack steps (a parameter of another slot, one key press
// each) on a rack whose first slot holds an 8 MiB VST3 state, with heap bytes in use counted before
// and after; BM_RackStepsWithCopiedStates makes 10 steps whose racks each own a copy of the state,
// as racks did when a state was a plain byte vector.
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>

namespace {

using tq::EffectKind;
using tq::RackEffect;
using Rack = std::vector<RackEffect>;

// Every parameter of the kind at its default, as a slot the inspector has touched holds them.
RackEffect filled(EffectKind kind) {
    RackEffect effect(kind);
    for (const auto& parameter : kind.parameters())
        effect.values[parameter.id] = parameter.initial;
    return effect;
}

Rack twelveSlots() {
    Rack rack;
    RackEffect eq = filled(EffectKind::parametric);
    eq.values["bands"] = 20;
    rack.push_back(eq);
    const EffectKind others[] = {EffectKind::compressor, EffectKind::eq, EffectKind::delay,
                                 EffectKind::reverb};
    for (int slot = 1; slot < 12; ++slot)
        rack.push_back(filled(others[slot % 4]));
    return rack;
}

std::unique_ptr<tq::Studio> studioWithFile() {
    auto studio = std::make_unique<tq::Studio>();
    studio->timer()->stop();
    tq::Session document;
    document.name = QStringLiteral("bench.wav");
    document.clip = tq::AudioClip::fromSamples({tq::Samples(4800, 0.1f)}, 48000);
    document.original = document.clip;
    studio->setSessions({document});
    studio->choose(0, true);
    return studio;
}

size_t heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_RackDragStep(benchmark::State& state) {
    auto studio = studioWithFile();
    studio->setRack(twelveSlots());
    tq::ParameterUndoContext::beginEvent(tq::InputEventType::leftMouseDown);
    double gain = 0;
    for (auto _ : state) {
        // A drag event of the gesture: recording is open while it is handled.
        tq::ParameterUndoContext::event = tq::Uuid::random();
        tq::ParameterUndoContext::active = true;
        Rack next = studio->rack();
        gain = gain >= 12 ? -12 : gain + 0.01;
        next[0].values["b7g"] = gain;
        studio->setRack(next);
    }
    state.counters["steps"] = double(studio->active().history.size());
    tq::ParameterUndoContext::active = false;
    QCoreApplication::processEvents();
}
BENCHMARK(BM_RackDragStep)->Iterations(10000);

void BM_RackCopyAndCompare(benchmark::State& state) {
    const Rack rack = twelveSlots();
    double gain = 0;
    for (auto _ : state) {
        Rack next = rack;
        gain = gain >= 12 ? -12 : gain + 0.01;
        next[0].values["b7g"] = gain;
        benchmark::DoNotOptimize(next == rack);
    }
}
BENCHMARK(BM_RackCopyAndCompare)->Iterations(10000);

constexpr size_t stateBytes = 8u << 20;

Rack largeStateRack() {
    Rack rack = twelveSlots();
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = tq::VST3Descriptor{"/usr/lib/vst3/Bench.vst3", std::string(32, 'a'), "Bench",
                                  tq::Bytes(stateBytes, 0x5A)};
    rack.insert(rack.begin(), vst);
    return rack;
}

// `steps` key presses a second apart, each changing the delay of slot 3: one step each.
void recordSteps(tq::Studio& studio, int steps, bool copyStates) {
    auto clock = std::chrono::system_clock::now();
    tq::ParameterUndoContext::now = [&clock] { return clock; };
    for (int step = 0; step < steps; ++step) {
        clock += std::chrono::seconds(1);
        tq::ParameterUndoContext::beginEvent(tq::InputEventType::keyDown);
        Rack next = studio.rack();
        next[3].values["mix"] = step;
        // Unshared: what a plain byte vector cost on every copy the steps hold.
        if (copyStates) next[0].vst3->state = tq::Bytes(next[0].vst3->state.bytes());
        studio.setRack(next);
        QCoreApplication::processEvents();
    }
    tq::ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
}

void rackStepsMemory(benchmark::State& state, int steps, bool copyStates) {
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = studioWithFile();
        studio->setRack(largeStateRack());
        const size_t before = heapInUse();
        state.ResumeTiming();
        recordSteps(*studio, steps, copyStates);
        state.PauseTiming();
        const size_t after = heapInUse();
        state.counters["entries"] = double(studio->active().history.size());
        state.counters["addedMiB"] = double(after - before) / double(1 << 20);
        state.counters["addedPerState"] = double(after - before) / double(stateBytes);
        studio.reset();
        state.ResumeTiming();
    }
}

void BM_RackStepsWithLargeState(benchmark::State& state) {
    rackStepsMemory(state, 200, false);
}
BENCHMARK(BM_RackStepsWithLargeState)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RackStepsWithCopiedStates(benchmark::State& state) {
    rackStepsMemory(state, 10, true);
}
BENCHMARK(BM_RackStepsWithCopiedStates)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
