// The section lane's arithmetic: its width beside the level gutter, blocks on the viewport's time
// axis, hit zones, and what a move or a trim drag amounts to, from the lane's own cases.
#include "main/sections/views/SectionLaneGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

namespace G = SectionLaneGeometry;

G::Axis axis(double width, TimeRange viewport, double duration, double rate) {
    G::Axis a;
    a.width = width;
    a.viewport = viewport;
    a.duration = duration;
    a.rate = rate;
    return a;
}

TEST(SectionLaneGeometry, WidthLeavesTheLevelGutterOutsideSpectral) {
    struct Case {
        double offered;
        const char* mode;
        double width;
    } cases[] = {{442, "Waveform", 400}, {442, "Hybrid", 400}, {442, "Spectral", 442},
                 {30, "Waveform", 1},    {0, "Spectral", 1},   {42.5, "Peak / RMS", 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(G::laneWidth(c.offered, c.mode), c.width) << c.offered << " " << c.mode;
}

TEST(SectionLaneGeometry, BlocksLieOnTheViewportsAxis) {
    // A quarter to a half of a 10-second file across 400 points.
    const G::Axis a = axis(400, {0.25, 0.5}, 10, 48000);
    const QRectF late = G::blockRect(a, 5 * 48000, 24000);
    EXPECT_DOUBLE_EQ(late.left(), 400);
    EXPECT_DOUBLE_EQ(late.width(), 80);
    EXPECT_DOUBLE_EQ(late.height(), 28);
    // A single sample keeps 20 points; the dragged block alone follows the pointer.
    EXPECT_DOUBLE_EQ(G::blockRect(a, 0, 1).width(), 20);
    EXPECT_DOUBLE_EQ(G::blockRect(a, 5 * 48000, 24000, -33).left(), 367);
    // A whole file shown whole spans the lane.
    const QRectF whole = G::blockRect(axis(400, {0, 1}, 10, 48000), 0, 480000);
    EXPECT_DOUBLE_EQ(whole.left(), 0);
    EXPECT_DOUBLE_EQ(whole.width(), 400);
    // A viewport of no width is read as 0.00001 of the file.
    EXPECT_DOUBLE_EQ(axis(400, {0.5, 0.5}, 10, 48000).span(), 0.00001);
}

TEST(SectionLaneGeometry, HandlesComeBeforeTheBodyAndLaterBlocksLieOver) {
    const std::vector<QRectF> blocks{QRectF(0, 0, 100, 28), QRectF(80, 0, 120, 28)};
    struct Case {
        double x;
        G::Zone zone;
        size_t index;
    } cases[] = {{1, G::Zone::startEdge, 0}, {11.9, G::Zone::startEdge, 0}, {12, G::Zone::body, 0},
                 {79, G::Zone::body, 0},     {85, G::Zone::startEdge, 1},   {95, G::Zone::body, 1},
                 {190, G::Zone::endEdge, 1}, {199, G::Zone::endEdge, 1}};
    for (const Case& c : cases) {
        const G::Hit hit = G::hit(blocks, QPointF(c.x, 10));
        EXPECT_EQ(hit.zone, c.zone) << c.x;
        EXPECT_EQ(hit.index, c.index) << c.x;
    }
    EXPECT_EQ(G::hit(blocks, QPointF(250, 10)).zone, G::Zone::none);
    EXPECT_EQ(G::hit(blocks, QPointF(50, 29)).zone, G::Zone::none);
}

TEST(SectionLaneGeometry, FortyPointsOfTrimAreOneSecondOfAWholeTenSecondFile) {
    const G::Axis a = axis(400, {0, 1}, 10, 48000);
    EXPECT_EQ(G::trimLabel(G::trimSeconds(a, 40)), "+1.000 s");
    EXPECT_EQ(G::trimDelta(a, 40), 48000);
    EXPECT_EQ(G::trimLabel(G::trimSeconds(a, -40)), "-1.000 s");
    EXPECT_EQ(G::trimDelta(a, -40), -48000);
    EXPECT_EQ(G::trimLabel(0.25), "+0.250 s");
    EXPECT_EQ(G::moveSamples(a, 40), 48000);
}

TEST(SectionLaneGeometry, MovesTruncateTowardZeroWhileTrimsRoundHalvesAway) {
    // 20 Hz over 10 s across 400 points: one point is half a sample.
    const G::Axis a = axis(400, {0, 1}, 10, 20);
    struct Case {
        double points;
        int64_t moved;
        int64_t trimmed;
    } cases[] = {{1, 0, 1}, {-1, 0, -1}, {3, 1, 2}, {-3, -1, -2}, {0.9, 0, 0}, {4, 2, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(G::moveSamples(a, c.points), c.moved) << c.points;
        EXPECT_EQ(G::trimDelta(a, c.points), c.trimmed) << c.points;
    }
    EXPECT_EQ(G::moveTarget(a, 100, -3), 99);
}

TEST(SectionLaneGeometry, CountsThatAreNotFiniteOrBeyondSixtyFourBitsGiveNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const G::Axis normal = axis(400, {0, 1}, 10, 48000);
    EXPECT_FALSE(G::moveSamples(normal, nan));
    EXPECT_FALSE(G::moveSamples(normal, inf));
    EXPECT_FALSE(G::trimDelta(normal, nan));
    EXPECT_FALSE(G::moveSamples(axis(400, {0, 1}, inf, 48000), 10));
    EXPECT_FALSE(G::moveSamples(axis(0, {0, 1}, 10, 48000), 10));
    // 1e300 samples, and exactly 2^63.
    EXPECT_FALSE(G::moveSamples(axis(400, {0, 1}, 1e290, 48000), 400));
    EXPECT_FALSE(G::trimDelta(axis(400, {0, 1}, 1e290, 48000), 400));
    EXPECT_FALSE(G::moveSamples(axis(1, {0, 1}, 9223372036854775808.0, 1), 1));
    // A target past the end of 64 bits, either way.
    const int64_t top = std::numeric_limits<int64_t>::max();
    EXPECT_FALSE(G::moveTarget(normal, top - 10, 40));
    EXPECT_FALSE(G::moveTarget(normal, std::numeric_limits<int64_t>::min() + 10, -40));
    EXPECT_EQ(G::moveTarget(normal, top - 48000, 40), top);
}

} // namespace
} // namespace tq
