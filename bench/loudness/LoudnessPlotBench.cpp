// The loudness change plot: one repaint with 480 points per curve and a moving cursor, against
// drawing the same polylines alone; and a play-head tick with the whole console shown (it must cost
// no more than the plot's repaint, since nothing else in the console repaints for it).
#include "main/audio/dsp/AudioReport.hpp"
#include "main/loudness/views/LoudnessChangePlot.hpp"
#include "main/loudness/views/LoudnessConsole.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace tq;

// A studio with a 60 s stereo document and a current report of 480 plot points.
std::unique_ptr<Studio> studioWithReport() {
    auto studio = std::make_unique<Studio>();
    studio->timer()->stop();
    Session session;
    session.name = "bench.wav";
    session.original = AudioClip::fromSamples({Samples(48000 * 60), Samples(48000 * 60)}, 48000);
    session.clip = session.original;
    studio->setSessions({session});
    studio->choose(0, true);
    AudioReport report;
    report.peak = -3;
    report.rms = -20;
    report.integrated = -20;
    report.truePeak = -2.8;
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 480; ++i)
        points.emplace_back(i / 479.0, -22 + 6 * std::sin(i * 0.07));
    report.momentary.assign(600, -20);
    report.momentaryPlot = points;
    studio->setRemoveDC(false);
    studio->setReport(report);
    studio->markReportContext();
    return studio;
}

void BM_PlotRepaint(benchmark::State& state) {
    auto studio = studioWithReport();
    LoudnessChangePlot plot(*studio, studio->playbackPosition(), [] { return true; });
    plot.resize(460, 190);
    QImage image(460, 190, QImage::Format_ARGB32_Premultiplied);
    double time = 0;
    for (auto _ : state) {
        time = std::fmod(time + 1.0 / 30, 60);
        studio->setPlayhead(time);
        plot.render(&image);
    }
}
BENCHMARK(BM_PlotRepaint)->Unit(benchmark::kMicrosecond);

void BM_PolylinesAlone(benchmark::State& state) {
    QPolygonF line, raised;
    for (int i = 0; i < 480; ++i) {
        const double y = -22 + 6 * std::sin(i * 0.07);
        line << QPointF(448.0 * i / 479, LoudnessChangePlot::levelY(y, 160));
        raised << QPointF(448.0 * i / 479, LoudnessChangePlot::levelY(y + 3, 160));
    }
    QImage image(460, 190, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(112, 194, 176), 1.6));
        painter.drawPolyline(line);
        QPen dashed(QColor(255, 214, 10), 1.6);
        dashed.setDashPattern({4, 2});
        painter.setPen(dashed);
        painter.drawPolyline(raised);
    }
}
BENCHMARK(BM_PolylinesAlone)->Unit(benchmark::kMicrosecond);

void BM_TickWithConsole(benchmark::State& state) {
    auto studio = studioWithReport();
    LoudnessConsole console(*studio);
    console.resize(1500, 360);
    console.show();
    QApplication::processEvents();
    double time = 0;
    for (auto _ : state) {
        time = std::fmod(time + 1.0 / 30, 60);
        studio->setPlayhead(time);
        // The repaint the tick asks for happens here, as the event loop would do it.
        QApplication::processEvents();
    }
}
BENCHMARK(BM_TickWithConsole)->Unit(benchmark::kMicrosecond);

} // namespace
