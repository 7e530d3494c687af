// The memory of a long session after its tabs close: six documents of a minute of stereo at 48 kHz
// opened from WAV files, thirty edits each (the history keeps its last twelve), their peak
// pyramids built as the waveform would ask, then every tab closed. Reported in MiB of resident
// memory: the program before any document (`emptyMiB`), the session's peak (`peakMiB`), right after
// the last close while the freed buffers are still the allocator's (`closedHeldMiB`), and once the
// event loop has turned and the close's trim has handed the free pages back (`closedMiB`).
#include "bench/support/StudioBenchSteps.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "tests/support/TestSupport.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

using namespace tq;

using benchsteps::statusMiB;
using benchsteps::turn;
using benchsteps::waitIdle;

void buildPeaks(const AudioClip& clip) {
    bool ready = false;
    if (WaveIndexStore::shared().request(clip.channels, [&] { ready = true; })) return;
    while (!ready)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

void BM_ClosedSessionMemory(benchmark::State& state) {
    testsupport::ScratchFolder folder;
    QList<QUrl> files;
    for (int k = 0; k < 6; ++k) {
        std::vector<Samples> rows(2, Samples(48000 * 60));
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < rows[c].size(); ++i)
                rows[c][i] = float(0.4 * std::sin(0.013 * double(i) * double(c + k + 1)));
        const std::string file = folder.file("take" + std::to_string(k) + ".wav");
        AudioClip::fromSamples(std::move(rows), 48000).writeWav(file, true);
        files << QUrl::fromLocalFile(QString::fromStdString(file));
    }
    for (auto _ : state) {
        auto studio = std::make_unique<Studio>();
        turn();
        const double empty = statusMiB("VmRSS");
        std::ofstream("/proc/self/clear_refs") << "5";
        studio->load(files);
        waitIdle(*studio);
        for (int k = 0; k < int(studio->sessions().size()); ++k) {
            studio->choose(k, true);
            for (int edit = 0; edit < 30; ++edit) {
                const AudioClip& clip = studio->active().clip;
                if (edit % 3 == 2)
                    studio->commit(QStringLiteral("Trim"), clip.trim(TimeRange{0, clip.duration() * 0.98}));
                else
                    studio->commit(QStringLiteral("Gain"),
                                   clip.processed(TimeRange{0, clip.duration() / 2}, "Gain", -0.5));
                buildPeaks(studio->active().clip);
            }
        }
        const double peak = statusMiB("VmHWM");
        while (!studio->sessions().empty() && studio->hasFile())
            studio->closeTab(studio->sessions().back().id, false);
        const double held = statusMiB("VmRSS");
        turn();
        QThreadPool::globalInstance()->waitForDone();
        const double closed = statusMiB("VmRSS");
        state.counters["emptyMiB"] = empty;
        state.counters["peakMiB"] = peak;
        state.counters["closedHeldMiB"] = held;
        state.counters["closedMiB"] = closed;
    }
}
BENCHMARK(BM_ClosedSessionMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
