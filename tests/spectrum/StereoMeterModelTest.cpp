// Stereo meters: the levels of fixed blocks, clip and hold, the level history with an injected
// clock, and the settings observer and column level of the spectrum views.
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace tq;

namespace {

// Four-channel frames with the pair under test in channels 2 and 3 (and garbage in 0 and 1).
std::vector<float> frames(int count, const std::function<std::pair<float, float>(int)>& pair) {
    std::vector<float> data;
    for (int i = 0; i < count; ++i) {
        const auto [l, r] = pair(i);
        data.insert(data.end(), {9.0f, -9.0f, l, r});
    }
    return data;
}

TEST(StereoMeterModel, MeasuresBlocks) {
    struct Case {
        const char* name;
        std::function<std::pair<float, float>(int)> pair;
        double peakL, peakR, correlation, sideFraction, balance;
    };
    const double half = 20 * std::log10(0.5);
    const std::vector<Case> cases = {
        {"equal",
         [](int) {
             return std::pair{0.5f, 0.5f};
         },
         half, half, 1, 0, 0},
        {"opposite",
         [](int) {
             return std::pair{0.5f, -0.5f};
         },
         half, half, -1, 1, 0},
        {"left silent",
         [](int) {
             return std::pair{0.0f, 0.5f};
         },
         -120, half, 0, 0.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StereoMeterModel meter;
        const auto data = frames(1600, c.pair);
        meter.consume(data.data(), data.size(), 1600, 2);
        const StereoMeterFrame& f = meter.frame();
        EXPECT_TRUE(f.active);
        EXPECT_NEAR(f.peakL, c.peakL, 1e-9);
        EXPECT_NEAR(f.peakR, c.peakR, 1e-9);
        EXPECT_NEAR(f.rmsL, c.peakL, 1e-9);
        EXPECT_NEAR(f.correlation, c.correlation, 1e-12);
        EXPECT_NEAR(f.sideFraction, c.sideFraction, 1e-12);
        EXPECT_NEAR(f.balance, c.balance, 1e-12);
        ASSERT_EQ(f.points.size(), 200u); // every 8th of 1600 frames
        const auto [l, r] = c.pair(0);
        EXPECT_DOUBLE_EQ(f.points[7].x(), (double(l) - r) * 0.5);
        EXPECT_DOUBLE_EQ(f.points[7].y(), (double(l) + r) * 0.5);
    }
}

TEST(StereoMeterModel, IgnoresOtherPairsAndClipsAtFullScale) {
    StereoMeterModel meter;
    const auto data = frames(100, [](int i) { return std::pair{i == 50 ? 0.999f : 0.1f, 0.1f}; });
    for (int offset : {1, 3, -2, 4})
        meter.consume(data.data(), data.size(), 100, offset);
    meter.consume(data.data(), data.size() - 1, 100, 2); // too little data
    EXPECT_FALSE(meter.frame().active);
    meter.consume(data.data(), data.size(), 100, 2);
    EXPECT_FALSE(meter.clipped());
    const auto loud = frames(100, [](int i) { return std::pair{0.1f, i == 50 ? 1.0f : 0.1f}; });
    meter.consume(loud.data(), loud.size(), 100, 2);
    EXPECT_TRUE(meter.clipped());
    EXPECT_DOUBLE_EQ(meter.peakHold(), 0);
    meter.consume(data.data(), data.size(), 100, 2);
    meter.resetHold();
    EXPECT_NEAR(meter.peakHold(), 20 * std::log10(0.999), 1e-6); // the current block, not -120
    EXPECT_FALSE(meter.clipped());
    meter.idle();
    EXPECT_FALSE(meter.frame().active);
    EXPECT_NEAR(meter.peakHold(), 20 * std::log10(0.999), 1e-6);
}

TEST(StereoMeterModel, KeepsTwelveSecondsOfHistory) {
    StereoMeterModel meter;
    double now = 1000;
    meter.setClock([&] { return now; });
    const auto data = frames(1600, [](int) { return std::pair{0.5f, 0.5f}; });
    meter.consume(data.data(), data.size(), 1600, 2);
    ASSERT_EQ(meter.levelHistory().size(), 1u); // the first block always makes a point
    now += 0.05;
    meter.consume(data.data(), data.size(), 1600, 2);
    EXPECT_EQ(meter.levelHistory().size(), 1u); // accumulated
    now = 1000.125;                             // 0.1 s or more after the point
    meter.consume(data.data(), data.size(), 1600, 2);
    ASSERT_EQ(meter.levelHistory().size(), 2u);
    EXPECT_NEAR(meter.levelHistory().back().rms, 20 * std::log10(0.5), 1e-9);
    for (int block = 0; block < 13 * 30; ++block) {
        now += 1.0 / 30;
        meter.consume(data.data(), data.size(), 1600, 2);
        ASSERT_LE(meter.levelHistory().size(), StereoMeterModel::kHistoryPoints);
    }
    EXPECT_LT(meter.levelHistory().back().time - meter.levelHistory().front().time, 12);
    QSignalSpy cleared(&meter, &StereoMeterModel::levelHistoryChanged);
    meter.reset();
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(meter.levelHistory().empty());
    EXPECT_EQ(meter.peakHold(), -120);
}

TEST(SpectrumSettingsUpdates, ForwardsExactlyTheEightSettings) {
    LiveSpectrumModel model;
    SpectrumSettingsUpdates updates(&model);
    QSignalSpy spy(&updates, &SpectrumSettingsUpdates::changed);
    EXPECT_EQ(spy.count(), 0);
    model.setSize(1024);
    model.setWindowType(SpectrumWindow::blackman);
    model.setAveraging(0.3);
    model.setSmoothing(6);
    model.setFloorDB(-120);
    model.setCeilingDB(6);
    model.setRate(44100);
    model.setShowPeaks(true);
    EXPECT_EQ(spy.count(), 8);
    model.setAfter(model.after());
    model.setBefore(model.before());
    model.setPeaks(model.peaks());
    model.setFrozen(true);
    model.setShowBefore(false);
    model.setRunning(true);
    model.setSource(QStringLiteral("Test"));
    EXPECT_EQ(spy.count(), 8);
}

TEST(SpectrumColumnLevel, KeepsPeaksAtAnyColumnWidth) {
    const std::vector<float> values = {-60, -20, -80};
    struct Case {
        double from, to, rate;
        int size;
        std::vector<float> values;
        float expected;
    };
    for (const Case& c : {Case{0, 6000, 48000, 4, values, -40}, Case{12000, 24000, 48000, 4, values, -20},
                          Case{30000, 40000, 48000, 4, values, -80}, Case{0, 48000, 48000, 4, values, -20},
                          Case{0, 6000, 0, 4, values, -144}, Case{0, 6000, 48000, 0, values, -144},
                          Case{0, 6000, 48000, 4, {}, -144}})
        EXPECT_FLOAT_EQ(spectrumColumnLevel(c.values, c.from, c.to, c.rate, c.size), c.expected)
            << c.from << "-" << c.to << " at " << c.rate;
}

} // namespace
