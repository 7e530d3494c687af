// The parametric EQ graph at 600 × 180 with 20 bands at 48 dB/oct over an FFT of 32768: the
// repaint after a spectrum tick, the repaint of the unchanged graph, and one point drag step from
// the mouse event to the repainted graph with the rack written. See NOTES.md for the targets.
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQPointMouseView.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace tq;

namespace {

std::vector<float> spectrum(double shift) {
    std::vector<float> bins(32768 / 2 + 1);
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] = float(-40 - 20 * std::sin(k * 0.001 + shift) - 10 * std::log10(1 + k));
    return bins;
}

struct Bench {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::unique_ptr<ParametricGraph> graph;
    QImage target{600, 180, QImage::Format_ARGB32_Premultiplied};
    Uuid id;

    Bench() {
        studio->timer()->stop();
        Session session;
        session.name = "bench.wav";
        session.original = AudioClip::fromSamples({Samples(48000, 0.1f), Samples(48000, 0.1f)}, 48000);
        session.clip = session.original;
        studio->setSessions({session});
        studio->choose(0, true);
        RackEffect eq(EffectKind::parametric);
        eq.values["bands"] = 20;
        for (int i = 0; i < 20; ++i) {
            eq.values[EQGeometry::bandKey(i, 't')] = i % 2 ? 10 : 9;
            eq.values[EQGeometry::bandKey(i, 'q')] = 0.9;
        }
        id = eq.id;
        studio->setRack({eq});
        LiveSpectrumModel& model = studio->liveSpectrum();
        model.setSize(32768);
        model.setRate(48000);
        model.setShowBefore(true);
        model.setBefore(spectrum(0.5));
        model.setAfter(spectrum(0));
        graph = std::make_unique<ParametricGraph>(*studio, id, studio->rackViewUpdates());
        graph->resize(600, 180);
        graph->ensurePolished();
        paint();
    }
    // What the window does on a repaint: the graph and its layers into the backing store.
    void paint() {
        QPainter painter(&target);
        graph->render(&painter);
    }
};

void repaintUnchanged(benchmark::State& state) {
    Bench bench;
    for (auto _ : state)
        bench.paint();
}
BENCHMARK(repaintUnchanged)->Unit(benchmark::kMicrosecond);

void spectrumTick(benchmark::State& state) {
    Bench bench;
    const std::vector<float> a = spectrum(0), b = spectrum(1);
    bool flip = false;
    const int renders = bench.graph->responseRenders();
    for (auto _ : state) {
        bench.studio->liveSpectrum().setAfter((flip = !flip) ? b : a);
        bench.paint();
    }
    if (bench.graph->responseRenders() != renders) state.SkipWithError("a spectrum tick drew the response");
}
BENCHMARK(spectrumTick)->Unit(benchmark::kMicrosecond);

void dragStep(benchmark::State& state) {
    Bench bench;
    EQPointMouseView* view = bench.graph->pointView();
    const QPointF start = EQGeometry::eqPointPosition(bench.studio->rack().front(), 4, view->plotRect());
    QMouseEvent press(QEvent::MouseButtonPress, start, start, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    double dx = 0;
    for (auto _ : state) {
        dx = dx > 50 ? 0 : dx + 3;
        const QPointF at = start + QPointF(dx, 0);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        bench.studio->rackViewUpdates().refresh();
        bench.paint();
    }
}
BENCHMARK(dragStep)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// What a drag step costs the Studio alone: the same rack written, no view.
void setRackAlone(benchmark::State& state) {
    Bench bench;
    std::vector<RackEffect> rack = bench.studio->rack();
    double f = 1000;
    for (auto _ : state) {
        f = f > 2000 ? 1000 : f + 10;
        rack[0].values["b4f"] = f;
        bench.studio->setRack(rack);
        bench.studio->rackViewUpdates().refresh();
    }
}
BENCHMARK(setRackAlone)->Unit(benchmark::kMicrosecond);

} // namespace
