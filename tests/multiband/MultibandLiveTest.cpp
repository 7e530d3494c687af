// The band reading while the live rack plays on the JACK server of the test run: a loud 50 Hz tone
// over band 0's threshold shows on the band's meter and stops showing once the band is bypassed;
// no reading when stopped, for an unknown slot, a switched-off slot and band 4.
#include "main/multiband/MultibandReduction.hpp"
#include "main/multiband/views/MultibandReductionMeter.hpp"
#include "main/studio/Studio.hpp"

#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

using namespace tq;

namespace {

template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(10);
    }
    return true;
}

TEST(MultibandLive, ALoudLowToneShowsOnItsBandUntilBypassed) {
    Studio studio;
    studio.timer()->stop();
    Samples tone(48000 * 20);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.9 * std::sin(2 * std::numbers::pi * 50 * double(i) / 48000));
    Session session;
    session.name = "tone";
    session.original = AudioClip::fromSamples({tone, tone}, 48000);
    session.clip = session.original;
    studio.setSessions({session});
    ASSERT_TRUE(studio.choose(0, true));
    RackEffect effect(EffectKind::multiband, {{"mb0threshold", -40}});
    studio.setRack({effect});
    EXPECT_EQ(multibandReduction(studio, effect.id, 0), 0) << "nothing plays";

    studio.setListeningVolume(0);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();

    MultibandReductionMeter meter(studio, effect.id, 0);
    EXPECT_TRUE(waitUntil([&] {
        meter.tick();
        return meter.value() > 0;
    })) << "band 0 reduces";
    EXPECT_EQ(multibandReduction(studio, Uuid::random(), 0), 0);
    EXPECT_EQ(multibandReduction(studio, effect.id, 4), 0);
    EXPECT_EQ(multibandReduction(studio, effect.id, -1), 0);

    // Bypassing the band: the new words reach the playing step.
    RackEffect bypassed = studio.rack().front();
    bypassed.values["mb0bypass"] = 1;
    studio.setRack({bypassed});
    EXPECT_TRUE(waitUntil([&] {
        meter.tick();
        return meter.value() == 0;
    })) << "a bypassed band reports none";

    // A switched-off slot reads nothing either.
    RackEffect off = studio.rack().front();
    off.values.erase("mb0bypass");
    studio.setRack({off});
    ASSERT_TRUE(waitUntil([&] { return multibandReduction(studio, off.id, 0) > 0; }));
    off.enabled = false;
    studio.setRack({off});
    EXPECT_TRUE(waitUntil([&] { return studio.playing() && multibandReduction(studio, off.id, 0) == 0; }));

    studio.stop();
    EXPECT_EQ(multibandReduction(studio, off.id, 0), 0);
}

} // namespace
