// Reading a slot's settings and ordering the parametric EQ's bands.
#include "main/audio/model/RackEffect.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace tq {
namespace {

const double nanRackEffect = std::numeric_limits<double>::quiet_NaN();
const double infRackEffect = std::numeric_limits<double>::infinity();

TEST(RackEffectTest, NewSlotIsEnabledWithFreshIdentityAndNoDescriptors) {
    RackEffect a(EffectKind::delay, {{"time", 500}});
    RackEffect b(EffectKind::delay, {{"time", 500}});
    EXPECT_TRUE(a.enabled);
    EXPECT_FALSE(a.vst3);
    EXPECT_FALSE(a.plugin);
    EXPECT_FALSE(a.id.isNil());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b); // identity is part of equality
    b.id = a.id;
    EXPECT_EQ(a, b);
    b.values["time"] = 501;
    EXPECT_NE(a, b);
}

TEST(RackEffectTest, ValueMakesStoredSettingsLegal) {
    struct Case {
        EffectKind kind;
        ParameterValues values;
        const char* key;
        double expected;
    };
    using K = EffectKind;
    const Case cases[] = {
        {K::compressor, {}, "ratio", 3},               // absent: default
        {K::compressor, {{"ratio", 50}}, "ratio", 12}, // above the range
        {K::compressor, {{"ratio", nanRackEffect}}, "ratio", 3}, // non-finite: default
        {K::compressor, {{"ratio", -infRackEffect}}, "ratio", 3},
        {K::compressor, {{"ratio", 0.2}}, "ratio", 1},     // below the range
        {K::compressor, {{"ratio", 4.25}}, "ratio", 4.25}, // continuous rows keep fractions
        {K::parametric, {{"bands", 7.5}}, "bands", 8},     // whole-number row, half away from zero
        {K::parametric, {{"b2t", 3.4}}, "b2t", 3},
        {K::parametric, {}, "b7f", 16000},
        {K::compressor, {}, "unknown", 0},                // no such row
        {K::compressor, {{"cutoff", 5000}}, "cutoff", 0}, // a key of another kind
        {K::vst3, {{"ratio", 2}}, "ratio", 0},            // plug-in kinds have no rows
        {K::multiband, {{"mb2ratio", 50}}, "mb2ratio", 20},
        {K::multiband, {{"mb0threshold", nanRackEffect}}, "mb0threshold", -18},
        {K::multiband, {{"mb1solo", 0.7}}, "mb1solo", 1},
        {K::multiband, {}, "detector", 1},
    };
    for (const Case& c : cases) {
        RackEffect effect(c.kind, c.values);
        EXPECT_EQ(effect.value(c.key), c.expected) << c.kind.rawValue() << " " << c.key;
    }
}

TEST(RackEffectTest, EqBandOrderSortsBandsInUseByFrequency) {
    struct Case {
        ParameterValues values;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // Equal frequencies keep index order.
        {{{"bands", 3}, {"b0f", 5000}, {"b1f", 100}, {"b2f", 100}}, {1, 2, 0}},
        // Defaults: 60, 180, 600, 1800, 5500, 12000, 30, 16000 Hz.
        {{}, {6, 0, 1, 2, 3, 4, 5, 7}},
        {{{"bands", 0}}, {}},
        // Switched-off bands still count; the count is read legally (2.6 -> 3, -4 -> 0).
        {{{"bands", 2.6}, {"b0e", 0}, {"b0f", 900}, {"b1f", 800}, {"b2f", 20}}, {2, 1, 0}},
        {{{"bands", -4}}, {}},
        // Out-of-range frequencies are compared as read (both clamp to 20000).
        {{{"bands", 2}, {"b0f", 90000}, {"b1f", 30000}}, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RackEffect(EffectKind::parametric, c.values).eqBandOrder(), c.expected);
    EXPECT_TRUE(RackEffect(EffectKind::compressor).eqBandOrder().empty());
}

} // namespace
} // namespace tq
