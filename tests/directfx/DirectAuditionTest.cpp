// The before/after audition on the JACK server of the test run (dummy backend, 48 kHz): which
// passage plays, the matched levels of a +6 dB treatment as sox measures what our ports played,
// a newer request replacing one still being prepared, what stops an audition, the state after the
// passage has played out, and a stored output device that is gone.
#include "main/devices/AudioHardware.hpp"
#include "platform/devices/LoopingPlayer.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/directfx/DirectModelFixture.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <atomic>
#include <cmath>
#include <regex>
#include <unistd.h>

namespace tq {
namespace {

const std::string ourClient = "tq-direct-" + std::to_string(getpid());

AudioClip sineClip(double rate, double seconds, size_t channels = 2, double amplitude = 0.25) {
    return AudioClip::fromSamples(
        std::vector<Samples>(channels, test::sine(1000, rate, int64_t(rate * seconds), amplitude)), rate);
}

class DirectAudition : public DirectModelFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }

    // Opens the clip with the modules set and renders the preview.
    void preview(const AudioClip& clip, tq::ParameterValues compressor = {}) {
        open(clip);
        if (!compressor.empty()) enable(EffectKind::compressor, compressor);
        ASSERT_TRUE(renderAndWait());
        ASSERT_TRUE(model().valid(*studio));
    }
    bool waitFor(const std::function<bool()>& done, double seconds = 10) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            QTest::qWait(5);
        }
        return true;
    }
    // RMS in dB of the first channel between its first and last audible samples (trimmed by 0.1 s),
    // as `sox -n stats` reads it from a WAV of the capture.
    double playedRMS(devicestest::JackCapture& capture) {
        std::vector<float> samples = capture.take()[0];
        size_t first = samples.size(), last = 0;
        for (size_t i = 0; i < samples.size(); ++i)
            if (std::fabs(samples[i]) > 0.01f) {
                first = std::min(first, i);
                last = i;
            }
        EXPECT_LT(first + 9600, last);
        if (first + 9600 >= last) return -200;
        const Samples middle(samples.begin() + std::ptrdiff_t(first + 4800),
                             samples.begin() + std::ptrdiff_t(last - 4800));
        const std::string wav = folder.file("played.wav");
        AudioClip::fromSamples({middle}, 48000).writeWav(wav, true);
        const auto result = testsupport::runProcess({"sox", wav, "-n", "stats"});
        std::smatch rms;
        const std::string text = result.output + result.error;
        EXPECT_TRUE(std::regex_search(text, rms, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << text;
        return rms.empty() ? -200 : std::stod(rms[1]);
    }
    // Auditions and records about 1.5 s of what plays.
    double auditionLevel(bool after) {
        devicestest::JackCapture capture("tq-direct-capture-" + std::to_string(getpid()), 2, 48000 * 10);
        model().audition(*studio, after);
        EXPECT_TRUE(waitFor([] { return model().playing(); }));
        EXPECT_EQ(capture.connectFrom(ourClient), 2);
        const size_t from = capture.frames();
        EXPECT_TRUE(waitFor([&] { return capture.frames() > from + 48000 * 3 / 2; }));
        model().stop();
        return playedRMS(capture);
    }

    testsupport::ScratchFolder folder{"direct-audition-"};
};

TEST_F(DirectAudition, PassageTable) {
    struct Case {
        const char* name;
        double rate;
        double seconds;
        std::optional<TimeRange> selection;
        double playhead;
        double lower;
        double upper;
    };
    const std::vector<Case> cases = {
        {"selection at 5 s", 48000, 30, TimeRange{5, 6}, 0, 5, 25},
        {"selection at 5 s, file ends first", 96000, 12, TimeRange{5, 6}, 0, 5, 12},
        {"2,000,000 frames at 192 kHz", 192000, 30, std::nullopt, 0, 0, 2000000.0 / 192000},
        {"play head", 48000, 30, std::nullopt, 2.5, 2.5, 22.5},
        {"play head below 0", 48000, 30, std::nullopt, -3, 0, 20},
    };
    for (const Case& c : cases) {
        preview(sineClip(c.rate, c.seconds, 1));
        studio->setSelection(c.selection);
        studio->setPlayhead(c.playhead);
        model().audition(*studio, true);
        ASSERT_TRUE(model().auditionPassage()) << c.name;
        EXPECT_DOUBLE_EQ(model().auditionPassage()->lower, c.lower) << c.name;
        EXPECT_NEAR(model().auditionPassage()->upper, c.upper, 1e-9) << c.name;
        EXPECT_EQ(model().message(), "Preparing a matched 20-second comparison passage\u2026");
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(model().playing()) << c.name << ": " << model().message().toStdString();
        model().stop();
        EXPECT_FALSE(model().playing());
        EXPECT_FALSE(model().player());
        studio->closeTab(studio->active().id, false);
    }
}

// +6 dB through the compressor's makeup at ratio 1: both versions play at the untreated level ×
// 0.65, the louder one turned down.
TEST_F(DirectAudition, MatchedLevelsOfASixDecibelTreatment) {
    preview(sineClip(48000, 6), {{"ratio", 1}, {"threshold", 0}, {"makeup", 6}});
    const double expected = 20 * std::log10(0.25 / std::sqrt(2.0) * 0.65);
    const double before = auditionLevel(false);
    EXPECT_EQ(model().message(),
              "Auditioning before \u2022 same passage \u2022 RMS-matched selected output.");
    const double after = auditionLevel(true);
    EXPECT_NEAR(before, expected, 0.2);
    EXPECT_NEAR(after, expected, 0.2);
    EXPECT_NEAR(before, after, 0.2);
}

TEST_F(DirectAudition, LaterRequestsWinAndOtherPlaybackStopsIt) {
    preview(sineClip(48000, 4));
    QStringList messages;
    QObject guard;
    QObject::connect(&model(), &DirectEffectsModel::messageChanged, &guard,
                     [&] { messages.append(model().message()); });
    model().audition(*studio, false);
    model().audition(*studio, true);
    ASSERT_TRUE(waitFor([] { return model().playing(); }));
    QTest::qWait(100);
    EXPECT_EQ(model().message(), "Auditioning after \u2022 same passage \u2022 RMS-matched selected output.");
    EXPECT_FALSE(messages.join('|').contains("Auditioning before")) << messages.join('|').toStdString();
    EXPECT_FALSE(model().preparing());

    studio->togglePlay();
    EXPECT_FALSE(model().playing());
    EXPECT_FALSE(model().player());
    studio->stop();
    ASSERT_TRUE(waitIdle());

    model().audition(*studio, true);
    ASSERT_TRUE(waitFor([] { return model().playing(); }));
    studio->stop();
    EXPECT_FALSE(model().playing());

    model().audition(*studio, true);
    ASSERT_TRUE(waitFor([] { return model().playing(); }));
    model().update(studio->active().id, EffectKind::eq, [](RackEffect& m) { m.enabled = true; });
    EXPECT_FALSE(model().playing());
    EXPECT_FALSE(model().output());
}

TEST_F(DirectAudition, PlayingStaysSetAfterThePassageEnds) {
    preview(sineClip(48000, 1.2));
    model().audition(*studio, false);
    ASSERT_TRUE(waitFor([] { return model().playing(); }));
    ASSERT_TRUE(model().player());
    // The stream closes once the passage has played out; the model still reports the audition.
    ASSERT_TRUE(waitFor([] { return !model().player()->attached(); }));
    EXPECT_TRUE(model().playing());
    EXPECT_TRUE(model().player());
    model().stop();
    EXPECT_FALSE(model().playing());
}

TEST_F(DirectAudition, AStoredOutputThatIsGoneGivesTheDeviceError) {
    preview(sineClip(48000, 2));
    const devicestest::GoneOutputDevice gone;
    ASSERT_FALSE(gone.error().empty());
    model().audition(*studio, true);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message().toStdString(), gone.error());
    EXPECT_FALSE(model().playing());
    EXPECT_FALSE(model().player());
}

TEST_F(DirectAudition, NonFiniteAudioAndInvalidPreviewsPlayNothing) {
    preview(sineClip(48000, 2));
    // A preview with a NaN in the passage: the bench's refusal, nothing plays.
    Samples broken = test::sine(1000, 48000, 96000, 0.25);
    broken[100] = std::nanf("");
    model().setOutput(AudioClip::fromSamples({broken, broken}, 48000));
    model().audition(*studio, true);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message(), "A comparison contains non-finite audio");
    EXPECT_FALSE(model().playing());

    // An edit while the passage is prepared: no message, nothing plays.
    model().clearPreview();
    ASSERT_TRUE(renderAndWait());
    model().audition(*studio, true);
    model().setMessage("unchanged");
    studio->setRevision(studio->revision() + 1);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message(), "unchanged");
    EXPECT_FALSE(model().playing());
    EXPECT_FALSE(model().preparing());
}

} // namespace
} // namespace tq
