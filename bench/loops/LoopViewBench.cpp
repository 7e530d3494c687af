// The loop builder's editors: a repaint of the boundary editor 1600 points wide for 16 channels of
// 10 minutes against the same for 10 seconds (it draws from the 2048-peak overview, so the length
// must not matter), and one drag step while auditioning (the state's update and the repaint of
// both editors; the live render runs on its own thread) against a 16.7 ms frame. The 16 channels
// share one buffer, as copies of a channel do, so the long source costs one channel's memory.
#include "main/loops/LoopBuilderState.hpp"
#include "main/loops/views/LoopBoundaryEditor.hpp"
#include "main/loops/views/LoopCrossfadeEditor.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace tq {
namespace {

AudioClip source(double seconds, std::size_t channels) {
    const auto frames = std::size_t(seconds * 48000);
    auto samples = std::make_shared<Samples>(frames);
    for (std::size_t i = 0; i < frames; ++i)
        (*samples)[i] = float(0.5 * std::sin(double(i) * 0.0287));
    return AudioClip(std::vector<Channel>(channels, samples), 48000);
}

void repaint(QWidget& editor, QImage& image) {
    QPainter painter(&image);
    editor.render(&painter);
}

void BoundaryEditorRepaint(benchmark::State& run) {
    LoopBuilderState state(source(double(run.range(0)), 16), "bench", std::nullopt);
    LoopBoundaryEditor editor(state);
    editor.resize(1600, 200);
    QImage image(editor.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : run)
        repaint(editor, image);
    run.SetLabel(std::to_string(run.range(0)) + " s, 16 channels");
}
BENCHMARK(BoundaryEditorRepaint)->Arg(10)->Arg(600)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void DragStepWhileAuditioning(benchmark::State& run) {
    LoopBuilderState state(source(30, 2), "bench", std::nullopt);
    state.resolveDevice = [] {};
    state.openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
    state.audition(1);
    while (state.working() || !state.auditioning())
        QCoreApplication::processEvents();
    LoopBoundaryEditor boundaries(state);
    boundaries.resize(1000, 200);
    LoopCrossfadeEditor crossfade(state);
    crossfade.resize(960, 105);
    QImage first(boundaries.size(), QImage::Format_ARGB32_Premultiplied);
    QImage second(crossfade.size(), QImage::Format_ARGB32_Premultiplied);
    int step = 0;
    for (auto _ : run) {
        state.dragEnd(29.0 - 0.001 * (++step % 100));
        repaint(boundaries, first);
        repaint(crossfade, second);
    }
    state.stop();
}
BENCHMARK(DragStepWhileAuditioning)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tq

