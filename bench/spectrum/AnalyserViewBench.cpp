// The spectrum and meter views' paint cost, offscreen: the expanded plot at 1600 × 460 and size
// 32768 beside stroking and filling the same three polylines precomputed; the main window's strip
// (274 × 140, size 4096); the scope, correlation, standard meter, history and compact meters
// together; and one worker publish with the whole main window shown beside the strip canvas's own
// paint. The targets and results are in NOTES.md.
#include "main/app/ApplicationLook.hpp"
#include "main/app/views/RootView.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace tq {
namespace {

// Three spectra of `size` with a noisy slope and a few tones, as playback gives them.
void fill(LiveSpectrumModel& model, int size) {
    model.setSize(size);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-6, 0);
    const size_t bins = size_t(size / 2 + 1);
    std::vector<float> before(bins), after(bins);
    for (size_t k = 0; k < bins; ++k) {
        const float slope = -30 - 40 * float(k) / float(bins);
        before[k] = slope + noise(random);
        after[k] = slope + 6 + noise(random);
    }
    for (size_t k : {bins / 50, bins / 9, bins / 3})
        after[k] = -3;
    model.setShowBefore(true);
    model.setShowPeaks(true);
    model.setBefore(before);
    model.setAfter(after);
    model.setPeaks(after);
}

void ExpandedPlot(benchmark::State& state) {
    LiveSpectrumModel model;
    fill(model, 32768);
    LiveSpectrumCanvas canvas(&model, true);
    QImage image(1600, 460, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.paintPlot(painter, QSizeF(1600, 460));
    }
}
BENCHMARK(ExpandedPlot)->Unit(benchmark::kMicrosecond);

// The floor of ExpandedPlot: the same three curves' strokes and fill, their points computed once.
void ThreePrecomputedPolylines(benchmark::State& state) {
    LiveSpectrumModel model;
    fill(model, 32768);
    const QRectF plot = SpectrumGeometry::plotRect({1600, 460});
    QPainterPath paths[3];
    int index = 0;
    for (const auto* values : {&model.before(), &model.peaks(), &model.after()}) {
        const std::vector<QPointF> points = SpectrumGeometry::curvePoints(*values, model, plot);
        paths[index].moveTo(points.front());
        for (size_t i = 1; i < points.size(); ++i)
            paths[index].lineTo(points[i]);
        ++index;
    }
    QPainterPath area = paths[2];
    area.lineTo(plot.bottomRight());
    area.lineTo(plot.bottomLeft());
    area.closeSubpath();
    QImage image(1600, 460, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(image.rect(), canvasColor());
        painter.setPen(QPen(withOpacity(systemColor(SystemColor::orange), 0.8), 1));
        painter.drawPath(paths[0]);
        painter.setPen(QPen(withOpacity(Qt::white, 0.4), 1));
        painter.drawPath(paths[1]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(accent(), 0.1));
        painter.drawPath(area);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(accent(), 1.5));
        painter.drawPath(paths[2]);
    }
}
BENCHMARK(ThreePrecomputedPolylines)->Unit(benchmark::kMicrosecond);

void Strip(benchmark::State& state) {
    LiveSpectrumModel model;
    fill(model, 4096);
    model.setShowPeaks(false);
    LiveSpectrumCanvas canvas(&model, false);
    QImage image(274, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        canvas.paintPlot(painter, QSizeF(274, 140));
    }
}
BENCHMARK(Strip)->Unit(benchmark::kMicrosecond);

void MeterViews(benchmark::State& state) {
    StereoMeterModel meters;
    std::vector<QPointF> points;
    for (int i = 0; i < 359; ++i)
        points.emplace_back(0.3 * std::sin(i * 0.1), 0.5 * std::cos(i * 0.07));
    std::vector<LevelHistoryPoint> history;
    for (int i = 0; i < 121; ++i)
        history.push_back({i * 0.1, -12 + 6 * std::sin(i * 0.2), -20.0});
    meters.setLevelHistory(history);
    QImage scope(360, 300, QImage::Format_ARGB32_Premultiplied);
    QImage bars(300, 200, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        {
            QPainter painter(&scope);
            StereoScopePlot::paintScope(painter, QSizeF(360, 300), points);
        }
        QPainter painter(&bars);
        CorrelationBar::paintBar(painter, QSizeF(300, 40), 0.4);
        StandardLevelMeter::bar(painter, QRectF(0, 50, 250, 17), -14, -6);
        StandardLevelMeter::bar(painter, QRectF(0, 70, 250, 17), -15, -7);
        OutputHistoryPlot::paintHistory(painter, QSizeF(300, 80), meters);
        CompactOutputMeters::meter(painter, QPointF(0, 180), QStringLiteral("L"), -6);
        CompactOutputMeters::meter(painter, QPointF(0, 190), QStringLiteral("R"), -7);
    }
}
BENCHMARK(MeterViews)->Unit(benchmark::kMicrosecond);

// The main window shown; a publish of three spectra and what it repaints, beside the strip
// canvas's own repaint.
struct ShownWindow {
    Studio studio;
    WorkspaceTools tools{nullptr};
    WorkspacePreferences preferences{nullptr, &tools};
    QMainWindow window;
    RootView* root;
    LiveSpectrumCanvas* strip;
    ShownWindow() {
        studio.timer()->stop();
        // A document, so the right pane and its strip are shown.
        Session session;
        session.name = QStringLiteral("Bench.wav");
        const auto channel = std::make_shared<const Samples>(std::vector<float>(48000, 0.25f));
        session.original = AudioClip({channel, channel}, 48000);
        session.clip = session.original;
        studio.setSessions({session});
        studio.choose(0, true);
        root = new RootView(studio, &preferences, &tools);
        window.setCentralWidget(root);
        window.resize(1420, 910);
        window.show();
        // Painting starts once the platform exposes the window.
        for (int i = 0; i < 400 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        strip = root->liveSpectrumPane()->findChild<LiveSpectrumCanvas*>();
        fill(studio.liveSpectrum(), 4096);
        QCoreApplication::processEvents();
    }
};

void PublishWithMainWindow(benchmark::State& state) {
    ShownWindow shown;
    LiveSpectrumModel& model = shown.studio.liveSpectrum();
    const std::vector<float> a = model.after(), b = model.before();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        model.setBefore(flip ? a : b);
        model.setAfter(flip ? b : a);
        model.raisePeaks(model.after());
        QCoreApplication::processEvents();
    }
}
BENCHMARK(PublishWithMainWindow)->Unit(benchmark::kMicrosecond);

void StripCanvasRepaint(benchmark::State& state) {
    ShownWindow shown;
    for (auto _ : state)
        shown.strip->repaint();
}
BENCHMARK(StripCanvasRepaint)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tq

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tq::installApplicationLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
