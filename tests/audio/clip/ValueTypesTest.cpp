// The small value types the edits and the effect model share: fade shapes, envelope shaping,
// spatial formats and identities.
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/clip/Uuid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <unordered_set>

using namespace tq;

TEST(FadeShape, rawValuesInOrderAndExactLookup) {
    const std::vector<std::string> raw{"Linear", "Smooth S", "Equal power", "Exponential"};
    ASSERT_EQ(allFadeShapes.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rawValue(allFadeShapes[i]), raw[i]);
        EXPECT_EQ(fadeShapeFromRawValue(raw[i]), allFadeShapes[i]);
    }
    for (const char* other : {"linear", "Smooth", "Equal Power", " Linear", ""})
        EXPECT_FALSE(fadeShapeFromRawValue(other).has_value()) << other;
}

TEST(SpatialFormat, rawValuesInOrderAndExactLookup) {
    const std::vector<std::string> raw{"Discrete channels", "ACN / SN3D", "ACN / N3D",
                                       "FuMa / WXYZ (first order)"};
    ASSERT_EQ(allSpatialFormats.size(), raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        EXPECT_EQ(rawValue(allSpatialFormats[i]), raw[i]);
        EXPECT_EQ(spatialFormatFromRawValue(raw[i]), allSpatialFormats[i]);
    }
    for (const char* other : {"acn / sn3d", "ACN/SN3D", "FuMa", ""})
        EXPECT_FALSE(spatialFormatFromRawValue(other).has_value()) << other;
}

TEST(EnvelopePoint, progressShapesTheSegment) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> curve;
        bool smooth;
        double x;
        double expected;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, false, 0.3, 0.3},
             {std::nullopt, true, 0.25, 0.25 * 0.25 * 2.5},
             {std::nullopt, false, -1, 0},
             {std::nullopt, false, 2, 1},
             {1.0, false, 0.5, 0.25},
             {-1.0, true, 0.25, 0.5},
             {10.0, false, 0.5, std::pow(0.5, 16)}, // limited to 4
             {-10.0, false, 0.5, std::pow(0.5, 1.0 / 16)},
             {0.00005, true, 0.25, 0.25 * 0.25 * 2.5}, // within ±0.0001: no curve
             {-0.0001, false, 0.3, 0.3},
             {nan, true, 0.25, 0.25 * 0.25 * 2.5},
             {inf, false, 0.3, 0.3},
             {0.5, false, 0.5, std::pow(0.5, std::sqrt(2.0))},
         }) {
        EnvelopePoint point;
        point.curve = c.curve;
        EXPECT_DOUBLE_EQ(point.progress(c.x, c.smooth), c.expected)
            << (c.curve ? *c.curve : -999) << " " << c.smooth << " " << c.x;
    }
}

TEST(EnvelopePoint, equalityComparesAllFields) {
    EnvelopePoint a;
    EnvelopePoint b = a;
    EXPECT_EQ(a, b);
    b.curve = 0.5;
    EXPECT_NE(a, b);
    b = a;
    b.gain = 0.5;
    EXPECT_NE(a, b);
    EXPECT_NE(EnvelopePoint(), EnvelopePoint()); // each new point has its own identity
}

TEST(Uuid, randomTextAndParse) {
    std::set<Uuid> seen;
    std::unordered_set<Uuid> hashed;
    for (int i = 0; i < 200; ++i) {
        const Uuid id = Uuid::random();
        const std::string text = id.text();
        ASSERT_EQ(text.size(), 36u);
        EXPECT_EQ(text[8], '-');
        EXPECT_EQ(text[14], '4');                                         // version 4
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos); // RFC 4122 variant
        for (char c : text)
            EXPECT_TRUE(c == '-' || std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))
                << text;
        EXPECT_EQ(Uuid::parse(text), id);
        seen.insert(id);
        hashed.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_EQ(hashed.size(), 200u);

    const auto lower = Uuid::parse("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    ASSERT_TRUE(lower.has_value());
    EXPECT_EQ(lower->text(), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(lower->bytes[0], 0x0A);
    EXPECT_EQ(lower->bytes[15], 0xF9);
    EXPECT_EQ(Uuid::parse("0A1B2C3D-4E5F-6071-8293-a4b5c6d7e8f9"), lower);
    EXPECT_TRUE(Uuid().isNil());
    EXPECT_EQ(Uuid().text(), "00000000-0000-0000-0000-000000000000");
    for (const char* bad : {"", "0a1b2c3d4e5f607182 93a4b5c6d7e8f9xxxx",
                            "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9a",
                            "0a1b2c3d-4e5f-6071-8293_a4b5c6d7e8f9", "{a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                            "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8g9", "0a1b2c3d--e5f-6071-8293-a4b5c6d7e8f9"})
        EXPECT_FALSE(Uuid::parse(bad).has_value()) << bad;
    EXPECT_LT(*Uuid::parse("00000000-0000-0000-0000-000000000001"),
              *Uuid::parse("00000000-0000-0000-0000-000000000002"));
}
