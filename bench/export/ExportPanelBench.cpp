// The export panel with long batch lists: showing the panel (built, laid out and drawn once) with
// n batch items, and one finished file's update of its row (the model's itemChanged, then its
// itemsChanged, then the repaint). The list builds only the rows in sight, so both should not
// grow with n. See NOTES.md.
#include "main/export/AudioExportModel.hpp"
#include "main/export/views/AudioExportView.hpp"
#include "main/studio/Studio.hpp"

#include <QApplication>
#include <QListView>
#include <benchmark/benchmark.h>

namespace {

std::vector<tq::AudioBatchItem> items(int count) {
    std::vector<tq::AudioBatchItem> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[size_t(i)].name = QStringLiteral("Take %1.wav").arg(i);
        list[size_t(i)].url = QStringLiteral("/music/Take %1.wav").arg(i);
    }
    return list;
}

void ShowPanel(benchmark::State& state) {
    tq::Studio studio;
    studio.exportModel().setBatch(true);
    studio.exportModel().setItems(items(int(state.range(0))));
    for (auto _ : state) {
        tq::AudioExportView view(studio);
        view.resize(760, 900);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(ShowPanel)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

void FinishedFileUpdate(benchmark::State& state) {
    tq::Studio studio;
    tq::AudioExportModel& model = studio.exportModel();
    model.setBatch(true);
    model.setItems(items(int(state.range(0))));
    tq::AudioExportView view(studio);
    view.resize(760, 900);
    view.show();
    QCoreApplication::processEvents();
    int index = 0;
    for (auto _ : state) {
        // What the batch's result of one file sends; the visible first row is the one drawn.
        emit model.itemChanged(index);
        emit model.itemsChanged();
        view.batchList()->viewport()->repaint();
        index = (index + 1) % 4;
    }
}
BENCHMARK(FinishedFileUpdate)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

