// The main window's sizing rules, labels and meter mapping.
#include "main/app/views/RootSizing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

using namespace RootSizing;

TEST(RootSizing, DockMinimumHeightAndFitFollowTabAndEmbeddedTool) {
    struct Case {
        const char* tab;
        std::optional<QString> tool;
        std::optional<double> content;
        double stored;
        double minimum, shown, fit;
    };
    const Case cases[] = {
        {"Loudness", std::nullopt, 900, 280, 220, 280, 360},
        {"Edit", std::nullopt, 700, 280, 280, 280, 280},
        {"Files", std::nullopt, 900, 180, 240, 240, 260},
        {"Timing", std::nullopt, 900, 500, 250, 420, 270},
        {"Other", std::nullopt, std::nullopt, 280, 220, 280, 280},
        {"Direct", QString("Loop Builder"), 1000, 300, 260, 300, 460},
        {"Direct", QString("Loop Builder"), 800, 300, 260, 300, 320},
        {"Direct", QString("Loop Builder"), 600, 300, 260, 260, 260},
        {"Edit", QString("FFT settings"), 1000, 300, 220, 300, 260},
        {"Edit", QString("Unlisted tool"), 1000, 300, 220, 300, 340},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " " + c.tool.value_or("-").toStdString());
        const double minimum = minimumDynamicHeight(c.tab, c.tool);
        const double available = availableDockHeight(c.content);
        EXPECT_EQ(minimum, c.minimum);
        EXPECT_EQ(dockHeight(minimum, available, c.stored), c.shown);
        EXPECT_EQ(fitDynamicTool(minimum, available, preferredDynamicHeight(c.tab, c.tool)), c.fit);
    }
}

TEST(RootSizing, HandleDragsKeepTheirLimits) {
    EXPECT_EQ(dragLeft(190, 200), 340);
    EXPECT_EQ(dragLeft(190, -100), 180);
    EXPECT_EQ(dragRight(320, 100), 290);
    EXPECT_EQ(dragRight(320, -300), 470);
    // Up by 200 from 300 in a 900-high content view; down by 200 gives the minimum.
    EXPECT_EQ(dragDock(220, 300, -200, 900), 420);
    EXPECT_EQ(dragDock(220, 300, 200, 900), 220);
    EXPECT_EQ(dragDock(220, 300, -400, 1200), 460);
    EXPECT_EQ(dragDock(220, 300, -400, std::nullopt), 420);
}

TEST(RootSizing, FrequencyLabelsZoomReadoutAndTimes) {
    EXPECT_EQ(frequencyLabels(48000), (QStringList{"24.0k Hz", "4.1k Hz", "693 Hz", "118 Hz", "20 Hz"}));
    EXPECT_EQ(frequencyLabels(44100), (QStringList{"22.1k Hz", "3.8k Hz", "664 Hz", "115 Hz", "20 Hz"}));
    EXPECT_EQ(zoomReadout(0, 1), QString::fromUtf8("1.0×"));
    EXPECT_EQ(zoomReadout(0.25, 0.5), QString::fromUtf8("4.0×"));
    EXPECT_EQ(timeString(75.5), "01:15.500");
    EXPECT_EQ(timeString(3660), "61:00.000");
    EXPECT_EQ(timeString(3725.25), "62:05.250");
    EXPECT_EQ(timeString(-3), "00:00.000");
}

TEST(MasterMeterScale, MapsLevelsOnEveryScale) {
    EXPECT_EQ(MasterMeterScale::choices(), (QStringList{"Expanded", "30 dB", "60 dB", "90 dB"}));
    EXPECT_NEAR(MasterMeterScale::fraction(-12, "Expanded"), 0.55, 1e-12);
    EXPECT_NEAR(MasterMeterScale::fraction(-30, "Expanded"), 0.19, 1e-12);
    EXPECT_EQ(MasterMeterScale::fraction(-120, "Expanded"), 0);
    EXPECT_EQ(MasterMeterScale::fraction(3, "Expanded"), 1);
    EXPECT_GT(MasterMeterScale::fraction(-12, "Expanded") - MasterMeterScale::fraction(-24, "Expanded"),
              0.25);
    EXPECT_GT(MasterMeterScale::fraction(-59, "Expanded"), MasterMeterScale::fraction(-60, "Expanded"));
    EXPECT_NEAR(MasterMeterScale::fraction(-45, "90 dB"), 0.5, 1e-12);
    EXPECT_NEAR(MasterMeterScale::fraction(-45, "60 dB"), 0.25, 1e-12);
    EXPECT_NEAR(MasterMeterScale::fraction(-20, "30 dB"), 1.0 / 3, 1e-12);
    EXPECT_NEAR(MasterMeterScale::fraction(-45, "anything"), 0.25, 1e-12);
    for (const QString& scale : MasterMeterScale::choices())
        EXPECT_EQ(MasterMeterScale::fraction(std::numeric_limits<double>::quiet_NaN(), scale), 0);
}

} // namespace
} // namespace tq
