// The gain box heard live: on the JACK server of the test run, dragging the box while the file
// plays lowers the output meter by the previewed amount, and Escape brings it back.
#include "main/history/ParameterEventFilter.hpp"
#include "tests/WaveView/WaveCanvasFixture.hpp"

#include <QWindow>

#include <chrono>
#include <functional>

using namespace tq;

namespace {

// The loudest meter reading over `seconds` of ticks, as the 1/30 s timer would make them. The
// first tick only drains the peak held since the last reading.
float loudestMeter(Studio& studio, double seconds) {
    QTest::qWait(20);
    studio.tick();
    float loudest = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(20);
        studio.tick();
        loudest = std::max(loudest, studio.meter());
    }
    return loudest;
}

// Ticks until a meter reading passes `reached`, at most `seconds`: a changed preview is heard once
// its render is done, which a loaded machine delays.
bool meterReaches(Studio& studio, const std::function<bool(float)>& reached, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QTest::qWait(20);
        studio.tick();
        if (reached(studio.meter())) return true;
    }
    return false;
}

} // namespace

TEST_F(WaveCanvasFixture, GainBoxDragIsHeardAndEscapeUndoesThePreview) {
    ParameterEventFilter hook;
    qApp->installEventFilter(&hook);
    open(AudioClip::fromSamples(std::vector<Samples>(2, Samples(48000 * 30, 0.4f)), 48000));
    studio->setSnapToZero(false);
    studio->togglePlay();
    for (int i = 0; i < 1000 && !studio->playing() && studio->busy(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    const float before = loudestMeter(*studio, 0.4);
    ASSERT_GT(before, 0);

    // The press stops playback (as any press on the canvas does); play again under the held box.
    QWindow* window = host->windowHandle();
    const auto at = [&](int x, int y) { return canvas().mapTo(host.get(), QPoint(x, y)); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(200, 230));
    EXPECT_FALSE(studio->playing());
    studio->togglePlay();
    for (int i = 0; i < 1000 && !studio->playing() && studio->busy(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(studio->playing());
    QTest::mouseMove(window, at(200, 245)); // 15 points down: −3 dB
    QTest::mouseMove(window, at(200, 260)); // 30 points down: −6 dB
    EXPECT_EQ(studio->selectionGainDB(), -6);
    ASSERT_TRUE(meterReaches(*studio, [&](float meter) { return meter < before * 0.6f; }));
    const float lowered = loudestMeter(*studio, 0.4);
    EXPECT_NEAR(20 * std::log10(double(lowered) / double(before)), -6, 0.1);

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(studio->selectionGainDB(), 0);
    ASSERT_TRUE(meterReaches(*studio, [&](float meter) { return meter > before * 0.9f; }));
    EXPECT_NEAR(loudestMeter(*studio, 0.4), before, 1e-6);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(200, 260));
    studio->stop();
    qApp->removeEventFilter(&hook);
}
