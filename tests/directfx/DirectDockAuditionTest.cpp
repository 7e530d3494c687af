// The dock's "After" on the JACK server of the test run: what our ports play is the rendered
// passage at the matched level (sox measures it), and hiding the dock stops the audition.
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/directfx/DirectViewFixture.hpp"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <regex>
#include <unistd.h>

namespace tq {
namespace {

using namespace directviews;

const std::string ourClient = "tq-direct-dock-" + std::to_string(getpid());

class DirectDockAudition : public DirectDockFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }
};

bool waitFor(const std::function<bool()>& done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(5);
    }
    return true;
}

TEST_F(DirectDockAudition, AfterPlaysAtTheMatchedLevelAndHidingStopsIt) {
    // +6 dB through the compressor's makeup at ratio 1: the louder version is turned down to the
    // untreated level × 0.65.
    const Samples s = test::sine(1000, 48000, 48000 * 6, 0.25);
    load(AudioClip::fromSamples({s, s}, 48000));
    enable(EffectKind::compressor, {{"ratio", 1}, {"threshold", 0}, {"makeup", 6}});
    makeDock();
    click(dock->button("Render"));
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(dock->button("After")->isEnabled());

    devicestest::JackCapture capture("tq-direct-dock-capture-" + std::to_string(getpid()), 2, 48000 * 10);
    click(dock->button("After"));
    ASSERT_TRUE(waitFor([] { return DirectModelFixture::model().playing(); }))
        << dock->message()->text().toStdString();
    ASSERT_EQ(capture.connectFrom(ourClient), 2);
    const size_t from = capture.frames();
    ASSERT_TRUE(waitFor([&] { return capture.frames() > from + 48000 * 3 / 2; }));

    // Hiding the dock stops what plays.
    dock->hide();
    EXPECT_FALSE(model().playing());

    std::vector<float> samples = capture.take()[0];
    size_t first = samples.size(), last = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) > 0.01f) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first + 9600, last);
    const Samples middle(samples.begin() + std::ptrdiff_t(first + 4800),
                         samples.begin() + std::ptrdiff_t(last - 4800));
    const std::string wav = folder.file("played.wav");
    AudioClip::fromSamples({middle}, 48000).writeWav(wav, true);
    const auto result = testsupport::runProcess({"sox", wav, "-n", "stats"});
    std::smatch rms;
    const std::string text = result.output + result.error;
    ASSERT_TRUE(std::regex_search(text, rms, std::regex(R"(RMS lev dB\s+(-?[0-9.]+))"))) << text;
    EXPECT_NEAR(std::stod(rms[1]), 20 * std::log10(0.25 / std::sqrt(2.0) * 0.65), 0.2);
}

} // namespace
} // namespace tq
