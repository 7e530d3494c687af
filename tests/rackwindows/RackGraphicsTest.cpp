// The numbers behind the effect graphics, by tables: the dynamics transfer curve and its plot, the
// level history, the filter sections of the character plot (checked against scipy), the character
// plot's pictures, and the effect editor's names and sizes.
#include "main/rackwindows/CharacterGraphics.hpp"
#include "main/rackwindows/DynamicsGraphics.hpp"
#include "main/rackwindows/EffectEditorSizing.hpp"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>

using namespace tq;
namespace C = CharacterPlotGeometry;

namespace {

RackEffect make(EffectKind kind, ParameterValues values = {}) { return RackEffect(kind, std::move(values)); }

const C::Label* findLabel(const C::Picture& picture, const QString& text) {
    for (const C::Label& label : picture.labels)
        if (label.text == text) return &label;
    return nullptr;
}

} // namespace

TEST(DynamicsCurve, HasDynamicsPanelForExactlyTheThreeDynamicsKinds) {
    for (EffectKind kind : EffectKind::allCases())
        EXPECT_EQ(hasDynamicsPanel(kind),
                  kind == EffectKind::gate || kind == EffectKind::compressor || kind == EffectKind::limiter)
            << kind.rawValue();
}

TEST(DynamicsCurve, SettledOutputLevels) {
    struct Case {
        const char* what;
        EffectKind kind;
        ParameterValues values;
        double input;
        double output;
    };
    const double mixed = -6 + 20 * std::log10(0.5 * std::pow(10.0, -8.0 / 20) + 0.5);
    const Case cases[] = {
        {"initial compressor above", EffectKind::compressor, {}, -6, -14},
        {"initial compressor at threshold", EffectKind::compressor, {}, -18, -18},
        {"initial compressor below", EffectKind::compressor, {}, -30, -30},
        {"knee 12 at threshold", EffectKind::compressor, {{"knee", 12}}, -18, -19},
        {"knee 12 where branches meet", EffectKind::compressor, {{"knee", 12}}, -12, -16},
        {"knee 12 below the knee", EffectKind::compressor, {{"knee", 12}}, -24, -24},
        {"ratio 1 adds makeup", EffectKind::compressor, {{"ratio", 1}, {"makeup", 5}}, -6, -1},
        {"range 3 caps reduction", EffectKind::compressor, {{"range", 3}}, 0, -3},
        {"mix 0 is the input", EffectKind::compressor, {{"mix", 0}, {"makeup", 18}, {"threshold", -48}}, -6, -6},
        {"mix 50 adds linear gains", EffectKind::compressor, {{"mix", 50}}, -6, mixed},
        {"gate below threshold", EffectKind::gate, {}, -60, -84},
        {"gate at threshold passes", EffectKind::gate, {}, -48, -48},
        {"limiter at ceiling", EffectKind::limiter, {{"ceiling", -1}, {"drive", 6}}, -3, -1},
        {"limiter below ceiling", EffectKind::limiter, {{"ceiling", -1}, {"drive", 6}}, -20, -14},
        {"other kind passes", EffectKind::reverb, {}, -7.5, -7.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(dynamicsOutputDB(c.input, make(c.kind, c.values)), c.output, 1e-9) << c.what;
    EXPECT_NEAR(mixed, -9.11, 0.005);
}

TEST(DynamicsCurve, PlotGeometryDragAndHover) {
    const DynamicsTransferGeometry g{420, 300};
    EXPECT_DOUBLE_EQ(g.plotWidth(), 366);
    EXPECT_DOUBLE_EQ(g.plotHeight(), 262);
    EXPECT_DOUBLE_EQ(g.x(-96), 38);
    EXPECT_DOUBLE_EQ(g.x(6), 404);
    EXPECT_DOUBLE_EQ(g.y(6), 8);
    EXPECT_DOUBLE_EQ(g.y(-96), 270);
    EXPECT_DOUBLE_EQ((DynamicsTransferGeometry{10, 10}.plotWidth()), 1);

    // Far left of a compressor plot asks for −96 (the binding clamps to −48); the top of a limiter
    // plot asks for +6 (clamped to 0).
    EXPECT_DOUBLE_EQ(g.dragValue(EffectKind::compressor, {0, 100}), -96 - 102.0 * 38 / 366);
    EXPECT_DOUBLE_EQ(g.dragValue(EffectKind::compressor, {g.x(-30), 200}), -30);
    EXPECT_DOUBLE_EQ(g.dragValue(EffectKind::limiter, {200, 8}), 6);
    EXPECT_DOUBLE_EQ(g.dragValue(EffectKind::limiter, {0, g.y(-4)}), -4);
    EXPECT_EQ(DynamicsTransferGeometry::handleKey(EffectKind::limiter), "ceiling");
    EXPECT_EQ(DynamicsTransferGeometry::handleKey(EffectKind::gate), "threshold");

    const RackEffect compressor = make(EffectKind::compressor);
    const QPointF handle = g.handleCentre(compressor);
    EXPECT_DOUBLE_EQ(handle.x(), g.x(-18));
    EXPECT_DOUBLE_EQ(handle.y(), g.y(-18));
    // A limiter whose output reaches +6 puts the handle on the top edge.
    const RackEffect hot = make(EffectKind::limiter, {{"ceiling", 0}, {"drive", 24}});
    EXPECT_DOUBLE_EQ(g.handleCentre(hot).y(), g.y(0));

    // The curve is clamped to the axis; the hover readout's OUT is not.
    const RackEffect loud = make(EffectKind::compressor, {{"ratio", 1}, {"makeup", 18}});
    const std::vector<QPointF> curve = g.curve(loud);
    ASSERT_EQ(curve.size(), 513u);
    EXPECT_DOUBLE_EQ(curve.front().x(), 38);
    EXPECT_DOUBLE_EQ(curve.back().x(), 404);
    EXPECT_DOUBLE_EQ(curve.back().y(), 8);
    EXPECT_EQ(g.hoverText(loud, 404), QStringLiteral("IN 6.0 \u2192 OUT 24.0 dB"));
    EXPECT_EQ(g.hoverText(compressor, -50), QStringLiteral("IN -96.0 \u2192 OUT -96.0 dB"));
    EXPECT_EQ(g.hoverText(compressor, g.x(-6)), QStringLiteral("IN -6.0 \u2192 OUT -14.0 dB"));
}

TEST(DynamicsCurve, VerticalLabelsThinOutOnAShortPlotAndKeepTheEnds) {
    const std::vector<int> all{-96, -84, -72, -60, -48, -36, -24, -12, 0};
    const struct {
        double height;
        std::vector<int> labels;
    } cases[] = {
        {300, all},                    // 30.8 points between grid lines
        {220, all},                    // the panel's own height
        {90, {-96, -72, -48, -24, 0}}, // a short plot in the inspector: 6.1 apart
        {60, {-96, 0}},                // 2.6 apart: every fourth would still touch
        {10, {-96, 0}},                // no plot height at all
    };
    for (const auto& c : cases)
        EXPECT_EQ((DynamicsTransferGeometry{420, c.height}.levelLabels(11)), c.labels) << c.height;
    // At every height the labels shown stand a label's height apart, or only the two ends remain.
    for (double height = 38; height <= 400; height += 0.5) {
        const DynamicsTransferGeometry g{300, height};
        const std::vector<int> labels = g.levelLabels(11);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels.front(), -96);
        EXPECT_EQ(labels.back(), 0);
        if (labels.size() > 2)
            for (size_t i = 1; i < labels.size(); ++i)
                EXPECT_GE(g.y(labels[i - 1]) - g.y(labels[i]), 11) << height;
    }
}

TEST(DynamicsHistoryTable, KeepsTheNewest120AndMapsLevels) {
    std::vector<DynamicsReading> readings;
    for (int tick = 1; tick <= 125; ++tick) DynamicsHistory::append(readings, {double(-tick), 0, 0});
    ASSERT_EQ(readings.size(), 120u);
    EXPECT_EQ(readings.front().input, -6) << "the sixth sample is the oldest";
    EXPECT_EQ(DynamicsHistory::newest(readings).input, -125);
    EXPECT_EQ(DynamicsHistory::newest({}), DynamicsReading::idle());

    EXPECT_EQ(DynamicsHistory::readoutText(-119), QStringLiteral("\u2212\u221e dB"));
    EXPECT_EQ(DynamicsHistory::readoutText(-120), QStringLiteral("\u2212\u221e dB"));
    EXPECT_EQ(DynamicsHistory::readoutText(-118.9), QStringLiteral("-118.9 dB"));
    EXPECT_EQ(DynamicsHistory::readoutText(0), QStringLiteral("0.0 dB"));

    const double H = 144;
    EXPECT_DOUBLE_EQ(DynamicsHistory::y(0, H), 0);
    EXPECT_DOUBLE_EQ(DynamicsHistory::y(3, H), 0) << "louder than 0 dBFS sits on the top edge";
    EXPECT_DOUBLE_EQ(DynamicsHistory::y(-72, H), H);
    EXPECT_DOUBLE_EQ(DynamicsHistory::y(-90, H), H);
    EXPECT_DOUBLE_EQ(DynamicsHistory::y(-36, H), H / 2) << "a 36 dB reduction at mid-height";
    // Two readings end at the right edge; a full history spans the width.
    EXPECT_DOUBLE_EQ(DynamicsHistory::x(1, 2, 146), 146 - 1);
    EXPECT_DOUBLE_EQ(DynamicsHistory::x(0, 120, 146), 26);
    EXPECT_DOUBLE_EQ(DynamicsHistory::x(119, 120, 146), 145);
}

TEST(CharacterFilters, SectionsAndQualities) {
    struct Case {
        const char* what;
        EffectKind kind;
        ParameterValues values;
        double rate;
        std::vector<double> qualities; // recovered from the sections: sin(w0) / (2 α)
    };
    const Case cases[] = {
        {"low-pass slope 0", EffectKind::lowpass, {}, 48000, {0.707}},
        {"low-pass slope 1", EffectKind::lowpass, {{"slope", 1}, {"q", 0.70710678}}, 48000, {0.5412, 1.3066}},
        {"low-pass slope 2", EffectKind::lowpass, {{"slope", 2}, {"q", 0.70710678}}, 48000,
         {0.5098, 0.6013, 0.9000, 2.5629}},
        {"high-pass ignores q", EffectKind::highpass, {{"q", 3}}, 48000, {0.70710678}},
    };
    for (const Case& c : cases) {
        const std::vector<Biquad> sections = characterFilters(make(c.kind, c.values), c.rate);
        ASSERT_EQ(sections.size(), c.qualities.size()) << c.what;
        for (size_t k = 0; k < sections.size(); ++k) {
            // a2 = (1 − α)/(1 + α) → α; a1 = −2 cos w0 /(1 + α) → w0.
            const double alpha = (1 - sections[k].a2) / (1 + sections[k].a2);
            const double w0 = std::acos(-sections[k].a1 * (1 + alpha) / 2);
            EXPECT_NEAR(std::sin(w0) / (2 * alpha), c.qualities[k], 1e-4) << c.what << " section " << k;
        }
    }
    // The cutoff is held at 0.45 · rate: 10 kHz at 16 kHz is drawn at 7200 Hz.
    const Biquad limited = characterFilters(make(EffectKind::lowpass), 16000).front();
    const double alpha = (1 - limited.a2) / (1 + limited.a2);
    EXPECT_NEAR(std::acos(-limited.a1 * (1 + alpha) / 2) * 16000 / (2 * std::numbers::pi), 7200, 1e-6);

    EXPECT_EQ(characterFilters(make(EffectKind::dehum), 44100).size(), 6u);
    EXPECT_EQ(characterFilters(make(EffectKind::dehum, {{"harmonics", 10}}), 1000).size(), 8u)
        << "450 Hz is not strictly below 450";
    for (const Biquad& flat : characterFilters(make(EffectKind::eq), 48000)) {
        EXPECT_DOUBLE_EQ(flat.b0, 1);
        EXPECT_DOUBLE_EQ(flat.b1, flat.a1);
        EXPECT_DOUBLE_EQ(flat.b2, flat.a2);
    }
    for (EffectKind kind : {EffectKind::chorus, EffectKind::reverb, EffectKind::gate, EffectKind::parametric})
        EXPECT_TRUE(characterFilters(make(kind), 48000).empty()) << kind.rawValue();
    // A rate that is not positive and finite gives no sections (and a flat plot), never NaN.
    for (double rate : {0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(characterFilters(make(EffectKind::lowpass), rate).empty()) << rate;
        const C::Picture flat = C::picture(make(EffectKind::notch), rate, C::area(252, 255));
        for (double level : flat.curves.front().levels) EXPECT_DOUBLE_EQ(level, 60.0 / 84) << rate;
    }
}

// Every response against scipy's sosfreqz, to 0.01 dB.
TEST(CharacterFilters, ResponsesMatchScipy) {
    struct Case {
        EffectKind kind;
        ParameterValues values;
        double rate;
    };
    const Case cases[] = {
        {EffectKind::lowpass, {}, 48000},
        {EffectKind::lowpass, {{"slope", 1}, {"q", 2}, {"cutoff", 3000}}, 44100},
        {EffectKind::lowpass, {{"slope", 2}, {"q", 0.70710678}}, 16000},
        {EffectKind::highpass, {{"slope", 2}, {"cutoff", 200}}, 48000},
        {EffectKind::notch, {{"frequency", 2500}, {"q", 4}}, 48000},
        {EffectKind::dehum, {{"frequency", 60}, {"harmonics", 10}}, 44100},
        {EffectKind::eq, {{"low", 6}, {"mid", -4}, {"high", 9}}, 16000},
    };
    // Off the notch centres, where both sides fall to their floors in different ways.
    const std::vector<double> probes = {20, 75, 130, 440, 1000, 2500, 5600, 7000};
    std::ostringstream script;
    script.precision(17);
    script << "import numpy as np\nfrom scipy.signal import sosfreqz\n";
    std::vector<std::vector<double>> ours;
    for (const Case& c : cases) {
        const std::vector<Biquad> sections = characterFilters(make(c.kind, c.values), c.rate);
        script << "sos=np.array([";
        for (const Biquad& s : sections)
            script << "[" << s.b0 << "," << s.b1 << "," << s.b2 << ",1," << s.a1 << "," << s.a2 << "],";
        script << "])\nf=np.array([";
        std::vector<double> row;
        for (double f : probes) {
            const double probe = std::min(f, 0.49 * c.rate);
            script << probe << ",";
            row.push_back(sectionsResponseDB(sections, probe, c.rate));
        }
        script << "])\nw,h=sosfreqz(sos,worN=f,fs=" << c.rate
               << ")\nprint(' '.join(repr(float(v)) for v in 20*np.log10(np.maximum(np.abs(h),1e-12))))\n";
        ours.push_back(row);
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromStdString(script.str())});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)));
    for (size_t c = 0; c < std::size(cases); ++c) {
        const QStringList values = lines[qsizetype(c)].split(' ');
        ASSERT_EQ(values.size(), qsizetype(probes.size()));
        for (size_t i = 0; i < probes.size(); ++i)
            EXPECT_NEAR(ours[c][i], values[qsizetype(i)].toDouble(), 0.01)
                << cases[c].kind.rawValue() << " at " << probes[i] << " Hz";
    }
    // The tone EQ's high band sits at 0.35 · 16000 = 5600 Hz: its +9 dB peak is there.
    EXPECT_NEAR(sectionsResponseDB(characterFilters(make(EffectKind::eq, {{"high", 9}}), 16000), 5600, 16000), 9, 1e-6);
}

TEST(CharacterPlotTable, AreaCurvesAndLabels) {
    EXPECT_EQ(C::area(252, 255), QRectF(38, 25, 200, 200));
    EXPECT_EQ(C::area(20, 20), QRectF(38, 25, 1, 1));
    const QRectF plot = C::area(252, 255);

    const C::Picture chorus = C::picture(make(EffectKind::chorus, {{"depth", 3}, {"delay", 18}, {"rate", 0.8}}), 48000, plot);
    ASSERT_EQ(chorus.curves.size(), 2u);
    EXPECT_EQ(chorus.curves[0].levels.size(), 601u);
    EXPECT_NEAR(chorus.curves[0].levels.front(), 18.0 / 23, 1e-12);
    EXPECT_NEAR(chorus.curves[1].levels.front(), 21.0 / 23, 1e-12);
    EXPECT_TRUE(findLabel(chorus, QStringLiteral("L / R \u00b7 cycle 1.25 s")));
    EXPECT_TRUE(findLabel(chorus, QStringLiteral("23.0")));

    const C::Picture deep = C::picture(make(EffectKind::tremolo, {{"depth", 100}}), 48000, plot);
    EXPECT_NEAR(deep.curves[0].levels[300], 0, 1e-12);
    EXPECT_NEAR(deep.curves[0].levels[0], 1, 1e-12);
    const C::Picture still = C::picture(make(EffectKind::tremolo, {{"depth", 0}}), 48000, plot);
    for (double level : still.curves[0].levels) EXPECT_DOUBLE_EQ(level, 1);

    const C::Picture dry = C::picture(make(EffectKind::saturation, {{"mix", 0}}), 48000, plot);
    for (size_t i = 0; i < 601; ++i) EXPECT_NEAR(dry.curves[1].levels[i], dry.curves[0].levels[i], 1e-12);
    const C::Picture hot = C::picture(make(EffectKind::saturation, {{"drive", 24}, {"mix", 100}}), 48000, plot);
    EXPECT_NEAR(hot.curves[1].levels[330] * 2 - 1, 0.92, 0.01) << "a tenth of full input";
    EXPECT_NEAR(hot.curves[1].levels[600], 1, 1e-12);

    EXPECT_DOUBLE_EQ(C::widthEllipse(make(EffectKind::width, {{"width", 0}}), plot).width(), 2);
    EXPECT_DOUBLE_EQ(C::widthEllipse(make(EffectKind::width, {{"width", 200}}), plot).width(), 200);
    EXPECT_TRUE(findLabel(C::picture(make(EffectKind::width, {{"width", 200}}), 48000, plot),
                          QStringLiteral("200% WIDTH")));

    // The wet mix tops out at 80 %: the dry line at 0.2, the first echo at 0.8.
    const RackEffect echo = make(EffectKind::delay, {{"time", 280}, {"mix", 100}});
    const std::vector<C::Tap> taps = C::delayTaps(echo, plot);
    ASSERT_EQ(taps.size(), 9u);
    EXPECT_NEAR(taps[0].amplitude, 0.2, 1e-12);
    EXPECT_NEAR(taps[1].amplitude, 0.8, 1e-12);
    EXPECT_DOUBLE_EQ(taps[8].x, plot.right());
    EXPECT_TRUE(findLabel(C::picture(echo, 48000, plot), QStringLiteral("2.24s")));

    const C::Picture undamped = C::picture(make(EffectKind::reverb, {{"damping", 0}}), 48000, plot);
    EXPECT_EQ(undamped.curves[0].levels, undamped.curves[1].levels);
    const C::Picture damped = C::picture(make(EffectKind::reverb, {{"damping", 90}}), 48000, plot);
    EXPECT_NEAR(damped.curves[1].levels[214], 0, 0.01) << "bottom at 1 / 2.8 of the width";
    EXPECT_GT(damped.curves[1].levels[213], 0);
    EXPECT_TRUE(findLabel(damped, QStringLiteral("-60")));

    // Response plots: labels by rate, the flat line, the de-esser curve.
    const C::Picture narrow = C::picture(make(EffectKind::lowpass), 8000, plot);
    EXPECT_DOUBLE_EQ(C::topFrequency(8000), 3600);
    EXPECT_TRUE(findLabel(narrow, QStringLiteral("1k")));
    EXPECT_FALSE(findLabel(narrow, QStringLiteral("10k")));
    EXPECT_FALSE(findLabel(C::picture(make(EffectKind::lowpass), 44100, plot), QStringLiteral("20k")));
    const C::Picture none = C::picture(make(EffectKind::parametric), 48000, plot);
    for (double level : none.curves[0].levels) EXPECT_DOUBLE_EQ(level, 60.0 / 84);
    const RackEffect deesser = make(EffectKind::deesser, {{"frequency", 5500}, {"reduction", 6}});
    const C::Picture sibilance = C::picture(deesser, 48000, plot);
    const auto levelAt = [&](double f) {
        const double i = 600 * std::log(f / 20) / std::log(20000.0 / 20);
        return sibilance.curves[0].levels[size_t(std::lround(i))] * 84 - 60;
    };
    EXPECT_NEAR(levelAt(5500), -3, 0.05);
    EXPECT_NEAR(levelAt(2000), 0, 0.02);
    EXPECT_NEAR(levelAt(12000), -6, 0.05);
    EXPECT_EQ(characterCaption(EffectKind::gate), characterCaption(EffectKind::lowpass));
}

TEST(EffectEditorSizingTable, NamesAndSizes) {
    RackEffect compressor(EffectKind::compressor);
    compressor.id = *Uuid::parse("1a2b3c4d-0000-4000-8000-000000000000");
    EXPECT_EQ(EffectEditorSizing::toolName(compressor), QStringLiteral("Compressor \u00b7 1A2B3C"));
    RackEffect plugin(EffectKind::vst3);
    plugin.vst3 = VST3Descriptor{"/p", "c", "Fixture Gain", {}};
    EXPECT_EQ(EffectEditorSizing::displayName(plugin), QStringLiteral("Fixture Gain"));
    EXPECT_EQ(EffectEditorSizing::windowSize(EffectKind::parametric, 1440.0), QSize(1280, 520));
    EXPECT_EQ(EffectEditorSizing::windowSize(EffectKind::parametric, 800.0), QSize(850, 520));
    EXPECT_EQ(EffectEditorSizing::windowSize(EffectKind::parametric, 1000.0), QSize(940, 520));
    EXPECT_EQ(EffectEditorSizing::windowSize(EffectKind::parametric, std::nullopt), QSize(1280, 520));
    EXPECT_EQ(EffectEditorSizing::windowSize(EffectKind::compressor, 800.0), QSize(820, 800));
    EXPECT_EQ(EffectEditorSizing::minimumSize(EffectKind::parametric), QSize(850, 520));
    EXPECT_EQ(EffectEditorSizing::minimumSize(EffectKind::tremolo), QSize(620, 600));
}
