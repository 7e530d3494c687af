#include "main/audio/dsp/Biquad.hpp"

#include "main/audio/model/RackEffect.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tq {
namespace {

RackEffect band0(double type, double frequency, double gain, double q, double enabled = 1) {
    return RackEffect(
        EffectKind::parametric,
        {{"bands", 1}, {"b0t", type}, {"b0f", frequency}, {"b0g", gain}, {"b0q", q}, {"b0e", enabled}});
}

double cascade(const std::vector<Biquad>& sections, double frequency, double rate) {
    double m = 1;
    for (const Biquad& s : sections)
        m *= s.magnitude(frequency, rate);
    return m;
}

TEST(DspEqBand, UnusedBandsAreExactlyTheIdentity) {
    const std::vector<RackEffect> unused = {
        band0(0, 1000, 12, 2, 0),                                        // switched off
        band0(6, 1000, 12, 2),                                           // "Off" type
        band0(0, 1000, 0, 2),                                            // bell at 0 dB
        RackEffect(EffectKind::parametric, {{"bands", 0}, {"b0g", 12}}), // not in use
    };
    for (size_t i = 0; i < unused.size(); ++i) {
        const auto sections = Biquad::eqBandFilters(unused[i], 0, 48000);
        ASSERT_EQ(sections.size(), 1u) << i;
        for (double f : {20.0, 440.0, 1000.0, 9000.0, 23999.0})
            EXPECT_DOUBLE_EQ(sections[0].magnitude(f, 48000), 1.0) << i << " at " << f;
    }
    EXPECT_EQ(Biquad::eqBand(unused[0], 0, 48000), Biquad::identity());
    EXPECT_EQ(Biquad::eqBand(unused[1], 0, 48000), Biquad::identity());
    EXPECT_EQ(Biquad::eqBand(unused[3], 0, 48000), Biquad::identity());
}

TEST(DspEqBand, SingleSectionTypesMatchTheirClosedFormResponse) {
    const double rate = 48000, g = 9, linear = std::pow(10.0, g / 20);
    struct Case {
        int type;
        double probe, expected;
    };
    // Bell: gain at the centre. Shelves: gain on their side, unity on the other. Notch: zero at the
    // centre. Second-order passes: Q at the corner and zero at the stop end (gain ignored).
    const Case cases[] = {
        {0, 2000, linear}, {1, 0, linear}, {1, 24000, 1},  {2, 24000, linear}, {2, 0, 1},
        {3, 2000, 0},      {4, 0, 0},      {4, 2000, 1.5}, {5, 24000, 0},      {5, 2000, 1.5},
        {3, 0, 1},         {4, 24000, 1},  {5, 0, 1},
    };
    for (const Case& c : cases) {
        const Biquad f = Biquad::eqBand(band0(c.type, 2000, g, 1.5), 0, rate);
        EXPECT_NEAR(f.magnitude(c.probe, rate), c.expected, 1e-9) << "type " << c.type << " at " << c.probe;
    }
}

TEST(DspEqBand, ButterworthCascadesAreMinus3dBAtTheCorner) {
    struct Case {
        int type;
        size_t sections;
    };
    for (const Case& c : {Case{7, 2}, Case{8, 2}, Case{9, 4}, Case{10, 4}}) {
        const auto sections = Biquad::eqBandFilters(band0(c.type, 1000, 0, 0.7071067811865476), 0, 48000);
        ASSERT_EQ(sections.size(), c.sections) << c.type;
        EXPECT_NEAR(cascade(sections, 1000, 48000), 1 / std::sqrt(2.0), 1e-9) << c.type;
        // 24 or 48 dB per octave: an octave into the stop band is that far down (within 1 dB).
        const double stop = (c.type == 7 || c.type == 9) ? 500 : 2000;
        const double db = 20 * std::log10(cascade(sections, stop, 48000));
        EXPECT_NEAR(db, -6.0 * double(c.sections) * 2, 1.0) << c.type;
    }
    // A larger band Q raises only the last section's resonance.
    const auto plain = Biquad::eqBandFilters(band0(10, 1000, 0, 0.7071067811865476), 0, 48000);
    const auto peaky = Biquad::eqBandFilters(band0(10, 1000, 0, 4), 0, 48000);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(plain[i], peaky[i]);
    EXPECT_NE(plain[3], peaky[3]);
}

TEST(DspEqBand, DesignFrequencyIsLimitedTo45PercentOfTheRate) {
    const Biquad limited = Biquad::eqBand(band0(0, 20000, 12, 2), 0, 32000);
    const Biquad atLimit = Biquad::eqBand(band0(0, 14400, 12, 2), 0, 32000);
    EXPECT_EQ(limited, atLimit);
    EXPECT_NEAR(limited.magnitude(14400, 32000), std::pow(10.0, 12.0 / 20), 1e-9);
}

} // namespace
} // namespace tq
