// What a keystroke costs with 100 open documents: filtering the catalogue alone, the palette's
// rebuild with its visible rows drawn, and the command workspace's rebuild (filter, groups, cards
// and their layout). And what one analysis update costs to draw: the spectrum workspace against
// its five views drawn on their own.
#include "main/commands/QuickActionModel.hpp"
#include "main/commands/views/CommandWorkspace.hpp"
#include "main/commands/views/QuickActionsView.hpp"
#include "main/commands/views/AnalyserWorkspace.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<tq::Studio> studioWithDocuments(int count) {
    auto studio = std::make_unique<tq::Studio>();
    studio->timer()->stop();
    std::vector<tq::Session> sessions;
    const tq::AudioClip audio = tq::AudioClip::fromSamples({std::vector<float>(480, 0.1f)}, 48000);
    for (int i = 0; i < count; ++i) {
        tq::Session session;
        session.name = QStringLiteral("take %1.wav").arg(i + 1);
        session.original = audio;
        session.clip = audio;
        sessions.push_back(session);
    }
    studio->setSessions(sessions);
    studio->setCurrent(0);
    return studio;
}

const QString queries[2] = {QStringLiteral("ta"), QStringLiteral("tak")};

void filterAlone(benchmark::State& state) {
    auto studio = studioWithDocuments(100);
    tq::QuickActionModel& model = studio->quickActions();
    int i = 0;
    for (auto _ : state) {
        model.setQuery(queries[i++ & 1]);
        benchmark::DoNotOptimize(model.filter(studio->quickActionCatalog()));
    }
}
BENCHMARK(filterAlone)->Unit(benchmark::kMicrosecond);

void paletteKeystroke(benchmark::State& state) {
    auto studio = studioWithDocuments(100);
    QWidget host;
    host.resize(900, 700);
    tq::QuickActionsView palette(*studio, &host);
    palette.resize(tq::QuickActionsView::sheetWidth, tq::QuickActionsView::sheetHeight);
    palette.layout()->activate();
    QImage rows(palette.list()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        studio->quickActions().setQuery(queries[i++ & 1]);
        palette.rebuild();
        // The rows in view, drawn.
        palette.list()->viewport()->render(&rows);
    }
}
BENCHMARK(paletteKeystroke)->Unit(benchmark::kMicrosecond);

// The same without drawing: what the rebuild itself costs.
void paletteRebuildOnly(benchmark::State& state) {
    auto studio = studioWithDocuments(100);
    QWidget host;
    host.resize(900, 700);
    tq::QuickActionsView palette(*studio, &host);
    palette.resize(tq::QuickActionsView::sheetWidth, tq::QuickActionsView::sheetHeight);
    palette.layout()->activate();
    int i = 0;
    for (auto _ : state) {
        studio->quickActions().setQuery(queries[i++ & 1]);
        palette.rebuild();
    }
}
BENCHMARK(paletteRebuildOnly)->Unit(benchmark::kMicrosecond);

void workspaceKeystroke(benchmark::State& state) {
    auto studio = studioWithDocuments(100);
    tq::CommandWorkspaceState workspaceState;
    tq::CommandWorkspace workspace(*studio, studio->quickActions(), &workspaceState);
    workspace.resize(1400, 400);
    int i = 0;
    for (auto _ : state) {
        studio->quickActions().setQuery(queries[i++ & 1]);
        workspace.rebuild();
        workspace.layout()->activate();
        for (tq::CommandGroupPanel* card : workspace.cards())
            card->layout()->activate();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
BENCHMARK(workspaceKeystroke)->Unit(benchmark::kMicrosecond);

// One analysis update: new spectra and a new meter frame, then what the update dirties drawn
// (the event loop paints the dirty regions of the shown windows).
void publish(tq::LiveSpectrumModel& model, int step) {
    std::vector<float> after(std::size_t(model.size() / 2 + 1));
    for (std::size_t k = 0; k < after.size(); ++k)
        after[k] = float(-50 + 20 * std::sin(0.01 * double(k) + step * 0.3));
    model.setAfter(after);
    model.setBefore(after);
    model.raisePeaks(after);
    tq::StereoMeterFrame frame = model.meters().frame();
    frame.points.assign(256, QPointF(0.3 * std::sin(step), 0.2));
    frame.correlation = std::sin(step * 0.1);
    model.meters().setFrame(frame);
}

void spectrumWorkspaceUpdate(benchmark::State& state) {
    auto studio = studioWithDocuments(1);
    tq::LiveSpectrumModel& model = studio->liveSpectrum();
    tq::SpectrumWorkspace page(*studio, model, 320);
    page.resize(1500, 320);
    page.show();
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        publish(model, ++step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(spectrumWorkspaceUpdate)->Unit(benchmark::kMicrosecond);

// The same five views at the page's sizes, each in a window of its own.
void spectrumViewsAlone(benchmark::State& state) {
    auto studio = studioWithDocuments(1);
    tq::LiveSpectrumModel& model = studio->liveSpectrum();
    tq::LiveSpectrumView spectrum(&model, false, true, tq::SpectrumWorkspace::plotHeight(320));
    tq::StandardLevelMeter meter(&model.meters());
    tq::OutputHistoryPlot history(&model.meters());
    tq::StereoScopePlot scope(&model.meters());
    tq::CorrelationPlot correlation(&model.meters());
    spectrum.resize(734, 310);
    meter.resize(270, 80);
    history.resize(270, tq::SpectrumWorkspace::historyHeight(320));
    scope.resize(470, tq::SpectrumWorkspace::scopeHeight(320));
    correlation.resize(470, 70);
    std::vector<QWidget*> views{&spectrum, &meter, &history, &scope, &correlation};
    for (QWidget* view : views)
        view->show();
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        publish(model, ++step);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(spectrumViewsAlone)->Unit(benchmark::kMicrosecond);

} // namespace
