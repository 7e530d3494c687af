// Studio's live spectrum during real playback on the JACK server of the test run: the tick feeds
// it, a stop keeps the spectra and idles the meters, a tab switch clears it.
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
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
        QTest::qWait(5);
    }
    return true;
}

Session document(const QString& name, double frequency) {
    Samples tone(48000 * 3);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(0.5 * std::sin(2 * std::numbers::pi * frequency * double(i) / 48000));
    Session session;
    session.name = name;
    session.original = AudioClip::fromSamples({tone, tone}, 48000);
    session.clip = session.original;
    return session;
}

TEST(StudioSpectrum, FollowsPlaybackAndClearsOnATabSwitch) {
    Studio studio;
    studio.timer()->stop();
    EXPECT_EQ(studio.liveSpectrum().source(), "After rack");
    EXPECT_EQ(studio.repairSpectrum().source(), "After repair");
    studio.setSessions({document("tone", 1000), document("other", 440)});
    studio.choose(0, true);
    studio.setListeningVolume(0);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    LiveSpectrumModel& spectrum = studio.liveSpectrum();
    EXPECT_TRUE(spectrum.running());
    EXPECT_EQ(spectrum.source(), "Dry playback");

    // 1 kHz lies at bin 85.3 of 4096 at 48 kHz.
    const auto peakBin = [&] {
        return std::max_element(spectrum.after().begin(), spectrum.after().end()) - spectrum.after().begin();
    };
    ASSERT_TRUE(waitUntil([&] {
        studio.tick();
        return spectrum.after()[85] > -20;
    })) << studio.status().toStdString();
    EXPECT_EQ(peakBin(), 85);
    EXPECT_TRUE(spectrum.meters().frame().active);

    const std::vector<float> shown = spectrum.after();
    studio.stop();
    EXPECT_FALSE(spectrum.running());
    EXPECT_FALSE(spectrum.meters().frame().active);
    EXPECT_FALSE(spectrum.inputMeters().frame().active);
    // A result still on its way is dropped: the spectra stay as they were.
    QTest::qWait(100);
    EXPECT_EQ(spectrum.after(), shown);

    ASSERT_TRUE(studio.choose(1, true));
    EXPECT_EQ(*std::max_element(spectrum.after().begin(), spectrum.after().end()), -144.0f);
    EXPECT_EQ(*std::max_element(spectrum.peaks().begin(), spectrum.peaks().end()), -144.0f);
}

} // namespace
