// Factory starting points and the signature that recognises them.
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace tq {
namespace {

// The name of the first starting point whose signature equals the values' signature.
std::string recognised(EffectKind kind, const ParameterValues& values) {
    const auto signature = kind.presetSignature(values);
    for (const auto& point : kind.startingPoints())
        if (kind.presetSignature(point.values) == signature) return point.name;
    return "Custom preset";
}

TEST(EffectStartingPointTest, EveryBuiltInKindHasDistinctLegalPoints) {
    for (EffectKind kind : EffectKind::allCases()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const auto points = kind.startingPoints();
        if (kind.isPlugin()) {
            EXPECT_TRUE(points.empty());
            EXPECT_TRUE(kind.extraStartingPoints().empty());
            continue;
        }
        ASSERT_GE(points.size(), 6u);
        EXPECT_EQ(points.front().name, "Default");
        EXPECT_TRUE(points.front().values.empty());

        std::set<std::string> names;
        std::set<std::vector<double>> signatures;
        for (const auto& point : points) {
            EXPECT_TRUE(names.insert(point.name).second) << "duplicate name " << point.name;
            EXPECT_TRUE(signatures.insert(kind.presetSignature(point.values)).second)
                << point.name << " is not told apart from an earlier point";
            for (const auto& [key, value] : point.values) {
                const EffectParameter* row = kind.parameter(key);
                ASSERT_NE(row, nullptr) << point.name << ": " << key << " is no parameter";
                EXPECT_TRUE(std::isfinite(value) && row->range.contains(value)) << point.name << ": " << key;
                if (row->integral()) {
                    EXPECT_EQ(value, std::round(value)) << point.name << ": " << key;
                }
                // Stored values are already what the slot reads, so nothing is changed by reading.
                EXPECT_EQ(row->normalized(value), value) << point.name << ": " << key;
            }
        }
        // The further points close the list.
        const auto extra = kind.extraStartingPoints();
        ASSERT_FALSE(extra.empty());
        ASSERT_LT(extra.size(), points.size());
        EXPECT_TRUE(std::equal(extra.rbegin(), extra.rend(), points.rbegin()));
    }
}

TEST(EffectStartingPointTest, ListsFollowTheMenuOrder) {
    struct Case {
        EffectKind kind;
        std::size_t count;
        const char* second;
        const char* last;
    };
    using K = EffectKind;
    const Case cases[] = {
        {K::compressor, 8, "Gentle glue", "Firm control"},
        {K::width, 7, "Mono", "Gentle spread"},
        {K::limiter, 7, "Safe peaks", "Fast transient ceiling"},
        {K::multiband, 7, "Transparent", "Keep the punch"},
        {K::parametric, 7, "Voice clarity", "Tame low resonance"},
        {K::lowpass, 6, "Soften top end", "Resonant sweep"},
        {K::highpass, 6, "Remove rumble", "Thin texture"},
    };
    for (const Case& c : cases) {
        const auto points = c.kind.startingPoints();
        ASSERT_EQ(points.size(), c.count) << c.kind.rawValue();
        EXPECT_EQ(points[1].name, c.second);
        EXPECT_EQ(points.back().name, c.last);
    }
}

TEST(EffectStartingPointTest, SignatureFillsDefaultsAndReadsLegalValues) {
    using K = EffectKind;
    EXPECT_EQ(recognised(K::lowpass, {}), "Default");
    EXPECT_EQ(recognised(K::lowpass, {{"cutoff", 14000}}), "Soften top end");
    EXPECT_EQ(recognised(K::lowpass, {{"cutoff", 14000}, {"q", 0.707}}), "Soften top end");
    EXPECT_EQ(recognised(K::lowpass, {{"cutoff", 14000}, {"q", 1}}), "Custom preset");
    EXPECT_EQ(recognised(K::compressor, {{"detector", 0.2}}), "Default"); // rounds to peak detection

    EXPECT_EQ(K(K::width).presetSignature({{"width", 250}}), std::vector<double>{200});
    EXPECT_EQ(K(K::lowpass).presetSignature({}), (std::vector<double>{10000, 0.707, 0}));
    EXPECT_TRUE(K(K::vst3).presetSignature({{"ratio", 1}}).empty());

    const auto parametric = K(K::parametric).startingPoints();
    const auto& clarity = parametric[1];
    const auto& warmth = parametric[2];
    ASSERT_EQ(clarity.name, "Voice clarity");
    ASSERT_EQ(warmth.name, "Warmth");
    const auto a = K(K::parametric).presetSignature(clarity.values);
    const auto b = K(K::parametric).presetSignature(warmth.values);
    ASSERT_EQ(a.size(), 101u);
    // They differ in "bands" and in rows of bands 0 to 2 only.
    for (std::size_t i = 16; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << K(K::parametric).parameters()[i].id;
    EXPECT_NE(a[1 + 5 * 2], b[1 + 5 * 2]); // b2f: 10000 against the default 600
    EXPECT_NE(a[0], b[0]);
}

TEST(EffectStartingPointTest, MultibandPointsAreBuiltByBand) {
    const auto points = EffectKind(EffectKind::multiband).startingPoints();
    const auto find = [&](const char* name) {
        for (const auto& point : points)
            if (point.name == name) return point.values;
        ADD_FAILURE() << name;
        return ParameterValues{};
    };
    RackEffect transparent(EffectKind::multiband, find("Transparent"));
    RackEffect lowEnd(EffectKind::multiband, find("Low-end control"));
    RackEffect punch(EffectKind::multiband, find("Keep the punch"));
    for (int band = 0; band < 4; ++band) {
        const std::string mb = "mb" + std::to_string(band);
        EXPECT_EQ(transparent.value(mb + "ratio"), 1.5);
        EXPECT_EQ(transparent.value(mb + "knee"), 9);
        EXPECT_EQ(transparent.value(mb + "release"), 180); // untouched: default
        EXPECT_EQ(lowEnd.value(mb + "threshold"), -24);
        EXPECT_EQ(lowEnd.value(mb + "ratio"), band == 0 ? 3 : 1);
        EXPECT_EQ(lowEnd.value(mb + "attack"), band == 0 ? 35 : 15);
        EXPECT_EQ(punch.value(mb + "ratio"), band < 2 ? 3 : 1.5);
        EXPECT_EQ(punch.value(mb + "attack"), band < 2 ? 70 : 15);
    }
    EXPECT_EQ(punch.value("cross1"), 90);
    EXPECT_EQ(punch.value("mix"), 100);
    EXPECT_EQ(transparent.values.size(), 16u);

    // Keys of no row play no part in recognition.
    ParameterValues withStrayKeys = find("Unity bands");
    withStrayKeys["mb4ratio"] = 5;
    withStrayKeys["legacyDrive"] = 2;
    EXPECT_EQ(recognised(EffectKind::multiband, withStrayKeys), "Unity bands");
}

} // namespace
} // namespace tq
