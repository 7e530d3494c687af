// The live repair preview's model: the words and messages update() sends, preparation dropped when
// overtaken, Apply committing exactly the offline tool as one labelled step, and the refusals that
// keep a stale or impossible repair from reaching the document.
#include "main/restoration/RepairPreview.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace tq;
using namespace tq::restorationtest;

namespace {

const QString kLive =
    QStringLiteral("LIVE \u00b7 Adjust while playing. Apply commits this tool; the rack remains separate.");
const QString kBypass = QStringLiteral("BYPASS \u00b7 Hearing the unprocessed source.");
const QString kMicroHint = QStringLiteral("Select a click up to 10 ms, with audio on both sides.");
const QString kStereoHint = QStringLiteral("Stereo Field needs both channels of a stereo file.");

class RepairPreviewTest : public ::testing::Test, public StudioFixture {
  protected:
    RepairMasterSettings& settings() { return studio.repairSettings(); }
    void prepared() {
        preview.prepare(studio, settings());
        ASSERT_TRUE(waitUntil([&] { return preview.audio() != nullptr; }));
    }
    void applied() {
        preview.apply(studio, settings());
        ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }));
    }
    RepairPreview preview;
};

// Frames as a selection in seconds.
std::optional<TimeRange> frames(int64_t start, int64_t end, double rate = 48000) {
    return TimeRange{double(start) / rate, double(end) / rate};
}

} // namespace

TEST_F(RepairPreviewTest, UpdateSendsTheWordsAndSaysWhatIsHeard) {
    const AudioClip stereo = material(2, 48000, 1);
    open(studio, stereo);
    struct Case {
        const char* what;
        QString tool;
        std::optional<TimeRange> selection;
        bool enabled;
        bool ready;
        QString message;
        double toolWord, start, end;
    };
    const int64_t last = stereo.frames();
    const Case cases[] = {
        {"impulse, whole file", "Impulse Clean", std::nullopt, true, true, kLive, 0, 0, double(last)},
        {"unknown tool counts as impulse", "Spectral magic", std::nullopt, true, true, kLive, 0, 0,
         double(last)},
        {"micro mend, 10 ms", "Micro Mend", frames(1000, 1480), true, true, kLive, 1, 1000, 1480},
        {"micro mend, one frame more", "Micro Mend", frames(1000, 1481), true, false, kMicroHint, 1, 1000,
         1481},
        {"micro mend, no selection", "Micro Mend", std::nullopt, true, false, kMicroHint, 1, 0, double(last)},
        {"micro mend from frame 0", "Micro Mend", frames(0, 100), true, false, kMicroHint, 1, 0, 100},
        {"micro mend to the last frame", "Micro Mend", frames(last - 100, last), true, false, kMicroHint, 1,
         double(last - 100), double(last)},
        {"stereo field on stereo", "Stereo Field", frames(4800, 9600), true, true, kLive, 2, 4800, 9600},
        {"colour in bypass", "Harmonic Colour", std::nullopt, false, true, kBypass, 3, 0, double(last)},
    };
    prepared();
    EXPECT_EQ(studio.repairAudio(), preview.audio());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings().setTool(c.tool);
        studio.setSelection(c.selection);
        preview.setEnabled(c.enabled);
        preview.update(studio, settings());
        EXPECT_EQ(preview.ready(), c.ready);
        EXPECT_EQ(preview.message(), c.message);
        const auto& words = preview.values();
        EXPECT_EQ(words[0], c.toolWord);
        EXPECT_EQ(words[9], c.start);
        EXPECT_EQ(words[10], c.end);
        EXPECT_EQ(words[11], c.ready && c.enabled ? 1.0 : 0.0);
        EXPECT_EQ(words[1], settings().sensitivity());
        EXPECT_EQ(words[8], settings().mix());
    }
}

TEST_F(RepairPreviewTest, StereoFieldNeedsExactlyTwoChannels) {
    for (size_t channels : {1u, 3u}) {
        SCOPED_TRACE(channels);
        Studio other;
        other.timer()->stop();
        open(other, material(channels, 48000, 0.5));
        RepairPreview own;
        own.prepare(other, other.repairSettings());
        ASSERT_TRUE(waitUntil([&] { return own.audio() != nullptr; }));
        other.repairSettings().setTool("Stereo Field");
        own.update(other, other.repairSettings());
        EXPECT_FALSE(own.ready());
        EXPECT_EQ(own.message(), kStereoHint);
        EXPECT_EQ(own.values()[11], 0.0);
    }
    // One channel of a stereo file chosen for editing is a mono source too.
    open(studio, material(2, 48000, 0.5));
    studio.setSelectedChannel(1);
    prepared();
    EXPECT_EQ(preview.audio()->input().channelCount(), 1u);
    EXPECT_EQ(preview.audio()->matrix(), std::vector<double>{1});
}

TEST_F(RepairPreviewTest, OnlyTheLatestPreparationOfTheActiveDocumentIsInstalled) {
    open(studio, material(2, 48000, 2), "a.wav");
    QSignalSpy installed(&preview, &RepairPreview::audioChanged);
    preview.prepare(studio, settings());
    preview.prepare(studio, settings());
    ASSERT_TRUE(waitUntil([&] { return preview.audio() != nullptr; }));
    settle();
    EXPECT_EQ(installed.count(), 1);
    EXPECT_EQ(preview.message(), kLive);

    // A switch of document before the result lands drops it.
    open(studio, material(2, 48000, 2), "b.wav");
    preview.prepare(studio, settings());
    studio.setCurrent(0);
    settle();
    EXPECT_EQ(preview.audio(), nullptr);
    EXPECT_EQ(studio.repairAudio(), nullptr);
}

TEST_F(RepairPreviewTest, PreparingWithoutAFileOrInCompareSaysWhy) {
    preview.prepare(studio, settings());
    EXPECT_EQ(preview.message(), "Open a file to preview a repair tool.");
    open(studio, material(2, 48000, 0.5));
    prepared();
    EXPECT_EQ(preview.message(), kLive);
    studio.setCompare(true);
    preview.prepare(studio, settings());
    EXPECT_EQ(preview.message(), "Turn off A/B compare to preview a repair tool.");
    EXPECT_EQ(preview.audio(), nullptr);
    EXPECT_EQ(studio.repairAudio(), nullptr);
    EXPECT_FALSE(preview.ready());
}

TEST_F(RepairPreviewTest, ApplyCommitsEachToolExactlyAsItsOfflineFunction) {
    const AudioClip stereo = material(2, 48000, 1);
    struct Case {
        const char* tool;
        std::optional<TimeRange> selection;
        AudioClip expected;
    };
    const std::vector<double> widths{0, 125, 160}, drives{3, 8, 12};
    const Case cases[] = {
        {"Impulse Clean", std::nullopt, spikesRemoved(stereo, std::nullopt, 85)},
        {"Micro Mend", frames(995, 1000), shortClickRepaired(stereo, *frames(995, 1000))},
        {"Stereo Field", frames(4800, 24000),
         bandMastered(stereo, frames(4800, 24000), widths, drives, 35, false)},
        {"Harmonic Colour", std::nullopt, bandMastered(stereo, std::nullopt, widths, drives, 35, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        studio.setSessions({});
        open(studio, stereo);
        settings().setTool(c.tool);
        settings().setSensitivity(85);
        settings().setWidths(widths);
        settings().setDrives(drives);
        settings().setMix(35);
        studio.setSelection(c.selection);
        preview.setEnabled(true);
        prepared();
        ASSERT_TRUE(preview.ready());
        applied();
        const AudioClip& result = studio.active().clip;
        for (size_t ch = 0; ch < 2; ++ch)
            EXPECT_EQ(result.channel(ch), c.expected.channel(ch));
        EXPECT_NE(result.channel(0), stereo.channel(0));
        ASSERT_FALSE(studio.active().history.empty());
        EXPECT_EQ(studio.active().history.back().label, c.tool);
        EXPECT_EQ(studio.status(), QString(c.tool) + " applied. Compare A/B or undo to go back.");
        EXPECT_FALSE(preview.enabled());
        EXPECT_EQ(preview.audio(), nullptr);
        EXPECT_EQ(studio.repairAudio(), nullptr);
    }
}

TEST_F(RepairPreviewTest, ApplyOnASelectedChannelChangesOnlyThatChannel) {
    const AudioClip stereo = material(2, 48000, 1);
    open(studio, stereo);
    studio.setSelectedChannel(1);
    settings().setTool("Harmonic Colour");
    settings().setDrives({6, 6, 6});
    prepared();
    applied();
    const AudioClip mono({stereo.channels[1]}, stereo.rate);
    const AudioClip expected = bandMastered(mono, std::nullopt, {100, 100, 100}, {6, 6, 6}, 30, true);
    EXPECT_EQ(studio.active().clip.channels[0], stereo.channels[0]);
    EXPECT_EQ(studio.active().clip.channel(1), expected.channel(0));
}

TEST_F(RepairPreviewTest, ApplyRefusesAStaleSourceAMicroMendWithoutSelectionAndABusyStudio) {
    const AudioClip stereo = material(2, 48000, 1);
    open(studio, stereo);

    // Undone or edited since preparing: the prepared copy would replace newer audio.
    prepared();
    studio.commit("Other edit", material(2, 48000, 1, 9));
    const int revision = studio.revision();
    preview.apply(studio, settings());
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.revision(), revision);

    // Micro Mend is never ready without a selection; Apply does nothing.
    settings().setTool("Micro Mend");
    studio.setSelection(std::nullopt);
    prepared();
    EXPECT_FALSE(preview.ready());
    preview.apply(studio, settings());
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.revision(), revision);

    settings().setTool("Impulse Clean");
    preview.update(studio, settings());
    studio.setBusy(true);
    preview.apply(studio, settings());
    EXPECT_NE(preview.audio(), nullptr); // nothing happened, not even the cancel
    studio.setBusy(false);
}

TEST_F(RepairPreviewTest, ASwitchDuringApplyDropsTheResultAndClearsBusy) {
    open(studio, material(2, 48000, 3), "a.wav");
    open(studio, material(2, 48000, 1), "b.wav");
    settings().setTool("Harmonic Colour");
    settings().setDrives({12, 12, 12});
    prepared();
    const AudioClip before = studio.active().clip;
    preview.apply(studio, settings());
    ASSERT_TRUE(studio.busy());
    studio.setCurrent(0);
    ASSERT_TRUE(waitUntil([&] { return !studio.busy(); }));
    EXPECT_TRUE(sameValue(studio.sessions()[1].clip, before));
    EXPECT_TRUE(studio.sessions()[1].history.empty());
}

TEST_F(RepairPreviewTest, CancelClearsTheRepairSpectrumAndDropsTheStage) {
    open(studio, material(2, 48000, 0.5));
    prepared();
    studio.repairSpectrum().begin(48000, QStringLiteral("After repair"));
    preview.cancel(studio, false);
    EXPECT_FALSE(studio.repairSpectrum().running());
    EXPECT_EQ(studio.repairAudio(), nullptr);
    EXPECT_FALSE(preview.ready());
    EXPECT_EQ(preview.message(), kLive); // the message stays
}
