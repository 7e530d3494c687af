// The plots' geometry from the edge cases of their design: grids, axes, columns, the scope's gain
// and points, the correlation marker, the meters' fractions and readouts and the history's points.
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

namespace G = SpectrumGeometry;

QStringList labels(const std::vector<G::FrequencyLine>& lines) {
    QStringList out;
    for (const auto& line : lines)
        out << line.label;
    return out;
}

TEST(SpectrumGeometry, FrequencyLinesFollowTheDisplayLimit) {
    const struct {
        double rate;
        double limit;
        QStringList lines;
    } cases[] = {
        {44100, 20000, {"20", "100", "1k", "10k", "20k"}},
        {48000, 20000, {"20", "100", "1k", "10k", "20k"}},
        {32000, 16000, {"20", "100", "1k", "10k"}},
        {8000, 4000, {"20", "100", "1k"}},
        {40, 20, {}},
        {0, 0, {}},
        {std::numeric_limits<double>::quiet_NaN(), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(G::displayLimit(c.rate), c.limit);
        EXPECT_EQ(labels(G::frequencyGrid(G::displayLimit(c.rate))), c.lines);
    }
    const QRectF plot = G::plotRect({636, 200});
    EXPECT_EQ(plot, QRectF(28, 6, 600, 177));
    EXPECT_DOUBLE_EQ(G::frequencyX(plot, 20000, 20), 28);
    EXPECT_DOUBLE_EQ(G::frequencyX(plot, 20000, 20000), 628);
    EXPECT_DOUBLE_EQ(G::frequencyX(plot, 20000, 1000), 28 + 600 * std::log10(50) / 3);
    EXPECT_EQ(G::plotRect({10, 10}), QRectF(28, 6, 1, 1));
}

TEST(SpectrumGeometry, LevelGridsStepFromTheCeilingAndStopAtTheFloor) {
    const struct {
        float floor, ceiling;
        bool expanded;
        std::vector<int> lines;
    } cases[] = {
        {-144, 24, true, {24, 12, 0, -12, -24, -36, -48, -60, -72, -84, -96, -108, -120, -132, -144}},
        {-144, 24, false, {24, 0, -24, -48, -72, -96, -120, -144}},
        {-60, 6, false, {6, -18, -42}},
        {-96, 0, false, {0, -24, -48, -72, -96}},
        // Empty, upside down and not finite: no lines.
        {0, 0, false, {}},
        {0, -96, false, {}},
        {std::numeric_limits<float>::quiet_NaN(), 0, false, {}},
        {-96, std::numeric_limits<float>::infinity(), false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.floor << " " << c.ceiling << " " << c.expanded);
        EXPECT_EQ(G::levelGrid(c.floor, c.ceiling, c.expanded), c.lines);
    }
    // A huge range ends, held to ±10000 dB.
    const std::vector<int> huge = G::levelGrid(-3e38f, 3e38f, true);
    ASSERT_FALSE(huge.empty());
    EXPECT_EQ(huge.front(), 10000);
    EXPECT_GE(huge.back(), -10000);
}

TEST(SpectrumGeometry, CurvesHaveOneColumnPerPointAndNeverANonFinitePoint) {
    LiveSpectrumModel model;
    // A plot narrower than 37 points still draws one column: two points.
    QRectF narrow = G::plotRect({30, 100});
    EXPECT_EQ(G::curvePoints(model.after(), model, narrow).size(), 2u);
    const QRectF plot = G::plotRect({636, 200});
    std::vector<QPointF> points = G::curvePoints(model.after(), model, plot);
    ASSERT_EQ(points.size(), 601u);
    // Silence sits on the floor.
    for (const QPointF& p : points)
        EXPECT_DOUBLE_EQ(p.y(), plot.bottom());
    EXPECT_DOUBLE_EQ(points.front().x(), 28);
    EXPECT_DOUBLE_EQ(points.back().x(), 628);

    // A display limit at or below 20 Hz draws no curve; an empty range no non-finite point.
    model.setRate(40);
    EXPECT_TRUE(G::curvePoints(model.after(), model, plot).empty());
    model.setRate(48000);
    model.setFloorDB(0);
    model.setCeilingDB(0);
    std::vector<float> odd(model.after().size(), std::numeric_limits<float>::quiet_NaN());
    for (const QPointF& p : G::curvePoints(odd, model, plot)) {
        EXPECT_TRUE(std::isfinite(p.x()));
        EXPECT_TRUE(std::isfinite(p.y()));
    }
}

TEST(SpectrumGeometry, ResolutionStatusAndLabelTexts) {
    EXPECT_EQ(G::resolutionLine(48000, 4096), "Resolution 11.72 Hz · window 85 ms");
    EXPECT_EQ(G::resolutionLine(44100, 4096), "Resolution 10.77 Hz · window 93 ms");
    EXPECT_EQ(G::statusWord(true, true), "FROZEN");
    EXPECT_EQ(G::statusWord(false, true), "LIVE");
    EXPECT_EQ(G::statusWord(false, false), "STOPPED");
    LiveSpectrumModel model;
    EXPECT_EQ(G::settingsSummary(model), "4096 FFT · Hann");
    EXPECT_EQ(G::accessibleLabel(model), "Live frequency spectrum, 20 Hz to 20000 Hz, -96 to 0 dBFS");
    model.setRate(32000);
    model.setFloorDB(-60.7f);
    model.setCeilingDB(6.9f);
    EXPECT_EQ(G::accessibleLabel(model), "Live frequency spectrum, 20 Hz to 16000 Hz, -60 to 6 dBFS");
}

TEST(SpectrumGeometry, ScopeGainRadiusAndPoints) {
    const struct {
        std::vector<QPointF> points;
        double gain;
    } gains[] = {
        {{}, 16},          {{{0.00005, -0.00009}}, 16}, {{{0, 1}, {0, -1}}, 1},     {{{0.85, 0}}, 1},
        {{{0, 0.05}}, 16}, {{{0.01, 0}}, 16},           {{{0.1, 0.2}}, 0.85 / 0.2}, {{{2, 0}}, 1},
    };
    for (const auto& c : gains)
        EXPECT_DOUBLE_EQ(G::scopeGain(c.points), c.gain);
    EXPECT_DOUBLE_EQ(G::scopeDotRadius(120), 1.3);
    EXPECT_DOUBLE_EQ(G::scopeDotRadius(240), 2.0);
    EXPECT_DOUBLE_EQ(G::scopeDotRadius(600), 2.5);

    const QSizeF canvas(400, 300);
    const double r = 0.46 * 300;
    // The over-range point (1.4, 0.2) lands on the edge of the square, outside the circle.
    EXPECT_EQ(*G::scopePoint({1.4, 0.2}, 1, canvas), QPointF(200 + r, 150 - 0.2 * r));
    // A full-scale mono peak reaches the top of the circle; a hundredth of it 16 % of the radius.
    EXPECT_EQ(*G::scopePoint({0, 1}, 1, canvas), QPointF(200, 150 - r));
    const QPointF quiet = *G::scopePoint({0, 0.01}, 16, canvas);
    EXPECT_NEAR(150 - quiet.y(), 0.16 * r, 1e-9);
    EXPECT_FALSE(G::scopePoint({std::nan(""), 0}, 1, canvas));
}

TEST(SpectrumGeometry, CorrelationMarkerAndTexts) {
    EXPECT_DOUBLE_EQ(G::correlationMarkerX(-1, 200), 0);
    EXPECT_DOUBLE_EQ(G::correlationMarkerX(1, 200) + 3, 200);
    EXPECT_DOUBLE_EQ(G::correlationMarkerX(0, 200), 98.5);
    // A bar 4 wide or narrower places the marker over a span of 1.
    EXPECT_DOUBLE_EQ(G::correlationMarkerX(1, 4), 1);
    EXPECT_DOUBLE_EQ(G::correlationMarkerX(0, 2), 0.5);
    EXPECT_EQ(G::correlationDetail(0.5, -0.25), "Side 50% · Balance -25%");
    EXPECT_EQ(G::correlationDetail(0, 0), "Side 0% · Balance +0%");
    EXPECT_EQ(G::correlationDetail(0, -0.001), "Side 0% · Balance +0%");
    StereoMeterFrame frame;
    frame.correlation = 0.5;
    EXPECT_EQ(G::correlationReadout(frame), "—");
    frame.active = true;
    EXPECT_EQ(G::correlationReadout(frame), "+0.50");
}

TEST(SpectrumGeometry, MeterFractionMarkerAndReadouts) {
    EXPECT_EQ(G::meterFraction(-70), 0);
    EXPECT_EQ(G::meterFraction(-60), 0);
    EXPECT_EQ(G::meterFraction(-30), 0.5);
    EXPECT_EQ(G::meterFraction(0), 1);
    EXPECT_EQ(G::meterFraction(3), 1);
    EXPECT_EQ(G::meterFraction(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(G::peakMarkerX(0, 200), 198);
    EXPECT_DOUBLE_EQ(G::peakMarkerX(-30, 200), 100);
    EXPECT_EQ(G::meterReadout(-120), "−∞");
    EXPECT_EQ(G::meterReadout(-119), "−∞");
    EXPECT_EQ(G::meterReadout(-100), "-100.0");
    EXPECT_EQ(G::meterReadout(-6.02), "-6.0");
    EXPECT_FALSE(G::compactMeterRed(-0.5));
    EXPECT_TRUE(G::compactMeterRed(-0.4));
}

TEST(SpectrumGeometry, HistoryShowsTwelveSecondsBeforeTheNewestPoint) {
    std::vector<LevelHistoryPoint> history;
    // 15 s of points an eighth of a second apart (exact in binary), the newest at full scale.
    for (int i = 0; i <= 120; ++i)
        history.push_back({100 + i * 0.125, i == 120 ? 0.0 : -12.0, -30});
    const G::HistoryPlot plot = G::historyPlot(history, {1200, 100});
    // Points older than 12 s are left out: 97 remain (0 … 12 s back).
    ASSERT_EQ(plot.rms.size(), 97u);
    EXPECT_NEAR(plot.rms.front().x(), 0, 1e-6);
    EXPECT_DOUBLE_EQ(plot.rms.back().x(), 1200);
    EXPECT_DOUBLE_EQ(plot.rms.back().y(), 50);
    EXPECT_DOUBLE_EQ(plot.peak.back().y(), 0);
    EXPECT_EQ(plot.clips, std::vector<double>{1200});
    // Stopped: the time axis follows the newest point, not the clock, so nothing moves.
    EXPECT_EQ(G::historyPlot(history, {1200, 100}).peak, plot.peak);
    EXPECT_TRUE(G::historyPlot({}, {100, 100}).rms.empty());
}

} // namespace
} // namespace tq
