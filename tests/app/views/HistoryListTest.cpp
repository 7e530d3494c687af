// The sidebar's HISTORY list in the real main window: what it shows (the document as opened, then
// each undo step, the current state last), and what a step added, undone or redone and a switch of
// documents cost it in rows touched, with 2 steps and with 150.
#include "tests/app/views/MainWindowFixture.hpp"

#include "tests/app/views/GeometryChecks.hpp"

#include "main/app/views/LibraryPane.hpp"
#include "main/history/EditState.hpp"
#include "main/history/ParameterUndoContext.hpp"

#include <QAbstractItemModel>
#include <QListView>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace tq {
namespace {

using geometry::settleLayout;

QListView* historyOf(windowtest::SharedModelsWindow& w) {
    return static_cast<LibraryPane*>(w.root->libraryPane())->historyList();
}

std::vector<QString> shownLabels(QListView* list) {
    std::vector<QString> labels;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        labels.push_back(list->model()->index(row, 0).data().toString());
    return labels;
}

std::vector<QString> expectedLabels(const Studio& studio) {
    std::vector<QString> labels{studio.active().historyTrimmed ? QStringLiteral("Earlier steps removed")
                                                               : QStringLiteral("Opened original")};
    for (const EditState& step : studio.active().history)
        labels.push_back(step.label);
    return labels;
}

// `steps` key presses a second apart, each changing the delay's mix: a settings step each.
void recordSteps(Studio& studio, int steps) {
    auto clock = std::chrono::system_clock::now();
    ParameterUndoContext::now = [&clock] { return clock; };
    studio.setRack({RackEffect(EffectKind::delay)});
    for (int step = 0; step < steps; ++step) {
        clock += std::chrono::seconds(1);
        ParameterUndoContext::beginEvent(InputEventType::keyDown);
        std::vector<RackEffect> next = studio.rack();
        next[0].values["mix"] = double(step % 90 + 1) / 100;
        studio.setRack(next);
    }
    ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
    settleLayout();
}

// Counts the rows a model says it inserted, removed or changed, and whether it was reset.
struct RowWork {
    int inserted = 0, removed = 0, changed = 0, resets = 0;
    std::vector<QMetaObject::Connection> links;

    void watch(QAbstractItemModel* model) {
        for (auto& link : links)
            QObject::disconnect(link);
        links = {QObject::connect(
                     model, &QAbstractItemModel::rowsInserted,
                     [this](const QModelIndex&, int first, int last) { inserted += last - first + 1; }),
                 QObject::connect(
                     model, &QAbstractItemModel::rowsRemoved,
                     [this](const QModelIndex&, int first, int last) { removed += last - first + 1; }),
                 QObject::connect(model, &QAbstractItemModel::dataChanged,
                                  [this](const QModelIndex& first, const QModelIndex& last) {
                                      changed += last.row() - first.row() + 1;
                                  }),
                 QObject::connect(model, &QAbstractItemModel::modelReset, [this] { ++resets; })};
    }
    int total() const { return inserted + removed + changed + 100 * resets; }
    void clear() { inserted = removed = changed = resets = 0; }
    ~RowWork() {
        for (auto& link : links)
            QObject::disconnect(link);
    }
};

TEST(HistoryList, ShowsTheDocumentAsOpenedThenEachStepTheCurrentOneLast) {
    windowtest::SharedModelsWindow w;
    QListView* list = historyOf(w);
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    ASSERT_EQ(list->model()->rowCount(), 1);

    recordSteps(*w.studio, 3);
    w.studio->setSelection(TimeRange{1, 2});
    w.studio->cutSelection();
    settleLayout();
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    w.studio->undo();
    w.studio->undo();
    settleLayout();
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    w.studio->redo();
    settleLayout();
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    w.save(QStringLiteral("history-list.png"));

    // At its bound the oldest audio steps drop out: so do their rows.
    for (int cut = 0; cut < EditHistory::maxAudioSteps + 2; ++cut) {
        w.studio->setSelection(TimeRange{0.5, 0.6});
        w.studio->cutSelection();
    }
    settleLayout();
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    EXPECT_EQ(shownLabels(list).front(), QStringLiteral("Earlier steps removed"));

    // The other document shows its own rows; with every document closed none show.
    w.studio->choose(1, true);
    settleLayout();
    EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
    w.studio->setSessions({});
    settleLayout();
    EXPECT_EQ(list->model()->rowCount(), 0);
}

// A 10-minute stereo float document: one whole-file step holds 212 MB, so the 256 MB bound keeps
// one. The second edit says the older step went, and the list shows where the history now begins.
TEST(HistoryList, TwoWholeFileEditsOfALongDocumentTellTheOlderStepWent) {
    windowtest::SharedModelsWindow w;
    w.studio->setSessions({windowtest::stereoDocument("Long take.wav", 10 * 60 * 44100, 44100)});
    w.studio->choose(0, true);
    settleLayout();
    QListView* list = historyOf(w);
    const QString notice = QString::fromUtf8(kHistoryTrimmedMessage);
    const auto idle = [&] { return !w.studio->busy(); };

    w.studio->applyFade(true);
    ASSERT_TRUE(windowtest::waitUntil(idle, 120));
    settleLayout();
    ASSERT_EQ(w.studio->active().history.size(), 1u);
    const QString fade = w.studio->active().history[0].label;
    EXPECT_FALSE(w.studio->status().contains(notice)) << w.studio->status().toStdString();
    EXPECT_EQ(shownLabels(list), (std::vector<QString>{QStringLiteral("Opened original"), fade}));

    // The normalisation puts its own outcome in the status line after its commit: the notice
    // follows it.
    w.studio->normalizeLoudness();
    ASSERT_TRUE(windowtest::waitUntil(idle, 180));
    settleLayout();
    ASSERT_EQ(w.studio->active().history.size(), 1u);
    EXPECT_EQ(w.studio->active().history[0].label, QStringLiteral("LUFS normalisation"));
    EXPECT_TRUE(w.studio->status().startsWith(QStringLiteral("Achieved ")))
        << w.studio->status().toStdString();
    EXPECT_EQ(w.studio->status().count(notice), 1) << w.studio->status().toStdString();
    EXPECT_EQ(shownLabels(list), (std::vector<QString>{QStringLiteral("Earlier steps removed"),
                                                       QStringLiteral("LUFS normalisation")}));

    // Undoing everything ends where the history now begins, not on the audio as opened.
    w.studio->undo();
    settleLayout();
    EXPECT_TRUE(w.studio->active().history.empty());
    EXPECT_EQ(shownLabels(list), std::vector<QString>{QStringLiteral("Earlier steps removed")});
    EXPECT_NE(w.studio->active().clip.channels[0], w.studio->active().original.channels[0]);

    // A plain edit that removes a step says so in its own status line, once.
    w.studio->redo();
    w.studio->editMore(QStringLiteral("Invert polarity"));
    ASSERT_TRUE(windowtest::waitUntil(idle, 120));
    QTest::qWait(10);
    EXPECT_EQ(w.studio->status(),
              QStringLiteral("Invert polarity applied. Compare A/B or undo to go back. ") + notice);
}

// What one step added, undone and redone, and a switch to the other document and back, touch in
// the list: the same few rows with 150 steps as with 2, and no reset.
TEST(HistoryList, AStepOrASwitchCostsTheSameRowsWithAnyHistoryLength) {
    std::vector<int> costs;
    for (const int steps : {2, 150}) {
        SCOPED_TRACE(std::to_string(steps) + " steps");
        windowtest::SharedModelsWindow w;
        w.studio->choose(1, true);
        recordSteps(*w.studio, steps);
        w.studio->choose(0, true);
        recordSteps(*w.studio, steps);
        QListView* list = historyOf(w);
        ASSERT_GE(list->model()->rowCount(), steps + 1);
        QAbstractItemModel* first = list->model();

        RowWork work;
        work.watch(first);
        w.studio->undo();
        settleLayout();
        EXPECT_EQ(work.removed, 1);
        EXPECT_EQ(work.inserted, 0);
        w.studio->redo();
        settleLayout();
        EXPECT_EQ(work.inserted, 1);
        w.studio->setSelection(TimeRange{1, 2});
        w.studio->cutSelection();
        settleLayout();
        EXPECT_EQ(work.inserted, 2);
        w.studio->undo();
        settleLayout();
        EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
        EXPECT_EQ(work.resets, 0);
        const int editing = work.total();

        // A switch swaps the models: neither is rebuilt.
        work.clear();
        w.studio->choose(1, true);
        settleLayout();
        QAbstractItemModel* second = list->model();
        EXPECT_NE(second, first);
        EXPECT_EQ(shownLabels(list), expectedLabels(*w.studio));
        RowWork other;
        other.watch(second);
        w.studio->choose(0, true);
        settleLayout();
        EXPECT_EQ(list->model(), first);
        EXPECT_EQ(work.total() + other.total(), 0) << "a switch of documents rebuilt rows";
        costs.push_back(editing);
    }
    EXPECT_EQ(costs[0], costs[1]);
}

} // namespace
} // namespace tq
