// The compare bench tool on the JACK server of the test run: a letter button plays its render on
// the output device (a JACK client records our ports), and the view's leaving ends it.
#include "main/bench/views/ComparisonBenchView.hpp"

#include "main/bench/ComparisonBench.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestSignals.hpp"

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <unistd.h>

using namespace tq;
using racktest::waitUntil;

namespace {

const std::string ourClient = "tq-bench-view-" + std::to_string(getpid());

// The RMS of the recorded stretch, in dB.
double rmsDB(const std::vector<float>& samples, size_t from, size_t count) {
    double sum = 0;
    for (size_t i = from; i < from + count && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return 10 * std::log10(std::max(sum / double(count), 1e-30));
}

class BenchViewJack : public racktest::RackFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }
    void TearDown() override {
        view.reset();
        RackFixture::TearDown();
    }
    std::unique_ptr<ComparisonBenchView> view;
};

TEST_F(BenchViewJack, ALetterPlaysItsRenderAndLeavingTheToolSilencesIt) {
    const Samples tone = test::sine(1000, 48000, 48000 * 4, 0.25);
    open(AudioClip::fromSamples({tone, tone}, 48000));
    ComparisonBench& bench = studio->comparisonBench();
    studio->setRack({RackEffect(EffectKind::eq, {{"low", 6}, {"mid", 6}, {"high", 6}})});
    bench.capture();
    view = std::make_unique<ComparisonBenchView>(*studio, bench);
    view->resize(860, 600);
    view->show();
    QTest::mouseClick(view->buildButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !bench.workerActive(); }));
    ASSERT_EQ(view->auditionButtons().size(), 2u) << bench.message().toStdString();

    devicestest::JackCapture capture("tq-bench-view-capture-" + std::to_string(getpid()), 2, 48000 * 20);
    QTest::mouseClick(view->auditionButtons()[1].button, Qt::LeftButton);
    ASSERT_TRUE(bench.playing()) << bench.message().toStdString();
    EXPECT_TRUE(view->auditionButtons()[1].button->property("prominent").toBool());
    EXPECT_EQ(capture.connectFrom(ourClient), 2);
    size_t from = capture.frames();
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > from + 48000; }, 10));
    // Heard: the matched render well above silence.
    const size_t heard = capture.frames();
    std::vector<float> left = capture.take()[0];
    EXPECT_GT(rmsDB(left, heard - 24000, 24000), -40.0);

    // The tool left (a dock tab switched away): the audition stops and its stream is closed.
    view->hide();
    EXPECT_FALSE(bench.playing());
    EXPECT_EQ(bench.player(), nullptr);
}

} // namespace
