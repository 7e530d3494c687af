// Effect kinds, categories and parameter tables, checked against the published tables.
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <thread>

namespace tq {
namespace {

struct Row {
    const char* key;
    const char* title;
    double lower, upper, initial;
    const char* unit;
    bool integral;
};

struct KindTable {
    EffectKind kind;
    std::vector<Row> rows;
};

// Every kind's table but the generated ones (parametric, multiband), as published.
const std::vector<KindTable>& publishedTables() {
    using K = EffectKind;
    static const std::vector<KindTable> tables{
        {K::vst3, {}},
        {K::audioUnit, {}},
        {K::lowpass,
         {{"cutoff", "Cutoff", 100, 20000, 10000, "Hz", false},
          {"q", "Resonance Q", 0.5, 4, 0.707, "", false},
          {"slope", "Slope", 0, 2, 0, "dB/oct", true}}},
        {K::notch,
         {{"frequency", "Frequency", 20, 20000, 1000, "Hz", false}, {"q", "Q", 0.5, 100, 10, "", false}}},
        {K::chorus,
         {{"rate", "Rate", 0.05, 5, 0.8, "Hz", false},
          {"delay", "Base delay", 8, 40, 18, "ms", false},
          {"depth", "Depth", 0, 7, 3, "ms", false},
          {"mix", "Wet mix", 0, 70, 30, "%", false}}},
        {K::flanger,
         {{"rate", "Rate", 0.05, 5, 0.3, "Hz", false},
          {"delay", "Base delay", 1, 10, 4, "ms", false},
          {"depth", "Depth", 0, 3, 2, "ms", false},
          {"feedback", "Feedback", -85, 85, 35, "%", false},
          {"mix", "Wet mix", 0, 70, 40, "%", false}}},
        {K::tremolo, {{"rate", "Rate", 0.1, 20, 4, "Hz", false}, {"depth", "Depth", 0, 100, 50, "%", false}}},
        {K::deesser,
         {{"frequency", "Sibilance cutoff", 2000, 12000, 5500, "Hz", false},
          {"threshold", "Band threshold", -48, -3, -24, "dB", false},
          {"reduction", "Maximum reduction", 0, 18, 6, "dB", false}}},
        {K::dehum,
         {{"frequency", "Mains frequency", 50, 60, 50, "Hz", false},
          {"harmonics", "Harmonics", 1, 10, 6, "", true},
          {"q", "Notch Q", 5, 100, 35, "", false}}},
        {K::gate,
         {{"threshold", "Threshold", -90, -10, -48, "dB", false},
          {"reduction", "Attenuation", 0, 80, 24, "dB", false},
          {"attack", "Attack", 0.1, 50, 2, "ms", false},
          {"release", "Release", 20, 1000, 180, "ms", false}}},
        {K::saturation,
         {{"drive", "Drive", 0, 24, 6, "dB", false}, {"mix", "Wet mix", 0, 100, 30, "%", false}}},
        {K::width, {{"width", "Width", 0, 200, 100, "%", false}}},
        {K::eq,
         {{"low", "Low · 120 Hz", -12, 12, 0, "dB", false},
          {"mid", "Mid · 1 kHz", -12, 12, 0, "dB", false},
          {"high", "High · 8 kHz", -12, 12, 0, "dB", false}}},
        {K::compressor,
         {{"threshold", "Threshold", -48, 0, -18, "dB", false},
          {"ratio", "Ratio", 1, 12, 3, ":1", false},
          {"attack", "Attack", 0.1, 100, 10, "ms", false},
          {"release", "Release", 10, 1000, 150, "ms", false},
          {"makeup", "Makeup", 0, 18, 0, "dB", false},
          {"knee", "Soft knee", 0, 24, 0, "dB", false},
          {"mix", "Wet mix", 0, 100, 100, "%", false},
          {"range", "Max reduction", 0, 60, 60, "dB", false},
          {"detector", "Detector", 0, 1, 0, "", true}}},
        {K::limiter,
         {{"ceiling", "Ceiling", -12, 0, -1, "dB", false},
          {"release", "Release", 10, 500, 80, "ms", false},
          {"drive", "Input drive", 0, 24, 0, "dB", false}}},
        {K::delay,
         {{"time", "Time", 20, 1500, 280, "ms", false},
          {"feedback", "Feedback", 0, 85, 30, "%", false},
          {"mix", "Wet mix", 0, 80, 22, "%", false}}},
        {K::reverb,
         {{"decay", "Decay", 0.2, 4, 1.2, "s", false},
          {"damping", "Damping", 0, 90, 45, "%", false},
          {"mix", "Wet mix", 0, 80, 18, "%", false}}},
        {K::highpass,
         {{"cutoff", "Cutoff", 20, 1000, 80, "Hz", false}, {"slope", "Slope", 0, 2, 0, "dB/oct", true}}},
    };
    return tables;
}

void expectRow(const EffectParameter& actual, const Row& expected, const std::string& where) {
    SCOPED_TRACE(where + " " + expected.key);
    EXPECT_EQ(actual.id, expected.key);
    EXPECT_EQ(actual.title, expected.title);
    EXPECT_EQ(actual.range.lower, expected.lower);
    EXPECT_EQ(actual.range.upper, expected.upper);
    EXPECT_EQ(actual.initial, expected.initial);
    EXPECT_EQ(actual.unit, expected.unit);
    EXPECT_EQ(actual.integral(), expected.integral);
}

TEST(EffectKindTest, KindsInTagOrderWithNamesDetailsAndCategories) {
    struct Expected {
        const char* name;
        const char* detail;
        EffectCategory category;
    };
    using C = EffectCategory;
    const Expected expected[] = {
        {"VST3 plug-in\u2026", "VST3 \u00B7 open its graphical editor", C::plugins},
        {"Audio Unit plug-in\u2026", "LV2 \u00B7 open its graphical editor", C::plugins},
        {"Low-pass filter", "Resonant 12 / 24 / 48 dB/octave high-cut", C::equalization},
        {"Notch filter", "Narrow frequency rejection", C::equalization},
        {"Chorus", "Interpolated stereo modulation delay", C::modulation},
        {"Flanger", "Short modulated delay with feedback", C::modulation},
        {"Tremolo", "Amplitude modulation", C::modulation},
        {"De-esser", "Stereo-linked high-band attenuation", C::restoration},
        {"Parametric EQ", "Up to 20 bands \u00B7 bell, shelves, notch, HPF and LPF", C::equalization},
        {"De-hum", "Harmonic notch filters for mains hum", C::restoration},
        {"Noise gate", "Stereo-linked noise attenuation between passages", C::restoration},
        {"Saturation", "Soft harmonic drive \u00B7 dry/wet", C::modulation},
        {"Stereo width", "Mid/side stereo adjustment", C::stereo},
        {"Multiband mastering compressor", "Four phase-aligned bands \u00B7 soft knee \u00B7 parallel mix",
         C::dynamics},
        {"Tone EQ", "Three broad tone bands", C::equalization},
        {"Compressor", "Stereo-linked dynamics", C::dynamics},
        {"Peak limiter", "5 ms lookahead \u00B7 sample peaks", C::dynamics},
        {"Delay", "Feedback echo \u00B7 dry/wet mix", C::space},
        {"Room reverb", "Damped room reflection", C::space},
        {"High-pass filter", "12 / 24 / 48 dB/octave low-cut filter", C::equalization},
    };
    ASSERT_EQ(EffectKind::allCases().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EffectKind kind = EffectKind::allCases()[i];
        EXPECT_EQ(kind.tag(), i);
        EXPECT_EQ(kind.rawValue(), expected[i].name);
        EXPECT_EQ(kind.detail(), expected[i].detail);
        EXPECT_EQ(kind.category(), expected[i].category) << kind.rawValue();
        EXPECT_EQ(EffectKind::fromRawValue(expected[i].name), kind);
        // The name a user reads differs only where the platform hosts the kind as LV2.
        EXPECT_EQ(kind.title(), kind == EffectKind::audioUnit ? "LV2 plug-in\u2026" : kind.rawValue());
    }
    EXPECT_EQ(EffectKind::fromRawValue("Compressor"), EffectKind::compressor);
    EXPECT_FALSE(EffectKind::fromRawValue("compressor"));
    EXPECT_FALSE(EffectKind::fromRawValue("VST3 plug-in..."));
    EXPECT_FALSE(EffectKind::fromRawValue(" Compressor"));
    EXPECT_FALSE(EffectKind::fromRawValue(""));
}

TEST(EffectKindTest, CategoriesListEveryKindOnceInMenuOrder) {
    using K = EffectKind;
    const std::vector<std::pair<const char*, std::vector<EffectKind>>> expected{
        {"EQ & Filters", {K::parametric, K::eq, K::highpass, K::lowpass, K::notch}},
        {"Dynamics & Mastering", {K::compressor, K::multiband, K::limiter}},
        {"Noise & Restoration", {K::gate, K::dehum, K::deesser}},
        {"Modulation & Colour", {K::chorus, K::flanger, K::tremolo, K::saturation}},
        {"Reverb & Delay", {K::reverb, K::delay}},
        {"Stereo", {K::width}},
        {"Plug-ins", {K::audioUnit, K::vst3}},
    };
    ASSERT_EQ(EffectCategory::allCases().size(), expected.size());
    std::multiset<EffectKind::Value> seen;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EffectCategory category = EffectCategory::allCases()[i];
        EXPECT_EQ(category.rawValue(), expected[i].first);
        EXPECT_EQ(EffectCategory::fromRawValue(expected[i].first), category);
        EXPECT_EQ(category.effects(), expected[i].second);
        for (EffectKind kind : category.effects())
            seen.insert(kind);
    }
    for (EffectKind kind : EffectKind::allCases())
        EXPECT_EQ(seen.count(kind), 1u) << kind.rawValue();
    EXPECT_FALSE(EffectCategory::fromRawValue("Stereo "));
}

TEST(EffectKindTest, FixedTablesMatchThePublishedRows) {
    for (const KindTable& table : publishedTables()) {
        const auto& rows = table.kind.parameters();
        ASSERT_EQ(rows.size(), table.rows.size()) << table.kind.rawValue();
        for (std::size_t i = 0; i < rows.size(); ++i)
            expectRow(rows[i], table.rows[i], std::string(table.kind.rawValue()));
    }
}

TEST(EffectKindTest, ParametricTableHasBandsThenFiveRowsPerBand) {
    const auto& rows = EffectKind(EffectKind::parametric).parameters();
    ASSERT_EQ(rows.size(), 101u);
    expectRow(rows[0], {"bands", "Points", 0, 20, 8, "", true}, "parametric");
    expectRow(rows[6], {"b1f", "Band 2 · frequency", 20, 20000, 180, "Hz", false}, "parametric");
    const double placed[] = {60, 180, 600, 1800, 5500, 12000, 30, 16000};
    for (int i = 0; i < 20; ++i) {
        const std::string b = "b" + std::to_string(i);
        const std::size_t at = 1 + 5 * std::size_t(i);
        const double frequency = i < 8 ? placed[i] : 20 * std::pow(1000.0, (i - 7) / 13.0);
        const std::string f = b + "f", title = "Band " + std::to_string(i + 1) + " · frequency";
        expectRow(rows[at], {f.c_str(), title.c_str(), 20, 20000, frequency, "Hz", false}, "band");
        expectRow(rows[at + 1], {(b + "g").c_str(), "Gain", -24, 24, 0, "dB", false}, "band");
        expectRow(rows[at + 2], {(b + "q").c_str(), "Q", 0.2, 18, 1, "", false}, "band");
        expectRow(rows[at + 3], {(b + "t").c_str(), "Type", 0, 10, 0, "", true}, "band");
        expectRow(rows[at + 4], {(b + "e").c_str(), "Enabled", 0, 1, 1, "", true}, "band");
    }
    EXPECT_NEAR(rows[1 + 5 * 8].initial, 34.03, 0.01);
    EXPECT_NEAR(rows[1 + 5 * 13].initial, 484.9, 0.1);
    EXPECT_NEAR(rows[1 + 5 * 19].initial, 11756, 1);
}

TEST(EffectKindTest, MultibandTableIsTheMasteringTable) {
    const auto& rows = EffectKind(EffectKind::multiband).parameters();
    EXPECT_EQ(rows, masteringParameters());
    ASSERT_EQ(rows.size(), 42u);
    const Row global[] = {
        {"cross1", "Low crossover", 40, 500, 120, "Hz", false},
        {"cross2", "Mid crossover", 600, 4000, 2000, "Hz", false},
        {"cross3", "High crossover", 4500, 16000, 8000, "Hz", false},
        {"mix", "Wet mix", 0, 100, 100, "%", false},
        {"output", "Output trim", -24, 12, 0, "dB", false},
        {"detector", "Detector", 0, 1, 1, "", true},
    };
    const Row band[] = {
        {"threshold", "Threshold", -60, 0, -18, "dB", false},
        {"ratio", "Ratio", 1, 20, 2, ":1", false},
        {"attack", "Attack", 0.1, 200, 25, "ms", false},
        {"release", "Release", 10, 2000, 180, "ms", false},
        {"knee", "Soft knee", 0, 24, 6, "dB", false},
        {"makeup", "Band gain", -18, 18, 0, "dB", false},
        {"range", "Max reduction", 0, 36, 12, "dB", false},
        {"bypass", "Bypass", 0, 1, 0, "", true},
        {"solo", "Solo", 0, 1, 0, "", true},
    };
    for (std::size_t i = 0; i < 6; ++i)
        expectRow(rows[i], global[i], "multiband");
    for (int b = 0; b < 4; ++b)
        for (std::size_t k = 0; k < 9; ++k) {
            Row expected = band[k];
            const std::string key = "mb" + std::to_string(b) + expected.key;
            expected.key = key.c_str();
            expectRow(rows[6 + 9 * std::size_t(b) + k], expected, "multiband");
        }
}

TEST(EffectKindTest, ParameterLookupFindsRowsByKey) {
    EffectKind compressor = EffectKind::compressor;
    ASSERT_NE(compressor.parameter("ratio"), nullptr);
    EXPECT_EQ(compressor.parameter("ratio")->title, "Ratio");
    EXPECT_EQ(compressor.parameterIndex("detector"), 8u);
    EXPECT_EQ(compressor.parameter("cutoff"), nullptr);
    EXPECT_EQ(EffectKind(EffectKind::vst3).parameter("ratio"), nullptr);
    EXPECT_EQ(EffectKind(EffectKind::parametric).parameterIndex("b19e"), 100u);
}

TEST(EffectKindTest, TablesAreBuiltOnceWhenManyThreadsAskFirst) {
    // Run first in a fresh process this exercises the concurrent first fill; later it checks that
    // every thread sees the same table objects.
    std::vector<const std::vector<EffectParameter>*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &EffectKind(EffectKind::parametric).parameters(); });
    for (auto& thread : threads)
        thread.join();
    for (auto* table : seen)
        EXPECT_EQ(table, seen.front());
    EXPECT_EQ(seen.front()->size(), 101u);
}

TEST(EffectParameterTest, IntegralFollowsTheKeyRule) {
    const std::pair<const char*, bool> cases[] = {
        {"detector", true},  {"slope", true},    {"bands", true},      {"harmonics", true},
        {"bypass", true},    {"mb2solo", true},  {"mb0bypass", true},  {"b3t", true},
        {"b3e", true},       {"b3q", false},     {"b3f", false},       {"b3g", false},
        {"ratio", false},    {"solos", false},   {"threshold", false}, {"mix", false},
        {"harmonic", false}, {"release", false}, {"", false},
    };
    for (auto [key, integral] : cases)
        EXPECT_EQ(EffectParameter::integralKey(key), integral) << key;
}

TEST(EffectParameterTest, NormalizedReplacesNonFiniteThenClampsThenRounds) {
    const EffectParameter& ratio = *EffectKind(EffectKind::compressor).parameter("ratio");
    const EffectParameter& detector = *EffectKind(EffectKind::compressor).parameter("detector");
    const EffectParameter& bands = *EffectKind(EffectKind::parametric).parameter("bands");
    const EffectParameter& feedback = *EffectKind(EffectKind::flanger).parameter("feedback");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const EffectParameter& row;
        double in, out;
    };
    const Case cases[] = {
        {ratio, 50, 12},        {ratio, nan, 3},          {ratio, -1, 1},     {ratio, inf, 3},
        {ratio, -inf, 3},       {ratio, 2.5, 2.5},        {detector, 0.5, 1}, {detector, 0.49, 0},
        {detector, nan, 0},     {bands, 7.5, 8},          {bands, 7.49, 7},   {bands, 99, 20},
        {feedback, -85.5, -85}, {feedback, -12.5, -12.5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.row.normalized(c.in), c.out) << c.row.id << " " << c.in;
    // Halves round away from zero on a row that reaches below zero.
    EffectParameter signedWhole{"slope", "", {-5, 5}, 0, ""};
    EXPECT_EQ(signedWhole.normalized(-2.5), -3);
    EXPECT_EQ(signedWhole.normalized(2.5), 3);
}

} // namespace
} // namespace tq
