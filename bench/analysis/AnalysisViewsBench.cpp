// The analysis views offscreen, each beside what it must stay close to:
// - SpectrumPlot of a 16-channel report at 940 × 230 against stroking the same 16 polylines,
//   computed beforehand, on the same canvas (goal: at most 1.5 times);
// - a status change while a job runs, with the expanded and the compact view open, against
//   building the expanded view with that report (goal: at most 0.05 times).
#include "main/analysis/views/AnalysisPlots.hpp"
#include "main/analysis/views/DetailedAnalysisView.hpp"
#include "main/analysis/views/PlotGeometry.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace tq;

DetailedAnalysis report16() {
    DetailedAnalysis report;
    report.name = "sixteen.wav";
    report.rate = 48000;
    report.frames = 480000;
    report.binHz = 48000.0 / DetailedAnalysis::fftSize;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> level(-110, -10);
    for (int c = 0; c < 16; ++c) {
        std::vector<double> spectrum(DetailedAnalysis::spectrumBins);
        for (double& v : spectrum)
            v = level(random);
        report.spectrum.push_back(std::move(spectrum));
        report.channels.emplace_back();
        report.character.emplace_back();
        report.dominant.push_back(440);
        report.centroid.push_back(1200);
        report.histogram.emplace_back();
        report.histogram.back()[20] = 40;
    }
    return report;
}

void SpectrumPlotPaint(benchmark::State& state) {
    const DetailedAnalysis report = report16();
    SpectrumPlot plot(report);
    plot.resize(940, 230);
    QImage image(940, 230, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(SpectrumPlotPaint)->Unit(benchmark::kMicrosecond);

void PrecomputedPolylines(benchmark::State& state) {
    const DetailedAnalysis report = report16();
    std::vector<QPainterPath> curves;
    for (const auto& levels : report.spectrum) {
        QPainterPath curve;
        bool started = false;
        for (int k = 1; k <= 2048; ++k) {
            const double f = k * report.binHz;
            if (f < 20) continue;
            const QPointF p(PlotGeometry::frequencyX(f, report.rate, 940),
                            PlotGeometry::levelY(levels[size_t(k)], 230));
            started ? curve.lineTo(p) : curve.moveTo(p);
            started = true;
        }
        curves.push_back(curve);
    }
    QImage image(940, 230, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), canvasColor());
        painter.setRenderHint(QPainter::Antialiasing);
        for (size_t c = 0; c < curves.size(); ++c)
            painter.strokePath(curves[c], QPen(channelColour(c), 1.2));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(PrecomputedPolylines)->Unit(benchmark::kMicrosecond);

struct OpenStudio {
    OpenStudio() {
        studio.timer()->stop();
        Session document;
        document.name = "sixteen.wav";
        document.original = AudioClip::fromSamples(std::vector<Samples>(16, Samples(4800, 0.1f)), 48000);
        document.clip = document.original;
        studio.setSessions({document});
        studio.choose(0, true);
        studio.setDetailedReport(report16());
    }
    Studio studio;
};

void ExpandedViewBuild(benchmark::State& state) {
    OpenStudio open;
    for (auto _ : state) {
        DetailedAnalysisView view(open.studio);
        view.resize(960, 820);
        benchmark::DoNotOptimize(view.cards());
    }
}
BENCHMARK(ExpandedViewBuild)->Unit(benchmark::kMicrosecond);

void StatusChangeWhileBusy(benchmark::State& state) {
    OpenStudio open;
    DetailedAnalysisView expanded(open.studio);
    expanded.resize(960, 820);
    DetailedAnalysisView compact(open.studio);
    setCompactTool(&compact, true);
    compact.ensureLayout();
    compact.resize(1080, 460);
    open.studio.setBusy(true);
    int tick = 0;
    for (auto _ : state) {
        open.studio.setStatus(
            QStringLiteral("Measuring channel statistics and frequency spectrum… %1").arg(++tick));
        benchmark::DoNotOptimize(compact.statusLabel());
    }
    open.studio.setBusy(false);
}
BENCHMARK(StatusChangeWhileBusy)->Unit(benchmark::kMicrosecond);

} // namespace

