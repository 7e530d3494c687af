#include "StudioFixture.hpp"

#include <QSignalSpy>

using tq::Studio;
using tq::TimeRange;

namespace {

using StudioState = StudioFixture;

TEST_F(StudioState, StartsEmptyWithItsDefaults) {
    tq::Studio fresh;
    EXPECT_EQ(fresh.status(), "Open one or more audio files to begin.");
    EXPECT_FALSE(fresh.hasFile());
    EXPECT_EQ(fresh.range().lower, 0);
    EXPECT_EQ(fresh.range().upper, 0);
    EXPECT_EQ(fresh.playbackRange().upper, 0);
    EXPECT_EQ(fresh.loopLabel(), "Loop Off");
    EXPECT_EQ(fresh.active().name, "");
    ASSERT_EQ(fresh.active().clip.channelCount(), 1u);
    EXPECT_EQ(fresh.active().clip.frames(), 0);
    EXPECT_EQ(fresh.active().clip.rate, 44100);
    const auto& envelope = fresh.envelopePoints();
    ASSERT_EQ(envelope.size(), 2u);
    EXPECT_NE(envelope[0].id, envelope[1].id);
    EXPECT_EQ(envelope[0].time, 0);
    EXPECT_EQ(envelope[1].time, 1);
    EXPECT_EQ(envelope[0].gain, 1);
    EXPECT_EQ(envelope[1].gain, 1);
    EXPECT_EQ(fresh.rackName(), "Empty rack");
    EXPECT_EQ(fresh.spectralGain(), -12);
    EXPECT_TRUE(fresh.liveRackEnabled());
    EXPECT_TRUE(fresh.snapToZero());
    EXPECT_EQ(fresh.reportRevision(), -1);
    ASSERT_TRUE(fresh.timer()->isActive());
    EXPECT_EQ(fresh.timer()->interval(), 33);
}

TEST_F(StudioState, LoopSettingsChooseTheRangeAndLabel) {
    open(clip(1, 4000, 0)); // 4 s
    struct Case {
        bool loop, wholeFile, selected;
        const char* label;
        double playbackUpper;
    };
    const Case cases[] = {
        {false, false, true, "Loop Off", 2},      {true, false, false, "Loop File", 4},
        {true, false, true, "Loop Selection", 2}, {true, true, true, "Loop File", 4},
        {false, true, true, "Loop Off", 2},
    };
    for (const Case& test : cases) {
        studio->setLoop(test.loop);
        studio->setLoopWholeFile(test.wholeFile);
        studio->setSelection(test.selected ? std::optional(TimeRange{1, 2}) : std::nullopt);
        EXPECT_EQ(studio->loopLabel(), test.label);
        EXPECT_EQ(studio->playbackRange().upper, test.selected ? test.playbackUpper : 4);
        EXPECT_EQ(studio->range().upper, test.selected ? 2 : 4);
    }
}

TEST_F(StudioState, PublishedPropertiesNotifyAndPlainOnesDoNot) {
    QSignalSpy any(studio.get(), &Studio::changed);
    QSignalSpy gain(studio.get(), &Studio::gainChanged);
    QSignalSpy mode(studio.get(), &Studio::modeChanged);
    studio->setGain(3);
    studio->setGain(3); // the same value again announces nothing
    studio->setMode("Spectral");
    EXPECT_EQ(gain.count(), 1);
    EXPECT_EQ(mode.count(), 1);
    EXPECT_EQ(any.count(), 2);

    any.clear();
    studio->setMeter(0.5f);
    studio->setPlaybackStart(2);
    studio->setKeyboardAnchor(1.5);
    studio->setReportRevision(4);
    studio->setAlternateZoom(TimeRange{0, 0.5});
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(studio->meter(), 0.5f);

    // The play head is published apart: Studio's observers never hear of it.
    QSignalSpy head(&studio->playbackPosition(), &tq::PlaybackPosition::timeChanged);
    studio->setPlayhead(0);
    EXPECT_EQ(head.count(), 0);
    studio->setPlayhead(1.25);
    studio->setPlayhead(1.25);
    EXPECT_EQ(head.count(), 1);
    EXPECT_EQ(any.count(), 0);
}

TEST_F(StudioState, ANewSelectionResetsTheGainPreviewWithoutRecordingIt) {
    open(clip(2, 4000, 0));
    studio->setSelection(TimeRange{1, 2});
    studio->setSpectralBand(TimeRange{100, 400});
    keyGain(0);
    input(tq::InputEventType::keyDown, [&] { studio->setSelectionGainDB(-6); });
    QSignalSpy selection(studio.get(), &Studio::selectionChanged);

    studio->setSelection(TimeRange{1, 2}); // equal: nothing happens
    EXPECT_EQ(studio->selectionGainDB(), -6);
    EXPECT_EQ(selection.count(), 0);

    input(tq::InputEventType::leftMouseUp, [&] { studio->setSelection(TimeRange{1, 3}); });
    EXPECT_EQ(studio->selectionGainDB(), 0);
    EXPECT_TRUE(studio->spectralBand());
    // The -6 dB is one step; the reset was not a user change.
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Selection gain");
    studio->setSelection(std::nullopt);
    EXPECT_FALSE(studio->spectralBand());
    EXPECT_EQ(selection.count(), 2);
}

TEST_F(StudioState, ChangingTheEditedChannelStopsPlayback) {
    open(clip(2, 4000, 0));
    studio->setPlaying(true);
    studio->setSelectedChannel(std::nullopt); // the same: playback goes on
    EXPECT_TRUE(studio->playing());
    const tq::Uuid token = studio->liveStartID();
    studio->setSelectedChannel(1);
    EXPECT_FALSE(studio->playing());
    EXPECT_NE(studio->liveStartID(), token);
}

TEST_F(StudioState, ARackChangeDropsTheRenderedPreview) {
    open(clip(1, 4000, 0));
    studio->setPreviewClip(clip(1, 1000, 0.5f));
    studio->setPreviewEnabled(true);
    studio->setPlayhead(3);
    EXPECT_EQ(studio->clip().frames(), 1000);
    EXPECT_FALSE(studio->canEdit());
    const int revision = studio->revision();
    studio->setRackTail(true);
    EXPECT_FALSE(studio->previewClip());
    EXPECT_FALSE(studio->previewEnabled());
    EXPECT_EQ(studio->clip().frames(), 4000);
    EXPECT_EQ(studio->revision(), revision + 1);
    EXPECT_EQ(studio->playhead(), 3);
    // Without a preview the rack still changes, but nothing else does.
    studio->setRack({tq::RackEffect(tq::EffectKind::limiter)});
    EXPECT_EQ(studio->rack().size(), 1u);
    EXPECT_EQ(studio->revision(), revision + 1);
}

TEST_F(StudioState, ToggleSidebarLeavesFocusModeFirst) {
    studio->setFocusEditor(true);
    studio->setSidebarVisible(false);
    studio->toggleSidebar();
    EXPECT_FALSE(studio->focusEditor());
    EXPECT_TRUE(studio->sidebarVisible());
    studio->toggleSidebar();
    EXPECT_FALSE(studio->sidebarVisible());
}

} // namespace
