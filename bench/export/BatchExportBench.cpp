// Batch export against plain encodes, side by side in one run (see NOTES.md):
// - Batch/Flac20: 20 one-minute stereo 48 kHz WAV files through an empty rack to FLAC with
//   startBatch, from the start to the summary; PlainLoop/Flac20 reads the same files and calls
//   encodeAudio on each in a loop. The resident memory after the 2nd and the 20th file is reported.
// - AllFormats/TenMinutes: all-formats export of one 10-minute stereo document with exportAll;
//   NineEncodes/TenMinutes: the nine exportBatchOutput calls of the same options in a loop.
#include "main/export/AudioEncode.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/export/ExportNaming.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSignals.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using namespace tq;

constexpr int kFiles = 20;

double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

struct Fixtures {
    Fixtures() {
        ::setenv("TQ_TOOL_DIR", tq::testsupport::binDir().c_str(), 0);
        for (int i = 0; i < kFiles; ++i) {
            const auto file = scratch / ("minute-" + std::to_string(i) + ".wav");
            test::musicLike(48000, 60, 0.05f + 0.001f * float(i)).writeWav(file, false);
            files.push_back(file);
        }
    }
    tqtest::Scratch scratch;
    std::vector<std::filesystem::path> files;
};

Fixtures& fixtures() {
    static Fixtures shared;
    return shared;
}

std::filesystem::path freshFolder(const std::string& name) {
    const auto folder = fixtures().scratch / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Sleeps in the event loop until the model's run has ended: a polling loop would take a core
// from the encoders it waits for.
void waitUntilIdle(AudioExportModel& model) {
    QEventLoop loop;
    QObject::connect(&model, &AudioExportModel::workingChanged, &loop, [&] {
        if (!model.working()) loop.quit();
    });
    if (model.working()) loop.exec();
}

AudioExportOptions flac() {
    AudioExportOptions options;
    options.format = AudioExportFormat::flac;
    return options;
}

void Batch(benchmark::State& state) {
    double second = 0, twentieth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Studio studio;
        studio.timer()->stop();
        AudioExportModel& model = studio.exportModel();
        std::vector<AudioBatchItem> items;
        for (const auto& file : fixtures().files) {
            AudioBatchItem item;
            item.name = QString::fromStdString(file.filename().string());
            item.url = QString::fromStdString(file.string());
            items.push_back(item);
        }
        model.setItems(items);
        model.setOptions(flac());
        model.setFolder(QString::fromStdString(freshFolder("batch").string()));
        QObject::connect(&model, &AudioExportModel::completedChanged, [&] {
            if (model.completed() == 2) second = residentMiB();
            if (model.completed() == kFiles) twentieth = residentMiB();
        });
        state.ResumeTiming();
        model.startBatch(studio);
        waitUntilIdle(model);
        state.PauseTiming();
        if (model.message() != QStringLiteral("Exported 20 files."))
            state.SkipWithError(model.message().toStdString().c_str());
        state.ResumeTiming();
    }
    state.counters["rssAfter2ndMiB"] = second;
    state.counters["rssAfter20thMiB"] = twentieth;
}

void PlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        const auto folder = freshFolder("plain");
        for (const auto& file : fixtures().files)
            encodeAudio(AudioClip::read(file), SpatialFormat::discrete, flac(),
                        folder / (file.stem().string() + ".flac"));
    }
}

const AudioClip& tenMinutes() {
    static const AudioClip clip = test::musicLike(44100, 600, 0.05f);
    return clip;
}

void AllFormats(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Studio studio;
        studio.timer()->stop();
        Session document;
        document.name = "ten.wav";
        document.original = tenMinutes();
        document.clip = tenMinutes();
        studio.setSessions({document});
        studio.choose(0, false);
        ScriptedDialogs dialogs;
        DialogsScope scope(dialogs);
        dialogs.openAnswers.push_back({QString::fromStdString(freshFolder("all").string())});
        state.ResumeTiming();
        studio.exportModel().exportAll(studio);
        waitUntilIdle(studio.exportModel());
        state.PauseTiming();
        if (studio.exportModel().message() != QStringLiteral("Exported 9 / 9 formats."))
            state.SkipWithError(studio.exportModel().message().toStdString().c_str());
        state.ResumeTiming();
    }
}

void NineEncodes(benchmark::State& state) {
    for (auto _ : state) {
        const auto folder = freshFolder("nine");
        const ExportDate date = std::chrono::system_clock::now();
        for (const AudioExportFormat format : allAudioExportFormats)
            exportBatchOutput(tenMinutes(), SpatialFormat::discrete,
                              AudioExportOptions{}.forFormat(format, tenMinutes(), SpatialFormat::discrete),
                              folder, "ten.wav", date);
    }
}

BENCHMARK(Batch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(PlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(AllFormats)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(NineEncodes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Starting a batch saves the export options: into a settings folder of this run, never the user's.
    tqtest::Scratch settings;
    ::setenv("XDG_CONFIG_HOME", settings.dir.c_str(), 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
