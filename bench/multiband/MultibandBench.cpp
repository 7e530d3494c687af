// One repaint of the multiband graph at FFT size 32768 with peak hold on, plot width 1238 (a
// 1280-point graph), offscreen into an image; and one crossover drag step (graph coordinates to a
// frequency, then the binding's write) beside the binding's write alone. Targets: the repaint
// under a tenth of a 16.7 ms frame; the drag step within twice the write.
#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/multiband/views/MultibandGraph.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

using namespace tq;

namespace {

struct Scene {
    Scene() {
        studio.timer()->stop();
        Session session;
        session.name = "bench";
        session.original = AudioClip::fromSamples({Samples(4800, 0.1f), Samples(4800, 0.1f)}, 48000);
        session.clip = session.original;
        studio.setSessions({session});
        studio.choose(0, true);
        studio.setRack({effect});
        LiveSpectrumModel& model = studio.liveSpectrum();
        model.setSize(32768);
        model.setShowPeaks(true);
        std::vector<float> levels(32768 / 2 + 1);
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = float(-30 - 20 * std::sin(double(i) * 0.01));
        model.setBefore(levels);
        model.setAfter(levels);
        model.setPeaks(levels);
        graph.resize(1280, 175);
    }
    Studio studio;
    RackEffect effect{EffectKind::multiband};
    MultibandFreezeState frozen;
    MultibandPlotState plot;
    MultibandGraph graph{studio, effect.id, &studio.liveSpectrum(), &frozen, &plot};
};

void GraphRepaint(benchmark::State& state) {
    Scene scene;
    QImage image(scene.graph.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        scene.graph.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The picture measured, for a person to compare before and after a change.
    if (const char* path = std::getenv("TQ_REVIEW_PNG")) image.save(QString::fromLocal8Bit(path));
}
BENCHMARK(GraphRepaint)->Unit(benchmark::kMillisecond);

void BindingWrite(benchmark::State& state) {
    Scene scene;
    const DoubleBinding binding =
        rackParameterBinding(scene.studio, scene.effect.id, "cross2", {600, 4000}, 2000);
    double value = 1000;
    for (auto _ : state) {
        value = value > 3000 ? 1000 : value + 1;
        binding.set(value);
    }
}
BENCHMARK(BindingWrite)->Unit(benchmark::kMicrosecond);

void CrossoverDragStep(benchmark::State& state) {
    Scene scene;
    double x = 600;
    for (auto _ : state) {
        x = x > 900 ? 600 : x + 1;
        scene.graph.dragCrossover(2, x);
    }
}
BENCHMARK(CrossoverDragStep)->Unit(benchmark::kMicrosecond);

} // namespace
