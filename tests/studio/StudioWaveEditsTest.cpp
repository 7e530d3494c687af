// The quick fade and wave gain model, the sample peak and the precision tools of Studio, on
// generated documents; sample peaks of float WAV files checked against sox.
#include "main/studio/SamplePeak.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <QThread>

#include <cmath>
#include <limits>
#include <random>
#include <regex>

using namespace tq;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

AudioClip samples(std::vector<Samples> channels, double rate = 1000) {
    return AudioClip::fromSamples(std::move(channels), rate);
}

} // namespace

class WaveEdits : public StudioFixture {
  protected:
    void settle() {
        for (int i = 0; i < 5000 && studio->busy(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        QCoreApplication::processEvents();
        ASSERT_FALSE(studio->busy());
    }
    std::pair<double, double> fractions() { return WaveFadeShape::fractions(studio->envelopePoints()); }
};

TEST_F(WaveEdits, FadeLengthsClampAndKeepBothCurvatures) {
    open(clip(1, 1000, 0.5f));
    const auto audio = studio->active().clip.channels;
    studio->adjustWaveFade(true, 0.2);
    studio->adjustWaveFade(false, 0.3);
    EXPECT_NEAR(fractions().first, 0.2, 1e-5);
    EXPECT_NEAR(fractions().second, 0.3, 1e-5);
    EXPECT_TRUE(studio->showEnvelope());
    EXPECT_EQ(studio->active().clip.channels, audio);

    studio->bendWaveFade(true, 2);
    studio->bendWaveFade(false, -2);
    studio->adjustWaveFade(true, 0.25);
    const auto& points = studio->envelopePoints();
    EXPECT_EQ(points.front().curve, 2.0);
    EXPECT_EQ(points[points.size() - 2].curve, -2.0);

    const struct { double asked, stored; } curves[] = {{99, 4}, {-99, -4}, {notANumber, 4}, {-1.5, -1.5}};
    for (const auto& c : curves) {
        studio->bendWaveFade(true, c.asked);
        EXPECT_EQ(studio->envelopePoints().front().curve, c.stored) << c.asked;
    }

    studio->adjustWaveFade(true, 0);
    studio->adjustWaveFade(false, 0.6);
    studio->adjustWaveFade(true, 0.5);
    EXPECT_NEAR(fractions().second, 0.48, 1e-9);
    studio->adjustWaveFade(false, 1.5);
    EXPECT_NEAR(fractions().second, 0.98, 1e-9);
    EXPECT_EQ(fractions().first, 0);
    studio->adjustWaveFade(false, notANumber);
    EXPECT_EQ(fractions(), std::make_pair(0.0, 0.0));

    studio->resetWaveCurve();
    ASSERT_EQ(studio->envelopePoints().size(), 2u);
    for (const EnvelopePoint& p : studio->envelopePoints()) {
        EXPECT_EQ(p.gain, 1);
        EXPECT_FALSE(p.curve);
    }
    EXPECT_FALSE(studio->showEnvelope());
    EXPECT_EQ(studio->editorTool(), EditorTool::pointer);
}

TEST_F(WaveEdits, BeginFadeShowsTheRangeAndPicksThePen) {
    open(clip(1, 4000, 0.5f));
    studio->setViewport(TimeRange{0.5, 0.75});
    studio->beginWaveFade(true);
    EXPECT_EQ(studio->viewport().lower, 0);
    EXPECT_EQ(studio->viewport().upper, 1);
    EXPECT_NEAR(fractions().first, 0.15, 1e-12);
    EXPECT_EQ(studio->editorTool(), EditorTool::envelope);
    EXPECT_EQ(studio->inspectorTab(), "Fades");
    studio->setSelection(TimeRange{1, 2});
    studio->beginWaveFade(false);
    EXPECT_NEAR(studio->viewport().lower, 0.25, 1e-12);
    EXPECT_NEAR(studio->viewport().upper, 0.5, 1e-12);
    EXPECT_NEAR(fractions().second, 0.15, 1e-12);
}

TEST_F(WaveEdits, GuardsLeaveEverythingUnchanged) {
    const std::pair<const char*, std::function<void(Studio&)>> guards[] = {
        {"busy", [](Studio& s) { s.setBusy(true); }},
        {"compare", [](Studio& s) { s.setCompare(true); }},
        {"preview", [](Studio& s) { s.setPreviewEnabled(true); }},
    };
    for (const auto& [name, guard] : guards) {
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        open(clip(1, 1000, 0.5f));
        guard(*studio);
        const auto points = studio->envelopePoints();
        studio->beginWaveFade(true);
        studio->adjustWaveFade(false, 0.3);
        studio->bendWaveFade(true, 2);
        studio->setWaveGain(6);
        studio->commitWaveGain();
        EXPECT_EQ(studio->envelopePoints(), points) << name;
        EXPECT_EQ(studio->selectionGainDB(), 0) << name;
        EXPECT_FALSE(studio->selection()) << name;
        EXPECT_EQ(studio->editorTool(), EditorTool::pointer) << name;
        studio->setBusy(false);
    }
    // Without a document nothing happens either, and resetting needs only not to be busy.
    studio = std::make_unique<Studio>();
    studio->setWaveGain(6);
    EXPECT_EQ(studio->selectionGainDB(), 0);
    studio->setEnvelopePoints(WaveFadeShape::points(0.2, 0));
    studio->resetWaveCurve();
    EXPECT_EQ(fractions(), std::make_pair(0.0, 0.0));
}

TEST_F(WaveEdits, GainClampsSelectsTheFileAndCommitsOneUndoableStep) {
    open(clip(2, 2000, 0.25f));
    const struct { double asked, stored; } gains[] = {{30, 12}, {-40, -24}, {notANumber, -24}, {3.3, 3.3}};
    for (const auto& g : gains) {
        studio->setWaveGain(g.asked);
        EXPECT_EQ(studio->selectionGainDB(), g.stored) << g.asked;
    }
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->lower, 0);
    EXPECT_EQ(studio->selection()->upper, 2);
    EXPECT_EQ(sample(), 0.25f);

    studio->setSelection(TimeRange{0.5, 1.0});
    const int revision = studio->revision();
    studio->commitWaveGain(); // 0 dB: nothing
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->revision(), revision);

    studio->setWaveGain(6);
    studio->commitWaveGain();
    EXPECT_EQ(studio->selectionGainDB(), 0);
    settle();
    const Samples& left = studio->active().clip.channel(0);
    EXPECT_EQ(left[499], 0.25f);
    EXPECT_NEAR(left[500], 0.25 * std::pow(10.0, 0.3), 1e-6);
    EXPECT_EQ(left[1000], 0.25f);
    ASSERT_TRUE(studio->lastProcess());
    EXPECT_EQ(studio->lastProcess()->title(), "Gain +6.0 dB");
    studio->undo();
    EXPECT_EQ(studio->active().clip.channel(0)[500], 0.25f);
}

TEST(SamplePeak, FindsTheFirstLoudestSampleOfTheRangeAndChannel) {
    const AudioClip stereo = samples({{0.1f, -0.5f, 0.5f, 0.2f, 0, 0}, {0.5f, 0.3f, -0.5f, 0.9f, 0, 0}});
    const AudioClip silent = samples({Samples(8, 0.0f), Samples(8, 0.0f)});
    const AudioClip nanFirst = samples({{std::nanf(""), 0.25f, -0.25f}});
    Samples longer(100, 0.1f);
    longer[5] = std::nanf("");
    longer[40] = -INFINITY;
    longer[41] = 0.3f;
    longer[70] = -0.3f;
    const AudioClip vectorBlock = samples({longer});
    const struct {
        const char* name;
        const AudioClip& clip;
        std::optional<TimeRange> range;
        std::optional<int> channel;
        std::optional<SamplePeak> want;
    } cases[] = {
        {"whole clip", stereo, std::nullopt, std::nullopt, SamplePeak{3, 1, 0.9f}},
        {"tie: lower channel, earlier frame", stereo, TimeRange{0, 0.003}, std::nullopt,
         SamplePeak{1, 0, 0.5f}},
        {"one channel", stereo, TimeRange{0, 0.003}, 1, SamplePeak{0, 1, 0.5f}},
        {"range start truncates", stereo, TimeRange{0.0029, 0.006}, 0, SamplePeak{2, 0, 0.5f}},
        {"silence: first frame of the range", silent, TimeRange{0.002, 0.005}, 1, SamplePeak{2, 1, 0}},
        {"NaN never wins", nanFirst, std::nullopt, std::nullopt, SamplePeak{1, 0, 0.25f}},
        {"NaN inside a vector block; infinity wins", vectorBlock, std::nullopt, std::nullopt,
         SamplePeak{40, 0, INFINITY}},
        {"first of equal magnitudes after the infinity", vectorBlock, TimeRange{0.041, 0.1}, std::nullopt,
         SamplePeak{41, 0, 0.3f}},
        {"empty range", stereo, TimeRange{0.002, 0.0025}, std::nullopt, std::nullopt},
        {"range past the end", stereo, TimeRange{1, 2}, std::nullopt, std::nullopt},
        {"channel past the last", stereo, std::nullopt, 2, std::nullopt},
        {"negative channel", stereo, std::nullopt, -1, std::nullopt},
        {"NaN range", stereo, TimeRange{notANumber, 1}, std::nullopt, std::nullopt},
        {"no channels", AudioClip(), std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(samplePeak(c.clip, c.range, c.channel), c.want) << c.name;
}

TEST(SamplePeak, AgreesWithSoxAndABruteForceScanOnFloatFiles) {
    tq::testsupport::ScratchFolder folder("tq-sample-peak.");
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
    // Block edges (4096) are where a block-wise search can go wrong.
    for (const size_t frames : {size_t(1), size_t(4095), size_t(4097), size_t(48'000 * 3 + 11)}) {
        std::vector<Samples> channels(2, Samples(frames));
        for (auto& channel : channels)
            for (float& x : channel)
                x = noise(random);
        channels[1][frames - 1] = -0.93f;
        const AudioClip clip = samples(channels, 48000);
        const std::string file = folder.path() + "/noise-" + std::to_string(frames) + ".wav";
        clip.writeWav(file, true);
        for (int channel : {0, 1}) {
            const auto peak = samplePeak(clip, std::nullopt, channel);
            ASSERT_TRUE(peak);
            size_t best = 0;
            for (size_t i = 1; i < frames; ++i)
                if (std::fabs(channels[size_t(channel)][i]) > std::fabs(channels[size_t(channel)][best]))
                    best = i;
            EXPECT_EQ(peak->frame, int64_t(best)) << frames;
            const auto sox = tq::testsupport::runProcess(
                {"sox", file, "-n", "remix", std::to_string(channel + 1), "stats"},
                tq::testsupport::ErrorStream::merged);
            std::smatch high, low;
            ASSERT_TRUE(std::regex_search(sox.output, high, std::regex(R"(Max level\s+(-?[0-9.]+))")))
                << sox.output;
            ASSERT_TRUE(std::regex_search(sox.output, low, std::regex(R"(Min level\s+(-?[0-9.]+))")))
                << sox.output;
            const double level = std::max(std::fabs(std::stod(high[1])), std::fabs(std::stod(low[1])));
            EXPECT_NEAR(peak->value, level, 1e-6) << frames << " " << channel;
        }
    }
}

TEST_F(WaveEdits, LocatingTheSamplePeakMovesThePlayHeadAndReports) {
    std::vector<Samples> channels(2, Samples(4000, 0.1f));
    channels[1][2500] = -0.5f;
    open(samples(channels));
    studio->locateSamplePeak();
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(studio->status(), "Locating sample peak…");
    settle();
    EXPECT_EQ(studio->playhead(), 2.5);
    EXPECT_EQ(studio->status(),
              "Sample peak -6.02 dBFS · " + studio->channelName(1) + " · sample 2500. Press M to mark.");

    studio->setSessions({});
    open(samples({Samples(1000, 0.0f)}));
    studio->setSelection(TimeRange{0.25, 0.5});
    studio->locateSamplePeak();
    settle();
    EXPECT_EQ(studio->playhead(), 0.25);
    EXPECT_TRUE(studio->status().startsWith("Sample peak \u2212\u221e dBFS"));

    // Shorter than a sample: the search ends with a message instead of holding its status.
    studio->setSelection(TimeRange{0.2501, 0.2505});
    studio->locateSamplePeak();
    settle();
    EXPECT_EQ(studio->status(), "No samples to search in this range.");

    // A studio closed while the search runs gets nothing and nothing breaks.
    studio->locateSamplePeak();
    studio.reset();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    studio = std::make_unique<Studio>();
}

TEST_F(WaveEdits, EnvelopeReversalAndReset) {
    open(clip(1, 1000, 0.5f));
    const std::vector<EnvelopePoint> drawn{{Uuid::random(), 0, 0.2, 2.0},
                                           {Uuid::random(), 0.25, 1.5, -1.0},
                                           {Uuid::random(), 1, 0.8, std::nullopt}};
    studio->setEnvelopePoints(drawn);
    studio->reverseEnvelopeShape();
    const auto& reversed = studio->envelopePoints();
    ASSERT_EQ(reversed.size(), 3u);
    const double times[] = {0, 0.75, 1}, gains[] = {0.8, 1.5, 0.2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reversed[i].time, times[i]);
        EXPECT_EQ(reversed[i].gain, gains[i]);
        EXPECT_FALSE(reversed[i].curve);
        for (const EnvelopePoint& old : drawn)
            EXPECT_NE(reversed[i].id, old.id);
    }
    EXPECT_TRUE(studio->showEnvelope());
    EXPECT_EQ(studio->status(),
              "Envelope shape reversed. Apply envelope commits it to the selected channel / region.");

    studio->setShowEnvelope(false);
    studio->resetEnvelopeToUnity();
    ASSERT_EQ(studio->envelopePoints().size(), 2u);
    EXPECT_EQ(studio->envelopePoints()[0].time, 0);
    EXPECT_EQ(studio->envelopePoints()[1].time, 1);
    EXPECT_EQ(studio->envelopePoints()[1].gain, 1);
    EXPECT_TRUE(studio->showEnvelope());
}

TEST_F(WaveEdits, SnappingMovesEdgesToCrossingsOrSaysWhyNot) {
    // A square wave of period 20 samples at 1 kHz: crossings every 10 ms.
    Samples wave(2000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = (i / 10) % 2 == 0 ? 0.5f : -0.5f;
    open(samples({wave}));
    studio->setSelection(TimeRange{0.103, 0.508});
    studio->setPlayhead(1.5);
    studio->snapSelection();
    EXPECT_EQ(studio->selection()->lower, 0.1);
    EXPECT_EQ(studio->selection()->upper, 0.51);
    EXPECT_EQ(studio->playhead(), 0.1);
    EXPECT_EQ(studio->status(), "Selection snapped to nearby left-channel zero crossings (within 10 ms).");

    studio->setSelection(TimeRange{0.101, 0.103});
    studio->snapSelection();
    EXPECT_EQ(studio->selection()->lower, 0.101);
    EXPECT_EQ(studio->status(), "No distinct crossing pair near this selection.");

    studio->setSelection(TimeRange{0, 2.0});
    studio->snapSelection();
    EXPECT_EQ(studio->selection()->lower, 0);
    EXPECT_EQ(studio->selection()->upper, 2.0);

    studio->setSelection(std::nullopt);
    studio->setStatus("");
    studio->setPlayhead(0.717);
    studio->snapSelection();
    EXPECT_EQ(studio->playhead(), 0.72);
    EXPECT_FALSE(studio->selection());
    EXPECT_EQ(studio->status(), "");
}

TEST_F(WaveEdits, AnEnvelopeWithANonFinitePointCommitsNothing) {
    open(clip(1, 1000, 0.5f));
    for (const auto& bad : {EnvelopePoint{Uuid::random(), notANumber, 0.5, {}},
                            EnvelopePoint{Uuid::random(), 0.5, notANumber, {}},
                            EnvelopePoint{Uuid::random(), 0.5, INFINITY, {}}}) {
        studio->setEnvelopePoints({{Uuid::random(), 0, 0.5, {}}, bad, {Uuid::random(), 1, 0.5, {}}});
        studio->applyEnvelope();
        EXPECT_FALSE(studio->busy());
        EXPECT_EQ(sample(), 0.5f);
        EXPECT_FALSE(studio->canUndo());
    }
}
