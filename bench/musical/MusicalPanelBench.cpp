// The "Tempo, pitch & timing" panel's refresh on one Studio publish while a selection is dragged
// (the selection changes, the panel updates the scope in place), offscreen. Goal: at most 0.02 of a
// 16.7 ms frame; `widgets_made` counts widgets made or destroyed over the run (goal 0).
#include "main/musical/MusicTools.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace tq;

void SelectionDragPublish(benchmark::State& state) {
    Studio studio;
    studio.timer()->stop();
    Session document;
    document.name = "Take";
    std::vector<float> samples(96000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * float(std::sin(double(i) * 0.01));
    document.original = document.clip = AudioClip::fromSamples({samples, samples}, 48000);
    studio.setSessions({document});
    studio.choose(0, true);
    MusicalToolsPanel panel(studio, studio.musicTools());
    panel.resize(610, 740);
    panel.show();
    QCoreApplication::processEvents();
    const auto before = panel.findChildren<QWidget*>().size();
    int step = 0;
    for (auto _ : state) {
        const double end = 0.1 + double(++step % 100) / 100;
        studio.setSelection(TimeRange{0.05, end});
    }
    state.counters["widgets_made"] = double(panel.findChildren<QWidget*>().size()) - double(before);
    state.counters["frame_share"] = benchmark::Counter(
        double(state.iterations()) / 0.0167, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(SelectionDragPublish)->Unit(benchmark::kMicrosecond);

} // namespace

