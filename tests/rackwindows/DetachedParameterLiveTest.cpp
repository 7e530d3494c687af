// On the JACK server of the test run: dragging a DetachedParameter while the rack plays live
// changes what is heard at once, in place, without restarting playback.
#include "main/history/ParameterEventFilter.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/DetachedParameter.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QTest>

#include <chrono>

using namespace tq;

namespace {

template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(5);
    }
    return true;
}

class DetachedParameterLive : public StudioFixture {
  protected:
    void TearDown() override {
        // Leaves the server whatever the checks said.
        if (studio) studio->stop();
        StudioFixture::TearDown();
    }
    // The loudest meter reading over `seconds` of ticks.
    float loudest(double seconds) {
        float most = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            QTest::qWait(20);
            studio->tick();
            most = std::max(most, studio->meter());
        }
        return most;
    }
};

TEST_F(DetachedParameterLive, ADragChangesTheLevelWithoutARestart) {
    const double rate = 48000;
    open(AudioClip::fromSamples(std::vector<Samples>(2, Samples(size_t(8 * rate), 0.05f)), rate));
    RackEffect compressor(EffectKind::compressor, {{"ratio", 1}, {"threshold", 0}});
    studio->setRack({compressor});
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    ASSERT_TRUE(studio->livePlayer());
    const Uuid started = studio->liveStartID();
    LiveRackPlayer* player = studio->livePlayer();
    const float before = loudest(0.3);
    EXPECT_NEAR(before, 0.05f, 0.01f);

    ParameterEventFilter hook;
    qApp->installEventFilter(&hook);
    DetachedParameter makeup(*studio, compressor.id, *EffectKind(EffectKind::compressor).parameter("makeup"),
                             studio->rackViewUpdates());
    makeup.resize(200, makeup.sizeHint().height());
    makeup.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&makeup));
    ParameterSlider* slider = makeup.slider();
    const QPoint left = slider->mapTo(&makeup, QPoint(6, slider->height() / 2));
    const QPoint right = slider->mapTo(&makeup, QPoint(slider->width() - 2, slider->height() / 2));
    QTest::mousePress(makeup.windowHandle(), Qt::LeftButton, {}, left);
    QTest::mouseMove(makeup.windowHandle(), (left + right) / 2);
    QTest::mouseMove(makeup.windowHandle(), right);
    QTest::mouseRelease(makeup.windowHandle(), Qt::LeftButton, {}, right);
    qApp->removeEventFilter(&hook);
    EXPECT_EQ(studio->rack()[0].values.at("makeup"), 18);

    // 18 dB of makeup gain: about eight times the level, heard by the same run.
    const float after = loudest(0.5);
    EXPECT_GT(after, 0.3f);
    EXPECT_TRUE(studio->playing());
    EXPECT_EQ(studio->liveStartID(), started);
    EXPECT_EQ(studio->livePlayer(), player);
}

} // namespace
