// Where Studio's settings steps go and when none are recorded: the bound of a document's list,
// the global history while no file is open, a busy studio, and the selection gain, which brings
// back the selection and channel it applied to.
#include "StudioSettingsFixture.hpp"

#include "main/export/AudioExportModel.hpp"

namespace {

using tq::InputEventType;
using tq::TimeRange;

using StudioSettingsHistory = StudioSettingsFixture;

TEST_F(StudioSettingsHistory, TheTwoHundredAndFirstEntryDropsTheOldestOfEitherKind) {
    open(clip(1, 100, 0));
    studio->commit("Normalise", clip(1, 100, 1));
    for (int step = 1; step <= 199; ++step)
        press([&] { studio->setLow(step); });
    const auto& history = studio->active().history;
    ASSERT_EQ(history.size(), 200u);
    EXPECT_FALSE(history.front().isSettings());

    press([&] { studio->setLow(200); });
    ASSERT_EQ(history.size(), 200u);
    EXPECT_TRUE(history.front().isSettings());
    EXPECT_EQ(history.front().label, "Low EQ");
    // The audio edit can no longer be undone: undoing everything leaves the edited audio.
    while (studio->canUndo())
        studio->undo();
    EXPECT_EQ(sample(), 1);
    EXPECT_EQ(studio->low(), 0);
}

TEST_F(StudioSettingsHistory, WithoutAFileStepsWaitInTheGlobalHistoryUntilTheLastFileCloses) {
    const double volume = studio->listeningVolume();
    press([&] { studio->setListeningVolume(0.25); });
    ASSERT_EQ(studio->globalSettingsHistory().past().size(), 1u);
    EXPECT_TRUE(studio->canUndo());

    open(clip(1, 100, 0));
    EXPECT_FALSE(studio->canUndo());
    press([&] { studio->setListeningVolume(0.5); });
    EXPECT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->globalSettingsHistory().past().size(), 1u);

    studio->closeTab(studio->active().id, false);
    ASSERT_FALSE(studio->hasFile());
    EXPECT_TRUE(studio->canUndo());
    studio->undo();
    EXPECT_EQ(studio->listeningVolume(), volume);
    EXPECT_TRUE(studio->globalSettingsHistory().past().empty());
    EXPECT_TRUE(studio->canRedo());
}

TEST_F(StudioSettingsHistory, NothingIsRecordedOrUndoneWhileBusy) {
    open(clip(1, 100, 0));
    press([&] { studio->setMid(2); });
    studio->setBusy(true);
    press([&] { studio->setMid(3); });
    EXPECT_EQ(studio->active().history.size(), 1u);
    studio->undo();
    EXPECT_EQ(studio->mid(), 3);
    EXPECT_EQ(studio->active().history.size(), 1u);
    studio->setBusy(false);
    studio->undo();
    EXPECT_EQ(studio->mid(), 0);
}

TEST_F(StudioSettingsHistory, UndoingASelectionGainBringsBackItsSelectionAndChannel) {
    open(clip(2, 4000, 0.1f));
    press([&] {
        studio->setSelectedChannel(0);
        studio->setSelection(TimeRange{0.5, 1.5});
    });
    const size_t entries = studio->active().history.size();
    press([&] { studio->setSelectionGainDB(-6); });
    ASSERT_EQ(studio->active().history.size(), entries + 1);
    EXPECT_EQ(studio->active().history.back().label, "Selection gain");

    // Another range and channel: the gain returns to 0 unrecorded.
    press([&] {
        studio->setSelection(TimeRange{2, 3});
        studio->setSelectedChannel(1);
    });
    EXPECT_EQ(studio->selectionGainDB(), 0);
    EXPECT_EQ(studio->active().history.back().label, "Selection gain");

    studio->undo();
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->lower, 0.5);
    EXPECT_EQ(studio->selection()->upper, 1.5);
    EXPECT_EQ(studio->selectedChannel(), 0);
    EXPECT_EQ(studio->selectionGainDB(), 0);

    studio->redo();
    EXPECT_EQ(studio->selection()->lower, 0.5);
    EXPECT_EQ(studio->selectedChannel(), 0);
    EXPECT_EQ(studio->selectionGainDB(), -6);
    // Replaying recorded nothing.
    EXPECT_EQ(studio->active().history.size(), entries + 1);
}

TEST_F(StudioSettingsHistory, OneEventChangingSeveralSettingsIsOneStepUndoneAsAWhole) {
    open(clip(1, 100, 0));
    press([&] {
        studio->setLoudnessTarget(-17.5);
        studio->setPeakCeiling(-2.5);
        studio->setLimitPeaks(!studio->limitPeaks());
    });
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Loudness target");
    const bool limit = studio->limitPeaks();
    studio->undo();
    EXPECT_NE(studio->loudnessTarget(), -17.5);
    EXPECT_NE(studio->peakCeiling(), -2.5);
    EXPECT_NE(studio->limitPeaks(), limit);
}

TEST_F(StudioSettingsHistory, PreparingTheExportToolRecordsNothing) {
    open(clip(1, 100, 0));
    press([&] { studio->exportModel().setSelectionOnly(true); });
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Export selection");
    press([&] { studio->exportModel().prepare(true); });
    EXPECT_FALSE(studio->exportModel().selectionOnly());
    EXPECT_EQ(studio->active().history.size(), 1u);
    // The next change is measured from the prepared value.
    press([&] { studio->exportModel().setSelectionOnly(true); });
    ASSERT_EQ(studio->active().history.size(), 2u);
    studio->undo();
    EXPECT_FALSE(studio->exportModel().selectionOnly());
}

} // namespace
