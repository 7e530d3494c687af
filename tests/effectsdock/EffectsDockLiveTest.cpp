// The dock while the live rack plays on the JACK server of the test run: switching a slot off
// from its row changes what reaches our output ports at once, with the same live player running
// (no restart).
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <unistd.h>

namespace tq {
namespace {

const std::string ourClient = "tq-dock-" + std::to_string(getpid());

template <class Condition> bool waitUntil(Condition done, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QTest::qWait(10);
    }
    return true;
}

// The RMS of the last `frames` recorded frames of channel 0.
double recentLevel(const std::vector<float>& recorded, size_t frames) {
    if (recorded.size() < frames) return 0;
    double sum = 0;
    for (size_t i = recorded.size() - frames; i < recorded.size(); ++i) sum += double(recorded[i]) * recorded[i];
    return std::sqrt(sum / double(frames));
}

TEST(EffectsDockLive, SwitchingASlotOffWhilePlayingChangesTheOutputWithoutARestart) {
    PortAudioSystem::setJackClientName(ourClient);
    Studio studio;
    studio.timer()->stop();
    Samples tone(48000 * 30);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.05 * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    Session session;
    session.name = "tone";
    session.original = AudioClip::fromSamples({tone, tone}, 48000);
    session.clip = session.original;
    studio.setSessions({session});
    ASSERT_TRUE(studio.choose(0, true));
    // +12 dB on the mid band: the slot is clearly heard while on.
    studio.setRack({RackEffect(EffectKind::eq, {{"mid", 12}})});
    EffectsInspector dock(studio);
    dock.resize(340, 900);
    ASSERT_EQ(dock.rows().size(), 1u);

    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    LiveRackPlayer* player = studio.livePlayer();
    ASSERT_TRUE(player);

    devicestest::JackCapture capture("tq-dock-capture-" + std::to_string(getpid()), 2, 48000 * 20);
    ASSERT_EQ(capture.connectFrom(ourClient), 2);
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > 48000; }, 20));
    const std::vector<float> on = capture.take()[0];
    const double loud = recentLevel(on, 9600);

    devicestest::JackCapture after("tq-dock-after-" + std::to_string(getpid()), 2, 48000 * 20);
    ASSERT_EQ(after.connectFrom(ourClient), 2);
    dock.rows().front()->powerButton()->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio.rack().front().enabled);
    const size_t start = after.frames();
    ASSERT_TRUE(waitUntil([&] { return after.frames() > start + 48000; }, 20));
    const std::vector<float> off = after.take()[0];
    const double quiet = recentLevel(off, 9600);

    EXPECT_EQ(studio.livePlayer(), player) << "the running player took the change in place";
    EXPECT_TRUE(studio.playing());
    EXPECT_NEAR(loud / quiet, std::pow(10, 12 / 20.0), 0.8) << loud << " " << quiet;
    studio.stop();
}

} // namespace
} // namespace tq
