// The locale-free number formatter: a table of exact texts and a round-trip sweep.
#include "main/audio/clip/NumberText.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(NumberText, ShortestTextWithPointOrExponent) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {44100.0, "44100.0"},
        {-23.5, "-23.5"},
        {0.1, "0.1"},
        {0.24, "0.24"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123456789.125, "123456789.125"},
        {1e-4, "0.0001"},
        {0.00012, "0.00012"},
        {-1e-4, "-0.0001"},
        {9.99e-5, "9.99e-05"},
        {1.5e-05, "1.5e-05"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},    // 2^53, the largest positional magnitude
        {9007199254740994.0, "9.007199254740994e+15"}, // the next double above it
        {1e16, "1e+16"},
        {1e100, "1e+100"},
        {-1e100, "-1e+100"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::nan(""), "nan"},
        {-std::nan(""), "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tq::numberText(c.value), c.text);
    }
}

// Every finite double reads back bit for bit, across all magnitudes and both notations.
TEST(NumberText, RoundTripsExactly) {
    std::mt19937_64 random(20240611);
    std::uniform_real_distribution<double> exponent(-320, 308);
    std::uniform_real_distribution<double> mantissa(1, 10);
    for (int i = 0; i < 20000; ++i) {
        double value = mantissa(random) * std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
        if (!std::isfinite(value)) continue;
        std::string text = tq::numberText(value);
        double back = 0;
        auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(result.ec, std::errc()) << text;
        ASSERT_EQ(result.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(std::memcmp(&back, &value, sizeof value), 0) << text;
        ASSERT_NE(text.find_first_of(".e"), std::string::npos) << text;
    }
}

TEST(NumberText, FixedDecimals) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {1.005, 2, "1.00"}, // the double lies just below 1.005
        {2.5, 0, "2"},
        {-0.004, 2, "-0.00"},
        {-12.345, 1, "-12.3"},
        {48000, 3, "48000.000"},
        {std::nan(""), 2, "nan"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
        // wider than any fixed-size buffer
        {-1.5, 400, "-1.5" + std::string(399, '0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tq::fixedText(c.value, c.decimals), c.text);
    }
}

} // namespace
