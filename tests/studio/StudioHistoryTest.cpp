#include "StudioFixture.hpp"

#include <malloc.h>

#include <chrono>
#include <limits>
#include <thread>

using tq::InputEventType;
using tq::TimeRange;

namespace {

using StudioHistory = StudioFixture;

TEST_F(StudioHistory, UndoAndRedoWalkAudioAndSettingsStepsInOneOrder) {
    open(clip(1, 1000, 0));
    keyGain(3);
    studio->commit("Normalise", clip(1, 1000, 1));
    wait(200); // within half a second, but after an audio step: a step of its own
    input(InputEventType::keyDown, [&] { studio->setGain(5); });
    ASSERT_EQ(studio->active().history.size(), 3u);
    EXPECT_TRUE(studio->canUndo());
    EXPECT_FALSE(studio->canRedo());

    struct Expect {
        const char* status;
        double gain;
        float sample;
    };
    const Expect undos[] = {{"Undid Gain.", 3, 1}, {"Undid normalise.", 3, 0}, {"Undid Gain.", 0, 0}};
    for (const Expect& step : undos) {
        studio->undo();
        EXPECT_EQ(studio->status(), step.status);
        EXPECT_EQ(studio->gain(), step.gain);
        EXPECT_EQ(sample(), step.sample);
    }
    EXPECT_FALSE(studio->canUndo());
    const Expect redos[] = {{"Redid Gain.", 3, 0}, {"Redid normalise.", 3, 1}, {"Redid Gain.", 5, 1}};
    for (const Expect& step : redos) {
        studio->redo();
        EXPECT_EQ(studio->status(), step.status);
        EXPECT_EQ(studio->gain(), step.gain);
        EXPECT_EQ(sample(), step.sample);
    }
    // Nothing of the replay was recorded: the lists are as they were.
    EXPECT_EQ(studio->active().history.size(), 3u);
    EXPECT_TRUE(studio->active().redo.empty());
}

TEST_F(StudioHistory, ASettingsStepTouchesNoAudioViewOrRevision) {
    open(clip(1, 4000, 0));
    studio->commit("Fade in", clip(1, 4000, 1));
    studio->setSelection(TimeRange{1, 2});
    studio->setViewport(TimeRange{0.25, 0.5});
    studio->setPlayhead(1.5);
    keyGain(2);
    const int revision = studio->revision();
    studio->undo();
    EXPECT_EQ(studio->gain(), 0);
    EXPECT_TRUE(studio->selection());
    EXPECT_EQ(studio->viewport().lower, 0.25);
    EXPECT_EQ(studio->playhead(), 1.5);
    EXPECT_EQ(studio->revision(), revision);
    EXPECT_EQ(sample(), 1);

    // An audio step resets the view.
    studio->undo();
    EXPECT_EQ(sample(), 0);
    EXPECT_FALSE(studio->selection());
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->viewport().upper, 1);
    EXPECT_EQ(studio->playhead(), 0);
    EXPECT_GT(studio->revision(), revision);
}

TEST_F(StudioHistory, KeepsTwelveAudioStepsAndANewEditDropsRedo) {
    open(clip(1, 100, 0));
    for (int i = 1; i <= 16; ++i)
        studio->commit("Edit", clip(1, 100, float(i)));
    const auto& history = studio->active().history;
    ASSERT_EQ(history.size(), 12u);
    EXPECT_EQ(history.front().clip.channel(0).front(), 4); // the audio before the fifth commit

    studio->undo();
    EXPECT_EQ(sample(), 15);
    studio->redo();
    EXPECT_EQ(sample(), 16);
    studio->undo();
    EXPECT_EQ(sample(), 15);
    studio->commit("Edit", clip(1, 100, 99));
    EXPECT_TRUE(studio->active().redo.empty());
    studio->redo();
    EXPECT_EQ(sample(), 99);
    EXPECT_EQ(studio->status(), "Edit applied. Compare A/B or undo to go back.");
}

TEST_F(StudioHistory, ASettingsStepOlderThanTheKeptAudioStepsGoesWithThem) {
    open(clip(1, 100, 0));
    keyGain(1);
    for (int i = 1; i <= 12; ++i)
        studio->commit("Edit", clip(1, 100, float(i)));
    EXPECT_EQ(studio->active().history.size(), 13u);
    EXPECT_TRUE(studio->active().history.front().isSettings());
    studio->commit("Edit", clip(1, 100, 13));
    EXPECT_EQ(studio->active().history.size(), 12u);
    EXPECT_FALSE(studio->active().history.front().isSettings());

    // The 201st entry appended as a settings step drops the oldest entry, an audio step here.
    for (int i = 0; i < 188; ++i)
        keyGain(double(i + 2));
    EXPECT_EQ(studio->active().history.size(), 200u);
    EXPECT_EQ(tq::EditHistory::audioSteps(studio->active().history), 12);
    keyGain(500);
    EXPECT_EQ(studio->active().history.size(), 200u);
    EXPECT_EQ(tq::EditHistory::audioSteps(studio->active().history), 11);
}

TEST_F(StudioHistory, AShorterEditClampsThePlayheadAndDropsASelectionAndMarkersPastTheEnd) {
    auto times = [&] {
        std::vector<double> out;
        for (const tq::Cue& marker : studio->markers())
            out.push_back(marker.time);
        return out;
    };
    open(clip(1, 4000, 0));
    studio->setMarkersOf(studio->active().id, {tq::Cue{tq::Uuid::random(), 3.5, "late", ""},
                                               tq::Cue{tq::Uuid::random(), 1, "early", ""},
                                               tq::Cue{tq::Uuid::random(), 3, "end", ""}});
    studio->setPlayhead(3.5);
    studio->setSelection(TimeRange{1, 3});
    // Without markers of its own the edit keeps the current ones that still fit.
    studio->commit("Trim", clip(1, 3000, 1));
    EXPECT_EQ(studio->playhead(), 3);
    EXPECT_TRUE(studio->selection()); // ends exactly at the new end
    EXPECT_EQ(times(), (std::vector<double>{1, 3}));
    // Markers handed over by the edit replace them; the same end rule applies.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    studio->commit("Trim", clip(1, 2000, 2),
                   std::vector<tq::Cue>{{tq::Uuid::random(), 2.5, "", ""},
                                        {tq::Uuid::random(), 0.5, "", ""},
                                        {tq::Uuid::random(), nan, "", ""}});
    EXPECT_EQ(studio->playhead(), 2);
    EXPECT_FALSE(studio->selection());
    EXPECT_EQ(times(), (std::vector<double>{0.5}));

    studio->undo();
    EXPECT_EQ(times(), (std::vector<double>{1, 3}));
    studio->undo();
    EXPECT_EQ(times(), (std::vector<double>{3.5, 1, 3}));
    EXPECT_EQ(studio->markers()[0].name, "late");
    studio->redo();
    studio->redo();
    EXPECT_EQ(times(), (std::vector<double>{0.5}));
}

TEST_F(StudioHistory, AnEditOfOneChannelReplacesOnlyThatChannel) {
    open(clip(3, 1000, 0));
    studio->setSelectedChannel(1);
    const auto before = studio->active().clip.channels;
    studio->commit("Gain", clip(1, 1000, 7));
    const auto& after = studio->active().clip;
    ASSERT_EQ(after.channelCount(), 3u);
    EXPECT_EQ(after.channel(1).front(), 7);
    EXPECT_EQ(after.channels[0], before[0]); // the same buffers, not copies
    EXPECT_EQ(after.channels[2], before[2]);
    EXPECT_EQ(studio->active().history.back().clip.channels, before);

    // A whole-document edit of another length while a channel is selected is taken whole...
    studio->commit("Reverse", clip(3, 900, 1));
    EXPECT_EQ(studio->active().clip.frames(), 900);
    EXPECT_EQ(studio->active().clip.channelCount(), 3u);
    // ...but an edit of the one channel that changes its length is refused: taken whole it would
    // make the document mono.
    const size_t steps = studio->active().history.size();
    studio->commit("Time stretch", clip(1, 1800, 2));
    EXPECT_EQ(studio->active().clip.channelCount(), 3u);
    EXPECT_EQ(studio->active().clip.frames(), 900);
    EXPECT_EQ(studio->active().history.size(), steps);
    EXPECT_TRUE(studio->status().startsWith("Time stretch not applied"));
}

TEST_F(StudioHistory, CommittingHoldsReferencesToTheSamplesNotCopies) {
    open(clip(4, 1 << 20, 0)); // 16 MiB of samples
    studio->setSelectedChannel(2);
    const tq::AudioClip edit = clip(1, 1 << 20, 5);
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 5; ++i)
        studio->commit("Gain", edit);
    studio->undo();
    studio->redo();
    const size_t after = mallinfo2().uordblks;
    EXPECT_LT(after, before + (1u << 20)) << "commits copied samples";
    EXPECT_EQ(tq::EditHistory::sampleMemory(studio->active().history), 5 * (int64_t(16) << 20));
}

TEST_F(StudioHistory, BusyOrEmptyListsRefuseUndoAndRedo) {
    open(clip(1, 100, 0));
    studio->commit("Edit", clip(1, 100, 1));
    studio->setBusy(true);
    EXPECT_FALSE(studio->canEdit());
    studio->undo();
    EXPECT_EQ(sample(), 1);
    keyGain(4); // not recorded while busy
    EXPECT_EQ(studio->active().history.size(), 1u);
    studio->setBusy(false);
    studio->undo();
    const QString status = studio->status();
    studio->undo(); // nothing left: the status stays
    studio->redo();
    studio->redo();
    EXPECT_EQ(studio->status(), "Redid edit.");
    EXPECT_EQ(studio->active().redo.size(), 0u);
    EXPECT_NE(status, "");

    // A commit without a document changes nothing.
    tq::Studio empty;
    empty.commit("Edit", clip(1, 10, 1));
    EXPECT_EQ(empty.status(), "Open one or more audio files to begin.");
}

TEST_F(StudioHistory, WithoutADocumentStepsGoToTheGlobalSettingsHistory) {
    keyGain(-3);
    EXPECT_TRUE(studio->canUndo());
    EXPECT_EQ(studio->globalSettingsHistory().past().size(), 1u);
    open(clip(1, 100, 0));
    EXPECT_FALSE(studio->canUndo()); // the open document's list decides now
    keyGain(2);
    EXPECT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->globalSettingsHistory().past().size(), 1u);

    studio->setSessions({});
    studio->setCurrent(0);
    studio->undo();
    EXPECT_EQ(studio->gain(), 0);
    EXPECT_TRUE(studio->canRedo());
    studio->redo();
    EXPECT_EQ(studio->gain(), -3);
}

// No edit stores a sample that is no number and calls it applied: the peak normalisation of audio
// too quiet for any float gain refuses in words, and a result holding NaN or infinity (a gain on
// samples near the float's limit) is refused by the commit, whatever made it.
TEST_F(StudioHistory, NoEditStoresANonFiniteSampleAndReportsSuccess) {
    const auto idle = [&] {
        for (int turn = 0; turn < 2000 && studio->busy(); ++turn) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        QCoreApplication::processEvents();
        return !studio->busy();
    };
    std::vector<tq::Samples> silent(2, tq::Samples(48000, 0.0f));
    silent[0][100] = 1e-40f;
    silent[1][200] = -1e-40f;
    const tq::AudioClip quiet = tq::AudioClip::fromSamples(std::move(silent), 48000);
    open(quiet);
    studio->apply("Normalise");
    ASSERT_TRUE(idle());
    EXPECT_EQ(studio->status(), "The selection is too quiet to normalise.");
    EXPECT_TRUE(studio->active().history.empty());
    EXPECT_EQ(studio->active().clip.channels[0], quiet.channels[0]);
    EXPECT_TRUE(studio->canEdit());

    struct Case {
        const char* name;
        float value;
    };
    for (const Case& bad : {Case{"NaN", std::numeric_limits<float>::quiet_NaN()},
                            Case{"infinity", -std::numeric_limits<float>::infinity()}}) {
        SCOPED_TRACE(bad.name);
        std::vector<tq::Samples> samples{quiet.channel(0), quiet.channel(1)};
        samples[1][7] = bad.value;
        studio->commit("Spectral gain", tq::AudioClip::fromSamples(std::move(samples), 48000));
        EXPECT_EQ(studio->status(), "Spectral gain not applied: the result holds samples that are not finite "
                                    "numbers. The audio is unchanged.");
        EXPECT_TRUE(studio->active().history.empty());
        EXPECT_EQ(studio->active().clip.channels[1], quiet.channels[1]);
    }

    // +20 dB on samples at 1e38 overflows the float: refused; the same gain on ordinary audio is not.
    open(clip(1, 1000, 1e38f));
    studio->setGain(20);
    studio->apply("Gain");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(studio->active().history.empty());
    EXPECT_TRUE(studio->status().contains("not applied")) << studio->status().toStdString();
    open(clip(1, 1000, 0.01f));
    studio->apply("Gain");
    ASSERT_TRUE(idle());
    EXPECT_EQ(studio->active().history.size(), 1u);
}

TEST_F(StudioHistory, CanEditNeedsAFileIdleAndNeitherCompareNorPreview) {
    EXPECT_FALSE(studio->canEdit());
    open(clip(1, 100, 0));
    EXPECT_TRUE(studio->canEdit());
    studio->setCompare(true);
    EXPECT_FALSE(studio->canEdit());
    EXPECT_EQ(studio->clip().channel(0).front(), 0);
    studio->setCompare(false);
    studio->setPreviewEnabled(true);
    EXPECT_FALSE(studio->canEdit());
}

} // namespace
