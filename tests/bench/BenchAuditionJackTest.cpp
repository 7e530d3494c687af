// The compare bench's audition on the JACK server of the test run (dummy backend, 48 kHz), as a
// JACK client records what our ports play: the level is the render's gain × the listening volume,
// matched renders play at one level under the peak ceiling, and a stored output device that is
// gone gives the device's error.
#include "main/bench/ComparisonBench.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestSignals.hpp"

#include <regex>
#include <unistd.h>

using namespace tq;
using racktest::waitUntil;

namespace {

const std::string ourClient = "tq-bench-" + std::to_string(getpid());

class BenchAuditionJack : public racktest::RackFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }
    void SetUp() override {
        RackFixture::SetUp();
        bench = &studio->comparisonBench();
    }
    void TearDown() override {
        bench->stop();
        RackFixture::TearDown();
    }
    // A 1 kHz tone at `amplitude`, and two snapshots: louder by the tone EQ, and bypassed.
    void buildTone(double amplitude) {
        const Samples tone = test::sine(1000, 48000, 48000 * 4, amplitude);
        open(AudioClip::fromSamples({tone, tone}, 48000));
        studio->setRack({RackEffect(EffectKind::eq, {{"low", 6}, {"mid", 6}, {"high", 6}})});
        bench->capture();
        studio->setRackBypassed(true);
        bench->capture();
        bench->build();
        ASSERT_TRUE(waitUntil([&] { return !bench->workerActive(); }));
        ASSERT_EQ(bench->renders().size(), 3u) << bench->message().toStdString();
    }
    // What sox reads as the RMS (dB) and peak (dB) of about a second of what our ports played
    // while `id` was auditioned, past its fade-in.
    std::pair<double, double> played(const Uuid& id) {
        devicestest::JackCapture capture("tq-bench-capture-" + std::to_string(getpid()), 2, 48000 * 10);
        bench->audition(id);
        EXPECT_TRUE(bench->playing()) << bench->message().toStdString();
        EXPECT_EQ(capture.connectFrom(ourClient), 2);
        const size_t from = capture.frames();
        EXPECT_TRUE(waitUntil([&] { return capture.frames() > from + 48000 * 2; }, 10));
        const std::vector<float> left = capture.take()[0];
        bench->stop();
        // The second after the first half second of sound: the fade and the port connection are done.
        size_t first = 0;
        while (first < left.size() && std::fabs(left[first]) < 1e-4f)
            ++first;
        if (first + 48000 / 2 + 48000 > left.size()) {
            ADD_FAILURE() << "too little sound";
            return {-200, -200};
        }
        const Samples middle(left.begin() + std::ptrdiff_t(first + 24000),
                             left.begin() + std::ptrdiff_t(first + 72000));
        const std::string wav = folder.path() + "/played.wav";
        AudioClip::fromSamples({middle}, 48000).writeWav(wav, true);
        const auto sox = testsupport::runProcess({"sox", wav, "-n", "stats"});
        std::smatch rms, peak;
        const std::string text = sox.output + sox.error;
        EXPECT_TRUE(std::regex_search(text, rms, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << text;
        EXPECT_TRUE(std::regex_search(text, peak, std::regex(R"(Pk lev dB\s+(-?[0-9.]+))"))) << text;
        if (rms.empty() || peak.empty()) return {-200, -200};
        return {std::stod(rms[1]), std::stod(peak[1])};
    }

    ComparisonBench* bench = nullptr;
    testsupport::ScratchFolder folder{"tq-bench-jack."};
};

TEST_F(BenchAuditionJack, LevelsAreGainTimesVolumeAndMatched) {
    buildTone(0.5);
    bench->setMonitor(0.5);
    const std::vector<double> gains = bench->gains();
    std::vector<double> levels;
    for (size_t i = 0; i < bench->renders().size(); ++i) {
        SCOPED_TRACE(i);
        const BenchRender& render = bench->renders()[i];
        // Over whole cycles of the tone the render's own level is its RMS.
        const double expected = 20 * std::log10(render.statistics.rms * gains[i] * 0.5);
        const auto [rms, peak] = played(render.id);
        EXPECT_NEAR(rms, expected, 0.1);
        EXPECT_LE(peak, 20 * std::log10(0.98 * 0.5) + 0.05);
        levels.push_back(rms);
    }
    EXPECT_NEAR(levels[1], levels[0], 0.1);
    EXPECT_NEAR(levels[2], levels[0], 0.1);
}

// While the bench plays through the output the output meters read it (a -6 dBFS tone, matched
// and at half volume, peaks near -12 dBFS) and the transport shows it playing; the play key
// pauses it, and the meters idle.
TEST_F(BenchAuditionJack, TheOutputMetersAndTheTransportShowTheAudition) {
    buildTone(0.5);
    bench->setMonitor(0.5);
    StereoMeterModel& meters = studio->liveSpectrum().meters();
    studio->timer()->start(); // the program's 1/30 s step feeds the meters
    EXPECT_FALSE(studio->auditionPlaying());
    bench->audition(bench->renders()[2].id);
    ASSERT_TRUE(bench->playing()) << bench->message().toStdString();
    EXPECT_TRUE(studio->auditionPlaying());
    EXPECT_FALSE(studio->playing()) << "the document's playback stays off";
    const double expected = 20 * std::log10(0.5 * bench->gains()[2] * 0.5);
    EXPECT_TRUE(waitUntil([&] { return meters.frame().active && meters.frame().peakL > expected - 1; }, 10))
        << meters.frame().peakL << " dBFS, expected about " << expected;
    EXPECT_NEAR(meters.frame().peakL, expected, 1);
    EXPECT_NEAR(meters.frame().peakR, expected, 1);

    studio->togglePlay();
    EXPECT_FALSE(bench->playing());
    EXPECT_FALSE(studio->auditionPlaying());
    EXPECT_FALSE(studio->playing());
    EXPECT_FALSE(meters.frame().active);
}

// The loop builder's and the direct effects' auditions show on the output meters and as playing
// too. One audition plays at a time (the studio's meter ring takes one writer): each that begins
// stops the one playing; the play key stops whichever plays.
TEST_F(BenchAuditionJack, EveryAuditionShowsOnTheMetersOneAtATime) {
    buildTone(0.5);
    studio->setRackBypassed(false);
    bench->setMonitor(0.5);
    StereoMeterModel& meters = studio->liveSpectrum().meters();
    studio->timer()->start();
    const auto reads = [&](double expected) {
        const bool near = waitUntil(
            [&] { return meters.frame().active && std::abs(meters.frame().peakL - expected) < 1.5; }, 10);
        EXPECT_TRUE(near) << meters.frame().peakL << " dBFS, expected about " << expected;
        EXPECT_NEAR(meters.frame().peakR, expected, 1.5);
    };

    // The loop builder: the -6 dBFS tone at half volume.
    LoopBuilderState loop(studio->clip(), QStringLiteral("tone"), std::nullopt, studio.get());
    loop.audition(0.5);
    ASSERT_TRUE(waitUntil([&] { return loop.auditioning(); })) << loop.message().toStdString();
    EXPECT_TRUE(studio->auditionPlaying());
    EXPECT_FALSE(studio->playing());
    reads(20 * std::log10(0.5 * 0.5));

    // The bench takes over from it.
    bench->audition(bench->renders()[2].id);
    ASSERT_TRUE(bench->playing()) << bench->message().toStdString();
    EXPECT_FALSE(loop.auditioning()) << "one audition at a time";
    EXPECT_TRUE(studio->auditionPlaying());
    reads(20 * std::log10(0.5 * bench->gains()[2] * 0.5));
    studio->togglePlay();
    EXPECT_FALSE(bench->playing());
    EXPECT_FALSE(studio->auditionPlaying());

    // The direct effects' after.
    DirectEffectsModel& direct = DirectEffectsModel::shared();
    direct.update(studio->active().id, EffectKind::eq, [](RackEffect& module) {
        module.enabled = true;
        module.values["mid"] = 6;
    });
    direct.render(*studio);
    ASSERT_TRUE(waitUntil([&] { return !direct.working() && direct.valid(*studio); }, 60))
        << direct.message().toStdString();
    direct.audition(*studio, true);
    ASSERT_TRUE(waitUntil([&] { return direct.playing(); })) << direct.message().toStdString();
    EXPECT_TRUE(studio->auditionPlaying());
    EXPECT_TRUE(waitUntil([&] { return meters.frame().active && meters.frame().peakL > -30; }, 10))
        << meters.frame().peakL << " dBFS";

    // The loop builder takes over from it; the play key stops the loop builder.
    loop.audition(0.5);
    ASSERT_TRUE(waitUntil([&] { return loop.auditioning(); }));
    EXPECT_FALSE(direct.playing());
    EXPECT_TRUE(studio->auditionPlaying());
    studio->togglePlay();
    EXPECT_FALSE(loop.auditioning());
    EXPECT_FALSE(studio->auditionPlaying());
    EXPECT_FALSE(meters.frame().active);
}

TEST_F(BenchAuditionJack, AStoredOutputThatIsGoneGivesTheDeviceError) {
    buildTone(0.25);
    const devicestest::GoneOutputDevice gone;
    ASSERT_FALSE(gone.error().empty());
    bench->audition(bench->renders()[0].id);
    EXPECT_EQ(bench->message().toStdString(), "Audition could not start: " + gone.error());
    EXPECT_FALSE(bench->playing());
    EXPECT_FALSE(bench->player());
}

} // namespace
