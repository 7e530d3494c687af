// The multiband display state and the views' numbers as tables: zoom and pan with their limits,
// snapshots as private copies, the graph's layout, maps, band edges, grids and column walk, the
// fixed-format texts, the meter's fill, the information line and the window width.
#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;
namespace G = MultibandGeometry;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

double at(const FrequencySpan& r, double f) {
    return r.lower * std::pow(r.upper / r.lower, f);
}
double span(const FrequencySpan& r) {
    return std::log(r.upper / r.lower);
}

TEST(MultibandPlotState, PinchKeepsTheAnchorAndPanKeepsTheSpan) {
    MultibandPlotState state;
    EXPECT_EQ(state.range(), (FrequencySpan{20, 20000}));
    state.setRange({20, 2000});
    const double anchored = at(state.range(), 0.37);
    state.zoom(0.8, 0.37);
    EXPECT_NEAR(at(state.range(), 0.37), anchored, 1e-5);
    EXPECT_LT(span(state.range()), std::log(100.0));

    const double before = span(state.range());
    state.pan(0.25);
    EXPECT_NEAR(span(state.range()), before, 1e-6);
    state.pan(100);
    EXPECT_NEAR(state.range().upper, 20000, 1e-3);
    EXPECT_NEAR(span(state.range()), before, 1e-6);
    state.pan(-100);
    EXPECT_NEAR(state.range().lower, 20, 1e-3);
    state.zoom(-100, 0.5);
    EXPECT_NEAR(state.range().lower, 20, 1e-3);
    EXPECT_NEAR(state.range().upper, 20000, 1e-3);
}

TEST(MultibandPlotState, LimitsAnchorsAndNonFiniteArguments) {
    MultibandPlotState state;
    // From the full range nothing widens or moves it.
    for (double fraction : {-3.0, -0.5, 0.5, 7.0}) {
        state.pan(fraction);
        EXPECT_NEAR(state.range().lower, 20, 1e-9);
        EXPECT_NEAR(state.range().upper, 20000, 1e-6);
    }
    state.zoom(-0.7, 0.2);
    EXPECT_NEAR(state.range().upper, 20000, 1e-6);

    // The narrowest span holds the anchor's frequency, moved inside the limits at the ends.
    state.setRange({100, 1000});
    const double middle = at(state.range(), 0.5);
    state.zoom(50, 0.5);
    EXPECT_NEAR(span(state.range()), MultibandPlotState::narrowestSpan, 1e-12);
    EXPECT_LE(state.range().lower, middle);
    EXPECT_GE(state.range().upper, middle);
    state.setRange({25, 20000});
    state.zoom(50, 1.0);
    EXPECT_NEAR(state.range().upper, 20000, 1e-6);

    // Anchors beyond the plot act as its edges.
    struct Anchor {
        double anchor;
        bool lowerStays;
    };
    for (const Anchor a : {Anchor{-0.5, true}, Anchor{1.7, false}}) {
        state.setRange({100, 1000});
        state.zoom(0.5, a.anchor);
        if (a.lowerStays)
            EXPECT_NEAR(state.range().lower, 100, 1e-9);
        else
            EXPECT_NEAR(state.range().upper, 1000, 1e-9);
    }

    state.setRange({100, 1000});
    int published = 0;
    QObject::connect(&state, &MultibandPlotState::rangeChanged, [&] { ++published; });
    for (double bad : {nan, inf, -inf}) {
        state.zoom(bad, 0.5);
        state.zoom(0.5, bad);
        state.pan(bad);
    }
    EXPECT_EQ(state.range(), (FrequencySpan{100, 1000}));
    EXPECT_EQ(published, 0);
}

TEST(MultibandSnapshot, KeepsItsOwnCopy) {
    LiveSpectrumModel model;
    std::vector<float> after(2049, -144);
    after[10] = -12;
    model.setAfter(after);
    const MultibandSnapshot snapshot(model, 4);
    after[10] = -40;
    model.setAfter(after);
    model.setSize(8192);
    EXPECT_EQ(snapshot.after[10], -12);
    EXPECT_EQ(snapshot.size, 4096);
    EXPECT_EQ(snapshot.reduction, 4);
}

TEST(MultibandGeometry, LayoutAtTheWidthsThatChangeIt) {
    struct Row {
        double w;
        double W;
        bool compact;
        int rows;
        double H; // at h = 400
    };
    for (const Row r : {Row{1042, 1000, false, 1, 400 - 92}, Row{1041, 999, true, 1, 400 - 104},
                        Row{281, 239, true, 2, 400 - 138}, Row{282, 240, true, 1, 400 - 104},
                        Row{10, 1, true, 2, 400 - 138}}) {
        const G::Layout l = G::layout(r.w, 400);
        EXPECT_EQ(l.plotWidth, r.W) << r.w;
        EXPECT_EQ(l.compact, r.compact) << r.w;
        EXPECT_EQ(l.rows, r.rows) << r.w;
        EXPECT_EQ(l.plotHeight, r.H) << r.w;
    }
    EXPECT_EQ(G::layout(400, 20).plotHeight, 1);
}

TEST(MultibandGeometry, GridsBandsAndTheColumnWalk) {
    const FrequencySpan full{20, 20000};
    const auto lines = G::frequencyGrid(full);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const auto& l) { return l.major; }), 10);
    const auto narrow = G::frequencyGrid({20, 200});
    ASSERT_EQ(narrow.size(), 11u);
    EXPECT_EQ(narrow.back().frequency, 200);

    struct Label {
        double f;
        const char* grid;
        const char* handle;
    };
    for (const Label l :
         {Label{1000, "1k", "1.00k"}, Label{1250, "1.25k", "1.25k"}, Label{2000, "2k", "2.00k"},
          Label{12500, "12.5k", "12.50k"}, Label{31.5, "31.5", "32"}, Label{999.6, "999.6", "1000"}}) {
        EXPECT_EQ(G::gridLabel(l.f), l.grid);
        EXPECT_EQ(G::handleLabel(l.f), l.handle);
    }
    EXPECT_EQ(G::handleName(2, 2000.7), "Crossover 2, 2000 Hz");
    EXPECT_EQ(G::handleHover(1), "Drag to adjust Low crossover within 40–500 Hz");

    // Band edges; a frequency on a crossover belongs to the band above.
    const RackEffect effect(EffectKind::multiband);
    const auto cuts = G::cuts(effect);
    EXPECT_EQ(cuts, (std::array<double, 5>{20, 120, 2000, 8000, 20000}));
    EXPECT_EQ(G::bandAt(cuts, 119.9), 0);
    EXPECT_EQ(G::bandAt(cuts, 120), 1);
    EXPECT_EQ(G::bandAt(cuts, 2000), 2);
    EXPECT_EQ(G::bandAt(cuts, 25000), 3);

    // At 32 kHz a curve over the full range ends at 16 kHz; at 44.1 kHz it reaches 20 kHz.
    const G::Layout l = G::layout(1042, 300);
    const std::vector<float> levels(2049, -30);
    const auto flat = [](float) { return 0.5; };
    const auto top = G::bandCurve(levels, 32000, 4096, full, l, 32, 1032, flat);
    ASSERT_FALSE(top.empty());
    EXPECT_NEAR(G::frequency(full, (top.back().x() - 32) / 1000), 16000, 16000 * 0.01);
    const auto wide = G::bandCurve(levels, 44100, 4096, full, l, 32, 1032, flat);
    EXPECT_EQ(wide.back().x(), 1032);
    EXPECT_EQ(wide.size(), 1001u);
    EXPECT_TRUE(G::bandCurve({}, 48000, 4096, full, l, 32, 1032, flat).empty());
    EXPECT_TRUE(G::bandCurve(levels, 0, 4096, full, l, 32, 1032, flat).empty());
}

TEST(MultibandGeometry, LevelGridOnlyForAFiniteUprightRange) {
    const G::Layout l = G::layout(600, 300);
    LiveSpectrumModel model;
    const auto normalised = [&model](float v) { return model.normalisedY(v); };
    model.setFloorDB(-96);
    model.setCeilingDB(0);
    const auto lines = G::levelGrid(-96, 0, l, normalised);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines.front().level, 0);
    EXPECT_EQ(lines.back().level, -96);
    EXPECT_TRUE(lines[2].major);
    EXPECT_FALSE(lines[1].major);
    const float n = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    for (auto [floor, ceiling] :
         std::vector<std::pair<float, float>>{{n, 0}, {-96, n}, {-float(inf), 0}, {0, -96}, {-big, big}}) {
        model.setFloorDB(floor);
        model.setCeilingDB(ceiling);
        const auto drawn = G::levelGrid(floor, ceiling, l, normalised);
        if (std::isfinite(floor) && std::isfinite(ceiling) && floor <= ceiling)
            EXPECT_LE(drawn.size(), 2e6 / 12 + 1) << "a huge range still ends";
        else
            EXPECT_TRUE(drawn.empty()) << floor << " " << ceiling;
    }
}

TEST(MultibandGeometry, ReadoutsMeterLineAndWindowWidth) {
    EXPECT_EQ(G::cursorLine(1234.567, -23.45), "1234.57 Hz · cursor -23.4 dBFS");
    EXPECT_EQ(G::levelsLine(-20, -30.24, true), "Before -20.0 · After -30.2 dBFS · held");
    EXPECT_EQ(G::levelsLine(-20, -30.24, false), "Before -20.0 · After -30.2 dBFS");
    EXPECT_EQ(G::idleLine({20, 2000}), "20.0–2000.0 Hz · hover for frequency / dBFS");

    struct Meter {
        double reduction;
        double fill; // of a 100-point bar
        const char* text;
    };
    for (const Meter m :
         {Meter{0, 0, "\u22120.0 dB"}, Meter{12, 50, "\u221212.0 dB"}, Meter{30, 100, "\u221230.0 dB"},
          Meter{6, 25, "\u22126.0 dB"}, Meter{-3, 0, "\u22120.0 dB"}}) {
        EXPECT_DOUBLE_EQ(G::meterFill(m.reduction, 100), m.fill) << m.reduction;
        EXPECT_EQ(G::meterText(m.reduction), QString::fromUtf8(m.text)) << m.reduction;
    }
    EXPECT_EQ(G::informationLine(48000, 32768), "1.46 Hz · 683 ms");
    EXPECT_EQ(G::informationLine(48000, 4096), "11.72 Hz · 85 ms");

    EXPECT_EQ(G::expandedWidth(1920), 1280);
    EXPECT_EQ(G::expandedWidth(1000), 1000);
    EXPECT_EQ(G::expandedWidth(960), 1000);
    EXPECT_EQ(G::expandedWidth(std::nullopt), 1280);

    const QColor low = G::bandColor(0);
    EXPECT_NEAR(low.hsvHueF(), 0.56, 1e-3);
    EXPECT_NEAR(G::bandColor(1).hsvHueF(), 0.17803398875, 1e-3);
    EXPECT_NEAR(low.hsvSaturationF(), 0.6, 1e-3);
    EXPECT_NEAR(low.valueF(), 0.98, 1e-3);
}

} // namespace
