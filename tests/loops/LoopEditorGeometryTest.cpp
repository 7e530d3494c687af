// The loop editors' geometry as tables: the time axis and its one-sample floor, the diamond's
// edges, the crossfade shown at most at maxFade, the peak column lookup (clamped; nothing for a
// source with channels but no frames), the seam view's half-width and points (a silent join draws
// flat rows), the crossfade handle and curves, and the channel hues.
#include "main/loops/views/LoopEditorGeometry.hpp"
#include "main/audio/clip/AudioClip.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace tq {
namespace {

using namespace loopgeometry;

TEST(LoopEditorGeometry, TimeAxisMapsBothWaysWithMarginsAndASpanOfAtLeastOneSample) {
    struct Case {
        double viewStart, viewEnd, rate, width, seconds, x;
    };
    const Case cases[] = {
        {0, 2, 48000, 236, 0, 18},         // plot 200
        {0, 2, 48000, 236, 1, 118},        // middle
        {0, 2, 48000, 236, 2, 218},        // right edge of the plot
        {0.5, 1.5, 48000, 1036, 1.0, 518}, // zoomed
        {1, 1, 1000, 236, 1.001, 218},     // empty range: one sample wide
        {1, 0.5, 1000, 236, 1.0005, 118},  // reversed range: one sample wide
        {0, 2, 48000, 10, 2, 19},          // plot never below 1
        {0, 2, 48000, 236, -1, -82},       // before the view
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.viewStart << "…" << c.viewEnd << " w " << c.width << " t " << c.seconds);
        const TimeAxis axis(c.viewStart, c.viewEnd, c.rate, c.width);
        EXPECT_NEAR(axis.x(c.seconds), c.x, 1e-9);
        EXPECT_NEAR(axis.time(c.x), c.seconds, 1e-9);
    }
}

TEST(LoopEditorGeometry, DiamondShowsOnlyInsideThePlotAndTheFadeStopsAtMaxFade) {
    const double w = 400;
    const std::pair<double, bool> diamonds[] = {{18, true},       {17.999, false}, {382, true},
                                                {382.001, false}, {200, true},     {-5, false}};
    for (auto [x, shown] : diamonds)
        EXPECT_EQ(diamondShown(x, w), shown) << x;
    EXPECT_EQ(shownFade(600, 0.25), 0.25);
    EXPECT_EQ(shownFade(20, 0.25), 0.02);
    EXPECT_EQ(shownFade(-5, 0.25), 0);
    // Drawn at maxFade: the fade zone is a quarter-second wide on a 2 s view of 200 points.
    const TimeAxis axis(0, 2, 48000, 236);
    EXPECT_NEAR(shownFade(600, 0.25) / axis.span * axis.plot, 25, 1e-9);
}

TEST(LoopEditorGeometry, PeakColumnsAreClampedAndAbsentWithoutDuration) {
    const TimeAxis axis(0, 2, 48000, 236);
    struct Case {
        double column;
        std::int64_t frames;
        std::size_t count;
        std::optional<std::size_t> index;
    };
    const Case cases[] = {
        {0, 96000, 2048, 0},
        {100, 96000, 2048, 1024},
        {199, 96000, 2048, 2037},
        {250, 96000, 2048, 2047},    // past the source: the last peak
        {0, 96000, 0, std::nullopt}, // a channel without peaks
        {0, 0, 0, std::nullopt},     // channels but no frames
        {10, 0, 5, std::nullopt},    // no duration, even with an array
        {5, 10, 10, 9},              // a 10-frame source: past its end, the last peak
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "column " << c.column << " frames " << c.frames);
        EXPECT_EQ(peakIndex(c.column, axis, c.frames, 48000, c.count), c.index);
    }
    const TimeAxis before(-1, 1, 48000, 236);
    EXPECT_EQ(peakIndex(0, before, 96000, 48000, 2048), 0u) << "before the source: the first peak";
}

TEST(LoopEditorGeometry, SeamHalfWidthAndPoints) {
    struct Case {
        std::int64_t frames;
        double rate;
        std::int64_t n;
    };
    const Case cases[] = {{48000, 48000, 480}, {44100, 44100, 441}, {3, 48000, 1}, {1, 48000, 0},
                          {0, 48000, 0},       {500, 48000, 250},   {20, 100, 2}};
    for (const Case& c : cases)
        EXPECT_EQ(seamHalfWidth(c.frames, c.rate), c.n) << c.frames << " at " << c.rate;

    // Three frames: two points per channel, at x = 0 and x = W, last sample then first.
    const AudioClip three = AudioClip::fromSamples({{0.5f, 0.0f, -0.25f}, {0.1f, 0.2f, 0.4f}}, 48000);
    const auto left = seamPoints(three, 0, 300, 100);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].x(), 0);
    EXPECT_EQ(left[1].x(), 300);
    // Row 50 high; the peak of channel 0 is 0.5: −0.25 sits at 25 + 0.5 × 50 × 0.42.
    EXPECT_NEAR(left[0].y(), 25 + 0.5 * 50 * 0.42, 1e-9);
    EXPECT_NEAR(left[1].y(), 25 - 50 * 0.42, 1e-9);
    EXPECT_NEAR(seamPoints(three, 1, 300, 100)[0].y(), 75 - 50 * 0.42, 1e-9);
    EXPECT_TRUE(seamPoints(AudioClip::fromSamples({{0.5f}}, 48000), 0, 300, 100).empty());

    // A silent join: flat rows at the centres (the peak floor of 0.001 keeps the division finite).
    const AudioClip silent = AudioClip::fromSamples({Samples(4800, 0.0f), Samples(4800, 0.0f)}, 48000);
    for (std::size_t c = 0; c < 2; ++c) {
        const auto points = seamPoints(silent, c, 200, 80);
        ASSERT_EQ(points.size(), 960u);
        for (const QPointF& p : points)
            ASSERT_EQ(p.y(), (double(c) + 0.5) * 40);
    }
    // A tiny join is scaled by the floor, not blown up to the row.
    const AudioClip tiny = AudioClip::fromSamples({Samples(4800, 0.0005f)}, 48000);
    EXPECT_NEAR(seamPoints(tiny, 0, 200, 80)[0].y(), 40 - 0.5 * 80 * 0.42, 1e-6);
}

TEST(LoopEditorGeometry, CrossfadeHandleAndCurves) {
    struct Case {
        double crossfadeMS, maxFade, width, x;
    };
    const Case cases[] = {
        {20, 0.25, 236, 18 + 0.02 / 0.25 * 200},
        {600, 0.25, 236, 218}, // above maxFade: at maxFade
        {-3, 0.25, 236, 18},
        {20, 0, 236, 218}, // no room: the range floor 0.00001 s is full
        {0, 0, 236, 18},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(handleX(c.crossfadeMS, c.maxFade, c.width), c.x, 1e-9)
            << c.crossfadeMS << " / " << c.maxFade;
    EXPECT_EQ(fadeRange(0), 0.00001);
    EXPECT_EQ(fadeRange(-1), 0.00001);

    const double h = 105, overlap = 120;
    const auto gainTail = fadeCurve(false, false, overlap, h);
    const auto gainHead = fadeCurve(false, true, overlap, h);
    const auto powerHead = fadeCurve(true, true, overlap, h);
    const auto powerTail = fadeCurve(true, false, overlap, h);
    ASSERT_EQ(gainTail.size(), 101u);
    EXPECT_EQ(gainTail.front(), QPointF(18, 15));
    EXPECT_EQ(gainTail.back(), QPointF(138, h - 15));
    EXPECT_EQ(gainHead.front(), QPointF(18, h - 15));
    EXPECT_EQ(gainHead.back(), QPointF(138, 15));
    EXPECT_NEAR(gainHead[50].y(), 15 + 0.5 * (h - 30), 1e-9);
    EXPECT_NEAR(powerHead[50].y(), 15 + (1 - std::sin(std::numbers::pi / 4)) * (h - 30), 1e-9);
    EXPECT_NEAR(powerTail[50].y(), powerHead[50].y(), 1e-9);
    EXPECT_NEAR(powerTail.back().y(), h - 15, 1e-9);
}

TEST(LoopEditorGeometry, ChannelHuesStepByTheGoldenRatio) {
    EXPECT_NEAR(channelHue(0), 0.56, 1e-12);
    EXPECT_NEAR(channelHue(1), 0.17803398875, 1e-9);
    EXPECT_NEAR(channelHue(2), 0.7960679775, 1e-9);
    const QColor first = channelColor(0);
    EXPECT_NEAR(first.hsvHueF(), 0.56, 1e-3);
    EXPECT_NEAR(first.hsvSaturationF(), 0.6, 1e-3);
    EXPECT_NEAR(first.valueF(), 0.98, 1e-3);
    EXPECT_NEAR(channelColor(1).hsvHueF(), 0.178, 1e-3);
}

} // namespace
} // namespace tq
