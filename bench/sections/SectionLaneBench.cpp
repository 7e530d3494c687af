// The section lane with 1000 sections on a 10-second stereo document, offscreen: one drag step (the
// drag state's change and the row's repaint) against a repaint without a drag, and a viewport
// change. Goals: a drag step at most 0.1 of a 16.7 ms frame of CPU and at most 2× the plain
// repaint; a viewport change at most 0.1 of a frame. `frame_share` is the case's CPU time per
// iteration over 16.7 ms.
#include "main/sections/SectionDragState.hpp"
#include "main/sections/views/SectionLane.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace tq;

// 1000 sections, or TQ_BENCH_SECTIONS of them to see how the cost grows.
int64_t sectionCount() {
    const int64_t wanted = qEnvironmentVariableIntValue("TQ_BENCH_SECTIONS");
    return wanted > 0 ? wanted : 1000;
}

struct Fixture {
    Studio studio;
    std::unique_ptr<SectionLane> lane;

    Fixture() {
        studio.timer()->stop();
        Session document;
        document.name = "Take";
        std::vector<float> samples(480000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.4f * float(std::sin(double(i) * 0.01));
        document.original = document.clip = AudioClip::fromSamples({samples, samples}, 48000);
        SectionTimeline timeline(document.clip, "Take");
        for (int64_t i = 1; i < sectionCount(); ++i)
            timeline.split(i * 480);
        document.sections = timeline;
        studio.setSessions({document});
        studio.choose(0, true);
        studio.setSelectedSection(timeline.sections[timeline.sections.size() / 2].id);
        lane = std::make_unique<SectionLane>(studio, studio.sectionDrag());
        lane->resize(1400, 70);
        lane->show();
        QCoreApplication::processEvents();
    }
    static Fixture& shared() {
        static Fixture fixture;
        return fixture;
    }
};

void report(benchmark::State& state) {
    state.counters["frame_share"] = benchmark::Counter(
        double(state.iterations()) / 0.0167, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RepaintWithoutDrag(benchmark::State& state) {
    Fixture& f = Fixture::shared();
    for (auto _ : state)
        f.lane->row()->repaint();
    report(state);
}
BENCHMARK(RepaintWithoutDrag)->Unit(benchmark::kMicrosecond);

void DragStep(benchmark::State& state) {
    Fixture& f = Fixture::shared();
    SectionDragState& drag = f.studio.sectionDrag();
    drag.setDragged(f.studio.active().sections->sections[f.studio.active().sections->sections.size() / 2].id);
    int step = 0;
    for (auto _ : state) {
        drag.setDragDelta(double(++step % 200));
        f.lane->row()->repaint();
    }
    drag.setDragged(std::nullopt);
    drag.setDragDelta(0);
    report(state);
}
BENCHMARK(DragStep)->Unit(benchmark::kMicrosecond);

void ViewportChange(benchmark::State& state) {
    Fixture& f = Fixture::shared();
    int step = 0;
    for (auto _ : state) {
        const double lower = double(++step % 100) / 400;
        f.studio.setViewport(TimeRange{lower, lower + 0.5});
        f.lane->row()->repaint();
    }
    f.studio.setViewport(TimeRange{0, 1});
    report(state);
}
BENCHMARK(ViewportChange)->Unit(benchmark::kMicrosecond);

} // namespace

