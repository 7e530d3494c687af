// The plain rules of the direct views, as tables: the dial's geometry, the value field's digits,
// the character bars and labels, the comparison's column mapping, the verdict, and the dock's
// family colours and counts.
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/CharacterPanel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectKnob.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/directfx/views/DirectWaveComparison.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QLocale>
#include <gtest/gtest.h>

namespace tq {
namespace {

EffectParameter parameter(std::string id, double lower, double upper, double initial, std::string unit = {}) {
    return EffectParameter{std::move(id), "Title", {lower, upper}, initial, std::move(unit)};
}

TEST(DirectViewTables, DialGeometry) {
    struct Case {
        double fraction, sweep, pointer;
    };
    for (const Case& c :
         {Case{0, 0, -135}, Case{0.5, 135, 0}, Case{1, 270, 135}, Case{2, 270, 135}, Case{-1, 0, -135}}) {
        const DirectDialGeometry g = DirectDialGeometry::at(c.fraction);
        EXPECT_DOUBLE_EQ(g.sweep, c.sweep) << c.fraction;
        EXPECT_DOUBLE_EQ(g.pointer, c.pointer) << c.fraction;
    }
}

TEST(DirectViewTables, FieldDigits) {
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    struct Case {
        EffectParameter parameter;
        double value;
        int digits;
        const char* text;
    };
    for (const Case& c : {Case{parameter("cutoff", 20, 20000, 80, "Hz"), 632.4555, 0, "632"},
                          Case{parameter("rate", 0.05, 5, 0.8, "Hz"), 0.8, 2, "0.80"},
                          Case{parameter("shift", 0, 100, 0, "Hz"), 12.5, 2, "12.50"},
                          Case{parameter("harmonics", 1, 10, 6), 6, 0, "6"},
                          Case{parameter("gain", -24, 24, 0, "dB"), -3.256, 2, "-3.26"}}) {
        EXPECT_EQ(directKnobDigits(c.parameter), c.digits) << c.parameter.id;
        EXPECT_EQ(directKnobText(c.parameter, c.value), c.text) << c.parameter.id;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(directKnobText(parameter("gain", -24, 24, 0, "dB"), 1.5), "1,50");
    EXPECT_EQ(directKnobText(parameter("cutoff", 20, 20000, 80, "Hz"), 12000), "12000");
    // Assistive technology reads the C form whatever the locale.
    EXPECT_EQ(directKnobAccessibleValue(parameter("gain", -24, 24, 0, "dB"), 1.5), "1.50 dB");
    QLocale::setDefault(saved);
}

TEST(DirectViewTables, CharacterBarsAndLabels) {
    for (auto [db, height] : {std::pair{0.0, 90.0}, {-20.0, 60.0}, {-80.0, 2.0}, {6.0, 90.0}, {-58.0, 3.0}})
        EXPECT_DOUBLE_EQ(characterBarHeight(db), height) << db;
    for (auto [hz, text] : {std::pair{31.5, "31.5"},
                            {125.0, "125"},
                            {500.0, "500"},
                            {1000.0, "1k"},
                            {16000.0, "16k"},
                            {2500.0, "2.5k"}})
        EXPECT_EQ(characterBandLabel(hz), text) << hz;
    EXPECT_EQ(characterVerdict(5, 3), "closer in spectral balance");
    EXPECT_EQ(characterVerdict(3, 3), "not closer in spectral balance");
    EXPECT_EQ(characterVerdict(3, 5), "not closer in spectral balance");
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(characterSuggestionText({250, 4.34, -2, "Low-mid emphasis"}),
              "250 Hz \u00b7 +4.3 dB vs reference\nLow-mid emphasis");
    QLocale::setDefault(saved);
}

TEST(DirectViewTables, UnequalBandCountsStopAtTheShorterList) {
    CharacterProfile before, after;
    before.centers = {31.5, 63, 125, 250};
    before.relativeDB = {-1, -2, -3, -4};
    after.centers = {31.5, 63, 125};
    after.relativeDB = {-1, -2, -3};
    EXPECT_EQ(characterBandCount(before, after), 3u);
    EXPECT_EQ(characterBandCount(after, before), 3u);
}

TEST(DirectViewTables, ColumnMapping) {
    // A zoom narrower than the canvas: 40 frames over 100 columns, some columns empty.
    const DirectColumnMapping narrow = DirectColumnMapping::make(1000, {0.5, 0.54}, 100);
    EXPECT_EQ(narrow.first, 500);
    EXPECT_EQ(narrow.end, 540);
    EXPECT_EQ(narrow.columns, 100);
    EXPECT_EQ(narrow.column(0), (FrameRange{500, 500}));
    EXPECT_EQ(narrow.column(3), (FrameRange{501, 501}));
    EXPECT_EQ(narrow.column(99), (FrameRange{539, 540}));
    // No frames: a span of one, one column for a width below one.
    const DirectColumnMapping empty = DirectColumnMapping::make(0, {0, 1}, 0.5);
    EXPECT_EQ(empty.span, 1);
    EXPECT_EQ(empty.columns, 1);

    // An empty column reads its first frame (a zero-length segment on the centre line for 0).
    Samples samples(40, 0.0f);
    samples[20] = 0.9f;
    samples[21] = -0.4f;
    const AudioClip clip = AudioClip::fromSamples({samples}, 48000);
    DirectWaveColumns columns;
    directWaveColumns(clip, nullptr, {0, 1}, 100, columns);
    ASSERT_EQ(columns.columns, 100);
    EXPECT_FLOAT_EQ(columns.highAt(0, 50), 0.9f); // frames 20..20 widened to one frame
    EXPECT_FLOAT_EQ(columns.lowAt(0, 53), -0.4f);
    EXPECT_FLOAT_EQ(columns.highAt(0, 0), 0.0f);
    // Past the channel's end both are 0; a summary with too few channels gives 0 too.
    Samples longSamples(100000, 0.0f);
    longSamples[70000] = 0.95f;
    const AudioClip two = AudioClip::fromSamples({longSamples, longSamples}, 48000);
    const DirectPeakEnvelope oneChannel(std::vector<Channel>{two.channels[0]});
    directWaveColumns(two, &oneChannel, {0, 1}, 100, columns);
    EXPECT_FLOAT_EQ(columns.highAt(0, 70), 0.95f);
    EXPECT_FLOAT_EQ(columns.highAt(1, 70), 0.0f);
}

TEST(DirectViewTables, FamilyColoursAndCounts) {
    const auto& colours = directFamilyColors();
    EXPECT_EQ(colours[0], systemColor(SystemColor::cyan));
    EXPECT_EQ(colours[5], systemColor(SystemColor::pink));
    EXPECT_EQ(directFamilyColor(EffectKind::multiband), systemColor(SystemColor::orange));
    EXPECT_EQ(directFamilyColor(EffectKind::width), systemColor(SystemColor::pink));
    EXPECT_EQ(directFamilyColor(EffectKind::vst3), systemColor(SystemColor::cyan));
    EXPECT_EQ(directSelectedCategory(EffectKind::delay), EffectCategory::space);
    EXPECT_EQ(directSelectedCategory(EffectKind::audioUnit), EffectCategory::equalization);

    std::vector<RackEffect> modules;
    for (EffectKind kind : EffectKind::allCases())
        if (!kind.isPlugin()) {
            modules.emplace_back(kind);
            modules.back().enabled = false;
        }
    EXPECT_EQ(directCategoryCount(EffectCategory::equalization, modules), "0/5");
    for (RackEffect& module : modules)
        if (module.kind == EffectKind::limiter || module.kind == EffectKind::compressor)
            module.enabled = true;
    EXPECT_EQ(directCategoryCount(EffectCategory::dynamics, modules), "2/3");
    // Shown panels: the selected one even when bypassed; with all enabled, in module order.
    EXPECT_EQ(directControlModules(modules, EffectKind::notch, false).size(), 1u);
    const auto all = directControlModules(modules, EffectKind::notch, true);
    ASSERT_EQ(all.size(), 3u);
    for (const RackEffect& module : all)
        EXPECT_TRUE(module.kind == EffectKind::notch || module.enabled);
}

TEST(DirectViewTables, ControlChoice) {
    struct Case {
        EffectKind kind;
        const char* key;
        DirectControlType type;
    };
    for (const Case& c : {Case{EffectKind::parametric, "b3t", DirectControlType::eqType},
                          Case{EffectKind::parametric, "b3e", DirectControlType::toggle},
                          Case{EffectKind::compressor, "detector", DirectControlType::detector},
                          Case{EffectKind::highpass, "slope", DirectControlType::slope},
                          Case{EffectKind::multiband, "mb2solo", DirectControlType::toggle},
                          Case{EffectKind::multiband, "mb0bypass", DirectControlType::toggle},
                          Case{EffectKind::parametric, "b3f", DirectControlType::knob},
                          Case{EffectKind::reverb, "mix", DirectControlType::knob}})
        EXPECT_EQ(directControlType(c.kind, c.key), c.type) << c.key;
    EXPECT_EQ(directModuleSymbol(EffectKind::reverb), "square.stack.3d.up");
    EXPECT_EQ(directModuleSymbol(EffectKind::limiter), "waveform.path");
}

} // namespace
} // namespace tq
