// A document whose name is very long (a project's stored "name" is whatever its file says): the
// root view of the main window on the offscreen platform, from the tab's arrival (the session set
// and chosen) to a whole render, for names of 1 KiB to 4 MiB of text. The cost should grow no faster
// than the name; the views show a bounded part of it.
#include "main/app/views/RootView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void LongNameArrival(benchmark::State& state) {
    const QString name = QString(qsizetype(state.range(0)), QLatin1Char('n')) + QStringLiteral(".wav");
    const auto channel = std::make_shared<const tq::Samples>(48000, 0.25f);
    for (auto _ : state) {
        state.PauseTiming();
        auto studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        tq::WorkspaceTools tools{nullptr};
        tq::WorkspacePreferences preferences{nullptr, &tools};
        auto root = std::make_unique<tq::RootView>(*studio, &preferences, &tools);
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(1420, 910);
        root->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QImage image(root->size(), QImage::Format_ARGB32_Premultiplied);
        tq::Session session;
        session.name = name;
        session.original = tq::AudioClip({channel, channel}, 48000);
        session.clip = session.original;
        state.ResumeTiming();

        studio->setSessions({session});
        studio->choose(0, true);
        QCoreApplication::processEvents();
        QPainter painter(&image);
        root->render(&painter);
        benchmark::DoNotOptimize(image.bits());

        state.PauseTiming();
        painter.end();
        root.reset();
        studio.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(LongNameArrival)
    ->RangeMultiplier(8)
    ->Range(1 << 10, 1 << 22)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Complexity();

} // namespace
