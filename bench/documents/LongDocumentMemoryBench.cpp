// The resident memory of a long edited document and what holds it: a 10-minute stereo 44.1 kHz
// float WAV opened through Studio::load, its peak pyramids built as the waveform asks, then
// whole-file edits (a fade in, a loudness normalisation, an inverted polarity, a rack Apply of a
// compressor) and a loudness measurement; with TQ_BENCH_PLAY=1 (or JACK_DEFAULT_SERVER set) also
// live playback on the sound server, an undo and a redo, A/B compare and a live rack playing.
// After each step, on standard error, in MiB: the peak resident size during the step, the
// resident size split into anonymous, file-backed and shared memory, `audio` (the distinct sample
// buffers the documents hold: as opened, edited, undo and redo steps), `rest` (resident less
// `audio` and the program before any document) and malloc's mapped, used and free bytes.
// `window:1` shows the main window offscreen beside it. Run with private XDG_CONFIG_HOME and
// XDG_DATA_HOME.
#include "bench/support/StudioBenchSteps.hpp"
#include "main/app/AppDelegate.hpp"
#include "main/app/views/RootView.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <QMainWindow>
#include <QThreadPool>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <set>
#include <string>

namespace {

using namespace tq;

using benchsteps::statusMiB;
using benchsteps::turn;

void waitIdle(Studio& studio) {
    benchsteps::waitIdle(studio);
    turn();
}

// Until the peak pyramids of `clip` are built (by this request, or by the waveform's own).
void buildPeaks(const AudioClip& clip) {
    while (!WaveIndexStore::shared().request(clip.channels))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// The distinct sample buffers of every document, in MiB.
double audioMiB(const Studio& studio) {
    std::set<const Samples*> seen;
    double bytes = 0;
    const auto count = [&](const AudioClip& clip) {
        for (const Channel& channel : clip.channels)
            if (channel && seen.insert(channel.get()).second)
                bytes += double(channel->capacity()) * sizeof(float);
    };
    for (const Session& session : studio.sessions()) {
        count(session.original);
        count(session.clip);
        for (const EditState& step : session.history)
            count(step.clip);
        for (const EditState& step : session.redo)
            count(step.clip);
    }
    return bytes / 1048576;
}

void BM_LongDocumentMemory(benchmark::State& state) {
    testsupport::ScratchFolder folder;
    const std::string file = folder.file("ten-minutes.wav");
    {
        const std::size_t frames = std::size_t(44100) * 600;
        std::vector<Samples> rows(2, Samples(frames));
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                rows[c][i] = float(0.3 * std::sin(0.013 * double(i) * double(c + 1)) +
                                   0.05 * std::sin(double(i * i % 7919)));
        AudioClip::fromSamples(std::move(rows), 44100).writeWav(file, true);
    }
    const bool window = state.range(0) != 0;
    for (auto _ : state) {
        auto studio = std::make_unique<Studio>();
        std::unique_ptr<QMainWindow> main;
        if (window) {
            main = std::make_unique<QMainWindow>();
            main->setWindowTitle(AppDelegate::windowTitle);
            main->setCentralWidget(new RootView(*studio));
            main->resize(1420, 910);
            main->show();
        }
        turn();
        const double empty = statusMiB("VmRSS");
        const auto report = [&](const char* step) {
            turn();
            std::fprintf(stderr, "%-16s peak since the last step %7.1f\n", "", statusMiB("VmHWM"));
            std::ofstream("/proc/self/clear_refs") << "5";
            const double rss = statusMiB("VmRSS"), audio = audioMiB(*studio);
            const struct mallinfo2 heap = mallinfo2();
            std::fprintf(
                stderr,
                "%-16s rss %7.1f (anon %7.1f file %6.1f shared %6.1f)  audio %7.1f  rest %7.1f  malloc: "
                "mapped %7.1f in use %7.1f free %7.1f  (history %zu, status: %s)\n",
                step, rss, statusMiB("RssAnon"), statusMiB("RssFile"), statusMiB("RssShmem"), audio,
                rss - audio - empty, double(heap.hblkhd) / 1048576, double(heap.uordblks) / 1048576,
                double(heap.fordblks) / 1048576, studio->hasFile() ? studio->active().history.size() : 0,
                studio->status().left(40).toUtf8().constData());
        };
        studio->load({QUrl::fromLocalFile(QString::fromStdString(file))});
        waitIdle(*studio);
        buildPeaks(studio->active().clip);
        report("opened");
        studio->applyFade(true);
        waitIdle(*studio);
        buildPeaks(studio->active().clip);
        report("fade in");
        studio->normalizeLoudness();
        waitIdle(*studio);
        buildPeaks(studio->active().clip);
        report("LUFS normalisation");
        studio->editMore(QStringLiteral("Invert polarity"));
        waitIdle(*studio);
        buildPeaks(studio->active().clip);
        report("invert polarity");
        studio->setRack({RackEffect(EffectKind::compressor)});
        studio->renderRack(true);
        waitIdle(*studio);
        buildPeaks(studio->active().clip);
        report("rack apply");
        studio->measureAudio();
        waitIdle(*studio);
        report("measured");
        if (std::getenv("JACK_DEFAULT_SERVER") || std::getenv("TQ_BENCH_PLAY")) {
            // Live playback on the sound server for ten seconds, then stopped.
            studio->togglePlay();
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < until)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            report(studio->playing() ? "playing" : "not playing");
            studio->stop();
            turn(50);
            report("stopped");
            const auto play = [&](const char* step) {
                studio->togglePlay();
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (std::chrono::steady_clock::now() < end)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                report(step);
                studio->stop();
                turn(50);
            };
            studio->undo();
            turn();
            report("undone");
            studio->redo();
            turn();
            report("redone");
            studio->toggleCompare();
            play("compare, playing");
            studio->toggleCompare();
            studio->setRack({RackEffect(EffectKind::compressor), RackEffect(EffectKind::reverb)});
            studio->setPreviewEnabled(true);
            waitIdle(*studio);
            play("preview, playing");
            studio->setPreviewEnabled(false);
            studio->setRack({});
            turn(50);
            report("preview off");
            // Two edits after playing: the history no longer holds the audio that was played.
            for (const char* step : {"edit after play", "edit after play"}) {
                studio->editMore(QStringLiteral("Invert polarity"));
                waitIdle(*studio);
                buildPeaks(studio->active().clip);
                report(step);
            }
        }
        QThreadPool::globalInstance()->waitForDone();
        turn(100);
        report("settled");
        state.counters["emptyMiB"] = empty;
        state.counters["rssMiB"] = statusMiB("VmRSS");
        state.counters["audioMiB"] = audioMiB(*studio);
        state.counters["peakMiB"] = statusMiB("VmHWM");
    }
}
BENCHMARK(BM_LongDocumentMemory)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"window"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
