// The quick fade as envelope points and back, with the limits on both lengths.
#include "main/waveform/WaveFadeShape.hpp"

#include <gtest/gtest.h>

#include <cmath>

using tq::EnvelopePoint;
using tq::WaveFadeShape;

namespace {

std::vector<std::pair<double, double>> timesAndGains(const std::vector<EnvelopePoint>& points) {
    std::vector<std::pair<double, double>> out;
    for (const auto& p : points) {
        out.emplace_back(p.time, p.gain);
        EXPECT_FALSE(p.curve);
    }
    return out;
}

} // namespace

TEST(WaveFadeShape, PointsFromFadeLengths) {
    using V = std::vector<std::pair<double, double>>;
    EXPECT_EQ(timesAndGains(WaveFadeShape::points(0.2, 0.3)), (V{{0, 0}, {0.2, 1}, {0.7, 1}, {1, 0}}));
    EXPECT_EQ(timesAndGains(WaveFadeShape::points(0, 0)), (V{{0, 1}, {1, 1}}));
    EXPECT_EQ(timesAndGains(WaveFadeShape::points(0.25, 0)), (V{{0, 0}, {0.25, 1}, {1, 1}}));
    EXPECT_EQ(timesAndGains(WaveFadeShape::points(-1, NAN)), (V{{0, 1}, {1, 1}}));
    // The fade-out gives way: at least 2 % of the range stays at unity.
    const auto clamped = WaveFadeShape::points(0.9, 0.9);
    ASSERT_EQ(clamped.size(), 4u);
    EXPECT_DOUBLE_EQ(clamped[2].time, 0.92);
    EXPECT_EQ(WaveFadeShape::points(5, 0)[1].time, 0.98);
    EXPECT_NE(clamped[0].id, clamped[1].id);
}

TEST(WaveFadeShape, FractionsReadOnlyCurvesFromAndToSilence) {
    EXPECT_EQ(WaveFadeShape::fractions(WaveFadeShape::points(0.2, 0.3)).first, 0.2);
    EXPECT_NEAR(WaveFadeShape::fractions(WaveFadeShape::points(0.2, 0.3)).second, 0.3, 1e-12);
    EXPECT_EQ(WaveFadeShape::fractions({}), std::make_pair(0.0, 0.0));
    EXPECT_EQ(WaveFadeShape::fractions({EnvelopePoint{}}), std::make_pair(0.0, 0.0));
    // A hand-drawn envelope that starts at 0.2 is no fade; one that never reaches unity has none.
    auto drawn = WaveFadeShape::points(0.2, 0.3);
    drawn.front().gain = 0.2;
    EXPECT_EQ(WaveFadeShape::fractions(drawn).first, 0);
    auto low = WaveFadeShape::points(0.2, 0);
    low[1].gain = 0.5;
    low[2].gain = 0.5;
    EXPECT_EQ(WaveFadeShape::fractions(low), std::make_pair(0.0, 0.0));
}
