#include "main/history/ParameterUndoContext.hpp"
#include "main/loudness/DirectCancellation.hpp"
#include "main/studio/Studio.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/loudness/LoudnessTestSupport.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/TestSupport.hpp"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace tq;

namespace {

class StudioLoudness : public ::testing::Test {
  protected:
    void SetUp() override {
        ParameterUndoContext::active = false;
        ParameterUndoContext::depth = 0;
        studio.timer()->stop();
    }

    void open(const AudioClip& audio) {
        Session session;
        session.name = "take.wav";
        session.original = audio;
        session.clip = audio;
        studio.setSessions({session});
        ASSERT_TRUE(studio.choose(0, true));
    }

    // Turns the main loop until the job has come back; the limit only stops a hung job, and is
    // generous so a loaded machine never trips it.
    void awaitIdle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (studio.busy() && std::chrono::steady_clock::now() < deadline) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec();
        }
        ASSERT_FALSE(studio.busy());
        ASSERT_FALSE(studio.loudnessCancellation());
    }

    bool reportIsCurrent() const {
        return studio.reportRevision() == studio.revision() && studio.reportFile() == studio.active().id &&
               sameValue(studio.reportRange(), studio.selection()) &&
               studio.reportChannel() == studio.selectedChannel();
    }

    Studio studio;
    const AudioClip take = tqtest::programme(48000, 10, 0.3);
};

float peakBetween(const Samples& samples, size_t from, size_t to) {
    float top = 0;
    for (size_t i = from; i < to; ++i)
        top = std::max(top, std::fabs(samples[i]));
    return top;
}

} // namespace

TEST_F(StudioLoudness, PeakNormalisationOfASelectionChangesOnlyThatRegionAsOneUndoStep) {
    open(take);
    studio.setSelection(TimeRange{2, 3});
    studio.setLoudnessMode("Peak");
    studio.setLoudnessTarget(-1);
    const size_t historyBefore = studio.active().history.size();
    studio.normalizeLoudness();
    EXPECT_TRUE(studio.busy());
    awaitIdle();

    const AudioClip& edited = studio.active().clip;
    for (size_t c = 0; c < 2; ++c) {
        const Samples &now = edited.channel(c), &was = take.channel(c);
        EXPECT_TRUE(std::equal(now.begin(), now.begin() + 96000, was.begin()));
        EXPECT_TRUE(std::equal(now.begin() + 144000, now.end(), was.begin() + 144000));
    }
    const float regionPeak = std::max(peakBetween(edited.channel(0), 96000, 144000),
                                      peakBetween(edited.channel(1), 96000, 144000));
    EXPECT_NEAR(20 * std::log10(regionPeak), -1, 1e-4);
    EXPECT_TRUE(studio.status().startsWith("Achieved -1.00 dBFS \u00b7 peak -1.00 dBFS"))
        << studio.status().toStdString();
    EXPECT_FALSE(studio.status().contains("constrained"));
    EXPECT_EQ(studio.reportLabel(), "After normalisation \u00b7 processed region");
    ASSERT_TRUE(studio.report() && studio.loudnessBefore());
    EXPECT_EQ(studio.loudnessComparisonRevision(), studio.revision());
    EXPECT_TRUE(reportIsCurrent());

    ASSERT_EQ(studio.active().history.size(), historyBefore + 1);
    EXPECT_EQ(studio.active().history.back().label, "Peak normalisation");
    studio.undo();
    EXPECT_EQ(studio.active().clip.channels, take.channels);
    EXPECT_FALSE(reportIsCurrent());
}

TEST_F(StudioLoudness, SelectedChannelAloneIsNormalised) {
    open(take);
    studio.setSelectedChannel(1);
    studio.setLoudnessMode("RMS");
    studio.setLoudnessTarget(-20);
    studio.normalizeLoudness();
    awaitIdle();
    EXPECT_EQ(studio.active().clip.channels[0], take.channels[0]);
    EXPECT_NE(studio.active().clip.channel(1), take.channel(1));
    EXPECT_EQ(studio.active().clip.frames(), take.frames());
}

TEST_F(StudioLoudness, ConstrainedResultSaysSoInItsStatus) {
    open(take);
    studio.setLoudnessMode("LUFS");
    studio.setLoudnessTarget(-6);
    studio.setPeakCeiling(-1);
    studio.normalizeLoudness();
    awaitIdle();
    EXPECT_TRUE(studio.status().endsWith(" \u00b7 target constrained by peak ceiling or limiting"))
        << studio.status().toStdString();
}

TEST_F(StudioLoudness, StartersRefuseSilentlyWhileBusyComparingOrPreviewing) {
    open(take);
    studio.setStatus("before");
    studio.setBusy(true);
    studio.normalizeLoudness();
    studio.measureAudio();
    EXPECT_FALSE(studio.loudnessCancellation());
    studio.setBusy(false);

    studio.setCompare(true);
    studio.normalizeLoudness();
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), "before");
    studio.measureAudio(); // measures what is heard, comparison or not
    EXPECT_TRUE(studio.busy());
    awaitIdle();
    EXPECT_TRUE(studio.report());
    EXPECT_TRUE(studio.status().startsWith("Analysis complete \u00b7 take.wav \u00b7 full file"));
    studio.setCompare(false);

    studio.setPreviewEnabled(true);
    studio.setStatus("before");
    studio.normalizeLoudness();
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), "before");
}

TEST_F(StudioLoudness, CancelledJobsLeaveAudioHistoryAndReportAlone) {
    open(take);
    const size_t history = studio.active().history.size();
    studio.normalizeLoudness();
    studio.cancelLoudness();
    EXPECT_EQ(studio.status(), "Cancelling loudness processing\u2026");
    awaitIdle();
    EXPECT_EQ(studio.status(), "Loudness processing cancelled; audio unchanged.");
    EXPECT_EQ(studio.active().clip.channels, take.channels);
    EXPECT_EQ(studio.active().history.size(), history);

    studio.measureAudio();
    studio.cancelLoudness();
    awaitIdle();
    EXPECT_EQ(studio.status(), "Loudness measurement cancelled; audio unchanged.");
    EXPECT_FALSE(studio.report());
}

TEST_F(StudioLoudness, ResultsOfAChangedSelectionAreDiscarded) {
    open(take);
    studio.normalizeLoudness();
    studio.setSelection(TimeRange{0, 0.5});
    awaitIdle();
    EXPECT_EQ(studio.status(), "Discarded stale loudness result; audio unchanged.");
    EXPECT_EQ(studio.active().clip.channels, take.channels);

    studio.measureAudio();
    studio.setSelectedChannel(0);
    awaitIdle();
    EXPECT_EQ(studio.status(), "Discarded stale loudness measurement.");
    EXPECT_FALSE(studio.report());
}

TEST_F(StudioLoudness, MeasurementCarriesTruePeakOnlyWhereTheMeterWorks) {
    open(tqtest::programme(22050, 2));
    studio.measureAudio();
    awaitIdle();
    ASSERT_TRUE(studio.report());
    EXPECT_FALSE(studio.report()->truePeak);
    EXPECT_TRUE(reportIsCurrent());

    open(tqtest::programme(48000, 2));
    studio.setSelection(TimeRange{0.5, 1.5});
    studio.measureAudio();
    awaitIdle();
    ASSERT_TRUE(studio.report() && studio.report()->truePeak);
    EXPECT_EQ(studio.reportLabel(), "take.wav \u00b7 selection");
    EXPECT_TRUE(reportIsCurrent());
}

TEST_F(StudioLoudness, RefusedNormalisationReportsItsMessage) {
    open(AudioClip::fromSamples({Samples(48000, 0.0f), Samples(48000, 0.0f)}, 48000));
    studio.normalizeLoudness();
    awaitIdle();
    EXPECT_EQ(studio.status(), "Cannot normalise silence. LUFS needs at least 400 ms of measurable audio.");
}

namespace {

constexpr const char* kUnderLimitChild = "TQ_NORMALISE_UNDER_ADDRESS_LIMIT";

} // namespace

// A normalisation's working memory is compared with the room left before it starts: under an
// address-space limit (a child process of this test) too small for the copy of a long file it is
// refused at once, in words, with the document as it was; with the limit lifted it runs.
TEST_F(StudioLoudness, ANormalisationTheRoomLeftCannotHoldIsRefusedBeforeItStarts) {
    if (TQ_ADDRESS_SANITIZED)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (testsupport::ranInChildProcess(kUnderLimitChild)) return;
    // 40 million frames: 160 MB of samples, with 96 MB of address space left beside them.
    open(AudioClip::fromSamples({Samples(40'000'000, 0.25f)}, 48000));
    studio.setLoudnessMode(QStringLiteral("Peak"));
    studio.setLoudnessTarget(-1);
    studio.setRemoveDC(false);
    const Channel before = studio.active().clip.channels[0];
    const rlimit limited{rlim_t(testsupport::mappedBytes() + (std::uint64_t(96) << 20)), RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
    EXPECT_LT(memoryRoomBytes(), std::uint64_t(100) << 20);
    studio.normalizeLoudness();
    // Refused there and then: nothing was started.
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status().toStdString(), kMemoryRanOutMessage);
    EXPECT_EQ(studio.active().clip.channels[0], before);
    EXPECT_TRUE(studio.active().history.empty());

    const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &lifted), 0);
    studio.normalizeLoudness();
    awaitIdle();
    EXPECT_TRUE(studio.status().startsWith(QStringLiteral("Achieved -1.00 dBFS")))
        << studio.status().toStdString();
    ASSERT_EQ(studio.active().history.size(), 1u);
}
