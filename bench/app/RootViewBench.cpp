// The main window's root view over a ten-second stereo document on the offscreen platform: a whole
// render (what the preview renderer and a full repaint cost), and one play-head tick: the time
// published, then the repaint of what it dirtied (ruler, readout, canvas overlay).
#include "main/app/views/RootView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Scene {
    std::unique_ptr<tq::Studio> studio = std::make_unique<tq::Studio>();
    tq::WorkspaceTools tools{nullptr};
    tq::WorkspacePreferences preferences{nullptr, &tools};
    std::unique_ptr<tq::RootView> root;

    Scene() {
        studio->timer()->stop();
        std::vector<float> samples(480000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.5f * float(std::sin(double(i) * 0.01));
        const auto channel = std::make_shared<const tq::Samples>(std::move(samples));
        tq::Session session;
        session.name = "Bench.wav";
        session.original = tq::AudioClip({channel, channel}, 48000);
        session.clip = session.original;
        studio->setSessions({session});
        studio->choose(0, true);
        root = std::make_unique<tq::RootView>(*studio, &preferences, &tools);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(1420, 910);
        root->show();
        for (int i = 0; i < 40; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

void WholeRootViewRender(benchmark::State& state) {
    Scene scene;
    QImage image(scene.root->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene.root->render(&painter);
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(WholeRootViewRender)->Unit(benchmark::kMillisecond);

void PlayHeadTickRepaint(benchmark::State& state) {
    Scene scene;
    double time = 0;
    for (auto _ : state) {
        time = time < 9 ? time + 1 / 30.0 : 0;
        scene.studio->setPlayhead(time);
        // The event loop paints the regions the tick dirtied, as it would after a real tick.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(PlayHeadTickRepaint)->Unit(benchmark::kMillisecond);

} // namespace
