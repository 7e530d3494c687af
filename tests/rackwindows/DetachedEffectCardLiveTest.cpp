// On the JACK server of the test run: the effect card's power switch, pressed while the rack plays
// live, changes what is heard.
#include "DetachedRackSupport.hpp"

#include "main/rackwindows/views/DetachedEffectCard.hpp"

#include <QAbstractButton>

#include <algorithm>

using namespace tq;
using racktests::waitUntil;

namespace {

class EffectCardLive : public racktests::RackViewFixture {
  protected:
    void TearDown() override {
        // Leaves the server whatever the checks said.
        if (studio) studio->stop();
        RackViewFixture::TearDown();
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

TEST_F(EffectCardLive, ThePowerSwitchChangesWhatPlays) {
    open(tone(8, 0.05f));
    // 18 dB of makeup: about eight times the level while the slot is on.
    const RackEffect compressor(EffectKind::compressor, {{"ratio", 1}, {"threshold", 0}, {"makeup", 18}});
    studio->setRack({compressor});
    DetachedEffectCard card(*studio, compressor.id, 0, studio->rackViewUpdates());
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    EXPECT_GT(loudest(0.4), 0.3f);

    QTest::mouseClick(card.powerButton(), Qt::LeftButton);
    ASSERT_FALSE(studio->rack()[0].enabled);
    // Let the meter's hold of the louder level pass.
    loudest(0.3);
    EXPECT_NEAR(loudest(0.5), 0.05f, 0.01f);
    EXPECT_TRUE(studio->playing());

    QTest::mouseClick(card.powerButton(), Qt::LeftButton);
    loudest(0.2);
    EXPECT_GT(loudest(0.5), 0.3f);
}

} // namespace
