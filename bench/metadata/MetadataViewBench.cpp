// The tagging views with a long queue: building and drawing the metadata studio and the metadata
// dock with 5,000 queued files against 10 (the file lists build their rows as they scroll in, so
// the queue's length must hardly matter), and one rule or field check change with 5,000 files
// against a 16.7 ms frame (each control follows its own field, so nothing per file is redone).
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataDock.hpp"
#include "main/metadata/views/MetadataView.hpp"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace tq {
namespace {

void queue(MetadataModel& model, int count) {
    std::vector<MetadataQueueItem> files;
    for (int n = 0; n < count; ++n)
        files.push_back({"id-" + std::to_string(n),
                         "/media/takes/take " + std::to_string(n) + ".wav",
                         {{"INAM", "Take " + std::to_string(n)}},
                         "48000 Hz · 2 ch · 24 bit · 4 chunks",
                         {}});
    model.setFiles(files);
}

template <class View> void Show(benchmark::State& run, QSize size) {
    MetadataModel model;
    queue(model, int(run.range(0)));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : run) {
        View view(model);
        view.resize(size);
        QPainter painter(&image);
        view.render(&painter);
    }
    run.SetLabel(std::to_string(run.range(0)) + " files");
}

void ShowStudio(benchmark::State& run) {
    Show<MetadataView>(run, {1080, 760});
}
BENCHMARK(ShowStudio)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ShowDock(benchmark::State& run) {
    Show<MetadataDock>(run, {900, 240});
}
BENCHMARK(ShowDock)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void RuleOrCheckChange(benchmark::State& run) {
    MetadataModel model;
    queue(model, 5000);
    MetadataView studio(model);
    studio.resize(1080, 760);
    MetadataDock dock(model);
    dock.resize(900, 240);
    QComboBox* picker = dock.findChildren<QComboBox*>().front();
    int step = 0;
    for (auto _ : run) {
        ++step;
        emit picker->activated(step % 6);
        model.setEnabled(step % 2 ? std::set<std::string>{"INAM"} : std::set<std::string>{});
    }
    run.SetLabel("5000 files, both views; per change: half of this");
}
BENCHMARK(RuleOrCheckChange)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
} // namespace tq
