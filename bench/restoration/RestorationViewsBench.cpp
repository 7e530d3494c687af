// The restoration views: the before/after graph at 1000 × 100 over ten minutes of stereo beside the
// same reads and tq_repair_sample calls in a bare loop, and its 50 ms slice while playing; a
// slider step of the panel beside RepairPreview::update plus one graph repaint; the live plots with
// two 359-point meter frames; and the laboratory's report of one hour of momentary values.
#include "live/TonquillLive.h"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/restoration/FinishPresetLibrary.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/LaboratoryView.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/restoration/views/RepairPlots.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using namespace tq;

AudioClip stereo(double seconds) {
    const std::size_t frames = std::size_t(48000 * seconds);
    std::vector<Samples> channels(2, Samples(frames));
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            channels[c][i] = float(0.4 * std::sin(0.013 * double(i) + double(c)) + ((i % 7919) == 0 ? 0.9 : 0));
    return AudioClip::fromSamples(std::move(channels), 48000);
}

void turn(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A studio with ten minutes of stereo and a panel whose preview is prepared.
struct PanelSetup {
    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::unique_ptr<FinishPresetLibrary> library;
    std::unique_ptr<RepairMasterPanel> panel;

    PanelSetup() {
        studio->timer()->stop();
        Session session;
        session.name = "bench.wav";
        session.original = stereo(600);
        session.clip = session.original;
        studio->setSessions({session});
        studio->choose(0, true);
        library = std::make_unique<FinishPresetLibrary>(QDir::tempPath().toStdString() + "/tq-bench-presets.json");
        panel = std::make_unique<RepairMasterPanel>(*studio, studio->repairSettings(), new RepairPreview, *library);
        panel->resize(960, 940);
        panel->show();
        for (int i = 0; i < 6000 && (!panel->preview().ready() || studio->busy()); ++i)
            turn(5);
    }
};

PanelSetup& setup() {
    static PanelSetup instance;
    return instance;
}

void BM_GraphRepaint(benchmark::State& state) {
    PanelSetup& s = setup();
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        s.panel->graph()->paintWaveform(painter, 1000, 100);
    }
    state.counters["reads"] = double(s.panel->graph()->lastAfterReads());
}
BENCHMARK(BM_GraphRepaint)->Unit(benchmark::kMicrosecond);

// The same frames read and the same library calls, with no drawing.
void BM_GraphReadsAlone(benchmark::State& state) {
    PanelSetup& s = setup();
    const RepairAudio& audio = *s.panel->preview().audio();
    const double* words = s.panel->preview().values().data();
    const GraphFrames frames = repairGraphFrames({0, 600}, 48000, audio.input().frames());
    for (auto _ : state) {
        double sum = 0;
        for (int lane = 0; lane < 2; ++lane) {
            const float* samples = audio.input().channels[std::size_t(lane)]->data();
            for (int j = 0; j < 1000; ++j) {
                const ColumnReads r = repairColumnReads(frames, 1000, j);
                double high = -1, low = 1;
                for (long long i = r.lo; i < r.end; i += r.step) {
                    high = std::max(high, double(samples[i]));
                    low = std::min(low, double(samples[i]));
                }
                double ahigh = -1, alow = 1;
                for (long long i = r.lo; i < r.end; i += r.step) {
                    const double v = tq_repair_sample(audio.handle(), lane, int(i), words);
                    ahigh = std::max(ahigh, v);
                    alow = std::min(alow, v);
                }
                sum += high - low + ahigh - alow;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_GraphReadsAlone)->Unit(benchmark::kMicrosecond);

// While playing the graph shows a 50 ms slice that follows the play head.
void BM_GraphRepaintPlaying(benchmark::State& state) {
    PanelSetup& s = setup();
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    s.studio->setPlaying(true);
    // Only the graph's own work: the play head moves without telling the rest of the studio.
    QSignalBlocker quiet(&s.studio->playbackPosition());
    double time = 0;
    for (auto _ : state) {
        time = std::fmod(time + 1.0 / 60, 600);
        s.studio->setPlayhead(time);
        QPainter painter(&image);
        s.panel->graph()->paintWaveform(painter, 1000, 100);
    }
    s.studio->setPlaying(false);
}
BENCHMARK(BM_GraphRepaintPlaying)->Unit(benchmark::kMicrosecond);

// A slider step: the settings change, the panel's one slot, the preview's update and the graph's
// repaint.
void BM_SliderStep(benchmark::State& state) {
    PanelSetup& s = setup();
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    double value = 10;
    for (auto _ : state) {
        value = value >= 90 ? 10 : value + 0.5;
        s.studio->repairSettings().setSensitivity(value);
        QPainter painter(&image);
        s.panel->graph()->paintWaveform(painter, 1000, 100);
    }
}
BENCHMARK(BM_SliderStep)->Unit(benchmark::kMicrosecond);

// The reference: RepairPreview::update plus one graph repaint, without the panel's part.
void BM_UpdateAndRepaint(benchmark::State& state) {
    PanelSetup& s = setup();
    QImage image(1000, 100, QImage::Format_ARGB32_Premultiplied);
    double value = 10;
    QSignalBlocker block(&s.studio->repairSettings());
    for (auto _ : state) {
        value = value >= 90 ? 10 : value + 0.5;
        s.studio->repairSettings().setSensitivity(value);
        s.panel->preview().update(*s.studio, s.studio->repairSettings());
        QPainter painter(&image);
        s.panel->graph()->paintWaveform(painter, 1000, 100);
    }
}
BENCHMARK(BM_UpdateAndRepaint)->Unit(benchmark::kMicrosecond);

void BM_LivePlots(benchmark::State& state) {
    PanelSetup& s = setup();
    LiveSpectrumModel& model = s.studio->repairSpectrum();
    RepairLivePlots plots(model, 2);
    plots.resize(960, 290);
    // Two 359-point frames, one per meter, through the meters' own input path.
    std::vector<float> block(4 * 359);
    for (int i = 0; i < 359; ++i) {
        block[4 * i] = float(0.5 * std::sin(i * 0.1));
        block[4 * i + 1] = float(0.4 * std::sin(i * 0.1 + 0.3));
        block[4 * i + 2] = block[4 * i];
        block[4 * i + 3] = block[4 * i + 1];
    }
    model.inputMeters().consume(block.data(), block.size(), 359, 0);
    model.meters().consume(block.data(), block.size(), 359, 2);
    QImage image(plots.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        plots.render(&image);
    state.counters["points"] = double(model.inputMeters().frame().points.size() + model.meters().frame().points.size());
}
BENCHMARK(BM_LivePlots)->Unit(benchmark::kMicrosecond);

// The width plot alone: what a new meter frame repaints besides the spectrum.
void BM_WidthPlot(benchmark::State& state) {
    PanelSetup& s = setup();
    LiveSpectrumModel& model = s.studio->repairSpectrum();
    RepairWidthPlot plot(model.inputMeters(), model.meters());
    plot.resize(250, 240);
    QImage image(plot.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        plot.render(&image);
}
BENCHMARK(BM_WidthPlot)->Unit(benchmark::kMicrosecond);

void BM_HourReport(benchmark::State& state) {
    PanelSetup& s = setup();
    AudioReport report;
    report.peak = -1;
    report.rms = -18;
    report.integrated = -16;
    report.dc = {0.001, -0.0005};
    report.correlation = 0.9;
    for (int i = 0; i < 36000; ++i)
        report.momentary.push_back(-20 + 8 * std::sin(i * 0.01));
    s.studio->setReport(report);
    LaboratoryView view(*s.studio);
    std::unique_ptr<QWidget> block(view.reportView(report));
    block->resize(700, 330);
    QImage part(block->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        block->render(&part);
}
BENCHMARK(BM_HourReport)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    setup().panel.reset();
    benchmark::Shutdown();
    return 0;
}
