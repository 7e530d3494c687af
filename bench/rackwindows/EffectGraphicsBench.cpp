// The effect graphics' costs: one threshold drag step on the transfer plot (the write through the
// binding, the rack views' check, the repaint of the 513-point curve) against the rack assignment
// alone; one repaint of a full level history; one repaint of the busiest character plot (de-hum
// with ten notches). See NOTES.md for the targets and the results.
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/views/CharacterEffectControls.hpp"
#include "main/rackwindows/views/DynamicsControls.hpp"
#include "main/studio/Studio.hpp"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace tq;

namespace {

std::unique_ptr<Studio> compressorStudio() {
    auto studio = std::make_unique<Studio>();
    studio->timer()->stop();
    Session session;
    session.name = "bench.wav";
    session.original = AudioClip::fromSamples({Samples(48000, 0.1f), Samples(48000, 0.1f)}, 48000);
    session.clip = session.original;
    studio->setSessions({session});
    studio->choose(0, true);
    studio->setRack({RackEffect(EffectKind::compressor, {{"knee", 12}})});
    return studio;
}

void thresholdDragStep(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = compressorStudio();
    const Uuid id = studio->rack()[0].id;
    DynamicsControls panel(*studio, id, true);
    panel.resize(780, panel.sizeHint().height());
    panel.ensurePolished();
    DynamicsTransfer* plot = panel.transfer();
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
    const DynamicsTransferGeometry g = plot->geometry();
    double level = -40;
    for (auto _ : state) {
        level = level > -5 ? -40 : level + 0.25;
        plot->dragTo(QPointF(g.x(level), 100));
        studio->rackViewUpdates().refresh();
        plot->render(&image);
    }
}
BENCHMARK(thresholdDragStep);

void setRackAloneCompressor(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = compressorStudio();
    std::vector<RackEffect> rack = studio->rack();
    double level = -40;
    for (auto _ : state) {
        level = level > -5 ? -40 : level + 0.25;
        rack[0].values["threshold"] = level;
        studio->setRack(rack);
    }
}
BENCHMARK(setRackAloneCompressor);

void levelHistoryRepaint(benchmark::State& state) {
    const std::unique_ptr<Studio> studio = compressorStudio();
    DynamicsDisplayState display;
    for (int k = 0; k < 120; ++k)
        display.append({-20 + 10 * std::sin(k * 0.3), -24 + 8 * std::sin(k * 0.3), 4 + 3 * std::cos(k * 0.2)});
    DynamicsActivity activity(*studio, studio->rack()[0].id, display);
    activity.resize(780, 190);
    activity.ensurePolished();
    QWidget* plot = activity.plot();
    QImage image(plot->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) plot->render(&image);
}
BENCHMARK(levelHistoryRepaint);

void busiestCharacterPlotRepaint(benchmark::State& state) {
    CharacterPlot plot(RackEffect(EffectKind::dehum, {{"harmonics", 10}}), 48000);
    plot.resize(780, 320);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) plot.render(&image);
}
BENCHMARK(busiestCharacterPlotRepaint);

} // namespace
