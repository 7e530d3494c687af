// The effects dock's plain rules, by tables: chain-list height, detail routing, the row texts, the
// envelope geometry, drag and curve, the fade picture, the slider cap, both clamps and the readout.
#include "main/effectsdock/EffectsDockModel.hpp"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>

namespace tq {
namespace {

using namespace EffectsDock;

EnvelopePoint point(double time, double gain, std::optional<double> curve = std::nullopt) {
    EnvelopePoint p;
    p.time = time;
    p.gain = gain;
    p.curve = curve;
    return p;
}

TEST(EffectsDockModel, ChainListHeight) {
    const struct {
        int count;
        ListHeight height;
    } cases[] = {{0, {45, 48}}, {1, {45, 58}}, {5, {45, 234}}, {7, {45, 234}}, {12, {45, 234}}};
    for (const auto& c : cases) EXPECT_EQ(chainListHeight(c.count), c.height) << c.count;
}

TEST(EffectsDockModel, DetailRouting) {
    const RackEffect reverb(EffectKind::reverb);
    const std::vector<RackEffect> rack{reverb};
    const Uuid gone = Uuid::random();
    const struct {
        const char* tab;
        const char* page;
        std::optional<Uuid> expanded;
        DetailPage expected;
    } cases[] = {
        {"Analysis", "Fades", reverb.id, DetailPage::analysis},
        {"Controls", "Fades", reverb.id, DetailPage::fades},
        {"Controls", "Edit", std::nullopt, DetailPage::edits},
        {"Controls", "Effects", reverb.id, DetailPage::selected},
        {"Controls", "anything", reverb.id, DetailPage::selected},
        {"Controls", "Effects", gone, DetailPage::hint},
        {"Controls", "Effects", std::nullopt, DetailPage::hint},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detailPage(QString::fromLatin1(c.tab), QString::fromLatin1(c.page), rack, c.expanded), c.expected)
            << c.tab << " " << c.page;
}

TEST(EffectsDockModel, RowTexts) {
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = VST3Descriptor{"/x.vst3", "CID", "Fixture Gain", {}};
    RackEffect lv2(EffectKind::audioUnit);
    RackEffect reverb(EffectKind::reverb);
    RackEffect off(EffectKind::delay);
    off.enabled = false;
    const struct {
        const RackEffect* effect;
        bool bypassed;
        const char* name;
        const char* tag;
        const char* status;
        const char* power;
        const char* edit;
    } cases[] = {
        {&vst, false, "Fixture Gain", "VST3", "On", "Bypass Fixture Gain", "Open"},
        {&lv2, false, "LV2 plug-in…", "LV2", "On", "Bypass LV2 plug-in…", "Open"},
        {&reverb, false, "Room reverb", "BUILT-IN", "On", "Bypass Room reverb", "Edit"},
        {&reverb, true, "Room reverb", "BUILT-IN", "Bypassed", "Bypass Room reverb", "Edit"},
        {&off, false, "Delay", "BUILT-IN", "Bypassed", "Enable Delay", "Edit"},
        {&off, true, "Delay", "BUILT-IN", "Bypassed", "Enable Delay", "Edit"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayName(*c.effect), QString::fromUtf8(c.name));
        EXPECT_EQ(kindTag(*c.effect), QString::fromUtf8(c.tag));
        EXPECT_EQ(statusWord(*c.effect, c.bypassed), QString::fromUtf8(c.status));
        EXPECT_EQ(powerHelp(*c.effect), QString::fromUtf8(c.power));
        EXPECT_EQ(editLabel(*c.effect), QString::fromUtf8(c.edit));
    }
    EXPECT_EQ(editHelp(reverb), QStringLiteral("Open Room reverb controls"));
    EXPECT_EQ(removeHelp(vst), QStringLiteral("Remove Fixture Gain"));
    EXPECT_EQ(rowNumber(0), QStringLiteral("01"));
    EXPECT_EQ(rowNumber(11), QStringLiteral("12"));
    EXPECT_EQ(countText(0), QStringLiteral("0/12"));
    EXPECT_EQ(countText(13), QStringLiteral("13/12"));
}

TEST(EffectsDockModel, ToggleAndRemoveByIdentity) {
    const RackEffect a(EffectKind::reverb), b(EffectKind::delay);
    const std::vector<RackEffect> rack{a, b};
    const auto toggled = toggledRack(rack, b.id);
    ASSERT_TRUE(toggled);
    EXPECT_TRUE((*toggled)[0].enabled);
    EXPECT_FALSE((*toggled)[1].enabled);
    EXPECT_FALSE(toggledRack(rack, Uuid::random()));
    EXPECT_EQ(removedRack(rack, a.id), std::vector<RackEffect>{b});
    EXPECT_EQ(removedRack(rack, Uuid::random()), rack);
}

TEST(EffectsDockModel, EnvelopeGeometry) {
    const EnvelopeGeometry g{216, 125};
    EXPECT_DOUBLE_EQ(g.x(0), 8);
    EXPECT_DOUBLE_EQ(g.x(1), 208);
    EXPECT_DOUBLE_EQ(g.y(2), 8);
    EXPECT_DOUBLE_EQ(g.y(1), 62.5);
    EXPECT_DOUBLE_EQ(g.y(0), 117);
    const std::vector<double> grid = g.gridLines();
    ASSERT_EQ(grid.size(), 5u);
    EXPECT_DOUBLE_EQ(grid.front(), 8);
    EXPECT_DOUBLE_EQ(grid.back(), 117);
}

TEST(EffectsDockModel, EnvelopeDrag) {
    const EnvelopeGeometry g{216, 116}; // plot 200 × 100
    const std::vector<EnvelopePoint> two{point(0, 1), point(1, 1)};
    const std::vector<EnvelopePoint> three{point(0, 1), point(0.5, 1), point(0.6, 1)};
    const std::vector<EnvelopePoint> tight{point(0, 1), point(0.5, 1), point(0.5005, 1), point(0.5015, 1), point(1, 1)};
    const struct {
        const std::vector<EnvelopePoint>* points;
        int index;
        QPointF at;
        double time;
        double gain;
    } cases[] = {
        {&two, 0, {150, 58}, 0, 1},             // the ends keep their times
        {&two, 1, {20, -40}, 1, 2},             // above the plot: gain 2
        {&two, 1, {20, 400}, 1, 0},             // below: gain 0
        {&three, 1, {108, 8}, 0.5, 2},          // free inside its neighbours
        {&three, 1, {200, 108}, 0.599, 0},      // stops 0.001 before the next point
        {&three, 1, {-50, 58}, 0.001, 1},       // and 0.001 after the previous
        {&tight, 2, {200, 58}, 0.501, 1},       // neighbours closer than 0.002: the lower bound wins
    };
    for (const auto& c : cases) {
        const auto [time, gain] = draggedPoint(*c.points, c.index, c.at, g);
        EXPECT_NEAR(time, c.time, 1e-12) << c.index << " " << c.at.x();
        EXPECT_NEAR(gain, c.gain, 1e-12) << c.index << " " << c.at.y();
    }
}

TEST(EffectsDockModel, EnvelopeCurveSamples) {
    const EnvelopeGeometry g{116, 116}; // plot 100 × 100: y = 108 - 50 g
    const auto gainAt = [&](const std::vector<QPointF>& curve, int column) { return (108 - curve[size_t(column)].y()) / 50; };

    const std::vector<QPointF> straight = envelopeCurve({point(0, 0), point(1, 2)}, false, g);
    ASSERT_EQ(straight.size(), 101u);
    EXPECT_DOUBLE_EQ(straight.front().x(), 8);
    EXPECT_NEAR(gainAt(straight, 25), 0.5, 1e-9);
    const std::vector<QPointF> smooth = envelopeCurve({point(0, 0), point(1, 2)}, true, g);
    EXPECT_NEAR(gainAt(smooth, 25), 2 * (0.0625 * 2.5), 1e-9);
    // A curve of 0.00005 is no curve; 6 is limited to 4, the exponent 16.
    EXPECT_NEAR(gainAt(envelopeCurve({point(0, 0, 0.00005), point(1, 2)}, false, g), 25), 0.5, 1e-9);
    EXPECT_NEAR(gainAt(envelopeCurve({point(0, 0, 6), point(1, 2)}, false, g), 50), 2 * std::pow(0.5, 16), 1e-9);
    // Before the first point and after the last the curve holds their gains.
    const std::vector<QPointF> inner = envelopeCurve({point(0.2, 0.5), point(0.8, 1.5)}, false, g);
    EXPECT_NEAR(gainAt(inner, 10), 0.5, 1e-9);
    EXPECT_NEAR(gainAt(inner, 95), 1.5, 1e-9);
    // Three points: the second segment is found.
    EXPECT_NEAR(gainAt(envelopeCurve({point(0, 0), point(0.5, 2), point(1, 0)}, false, g), 75), 1, 1e-9);
    // No points: flat unity; one point: flat at its gain; a narrow editor still draws two columns.
    for (const QPointF& p : envelopeCurve({}, true, g)) EXPECT_DOUBLE_EQ(p.y(), g.y(1));
    for (const QPointF& p : envelopeCurve({point(0.3, 0.25)}, true, g)) EXPECT_DOUBLE_EQ(p.y(), g.y(0.25));
    EXPECT_EQ(envelopeCurve({point(0, 1), point(1, 1)}, false, {10, 50}).size(), 2u);
}

TEST(EffectsDockModel, FlatEnvelope) {
    const std::vector<EnvelopePoint> flat = flatEnvelope();
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].time, 0);
    EXPECT_EQ(flat[1].time, 1);
    EXPECT_EQ(flat[0].gain, 1);
    EXPECT_EQ(flat[1].gain, 1);
    EXPECT_FALSE(flat[0].curve || flat[1].curve);
    EXPECT_FALSE(flat[0].id == flat[1].id);
    EXPECT_FALSE(flatEnvelope()[0].id == flat[0].id);
}

TEST(EffectsDockModel, FadeCurvePoints) {
    const double w = 100, h = 96;
    const auto gain = [&](const QPointF& p) { return 1 - (p.y() - 4) / (h - 8); };
    const std::vector<QPointF> linearIn = fadeCurvePoints(FadeShape::linear, true, w, h);
    const std::vector<QPointF> linearOut = fadeCurvePoints(FadeShape::linear, false, w, h);
    ASSERT_EQ(linearIn.size(), 101u);
    EXPECT_DOUBLE_EQ(linearIn.front().y(), h - 4);
    EXPECT_DOUBLE_EQ(linearIn.back().y(), 4);
    EXPECT_DOUBLE_EQ(linearIn[50].y(), linearOut[50].y()); // the diagonals cross at the centre
    EXPECT_NEAR(gain(fadeCurvePoints(FadeShape::equalPower, true, w, h)[50]), std::sqrt(0.5), 1e-9);
    const std::vector<QPointF> smooth = fadeCurvePoints(FadeShape::smooth, true, w, h);
    EXPECT_LT(gain(smooth[2]) - gain(smooth[0]), 0.002); // flat at both ends
    EXPECT_LT(gain(smooth[100]) - gain(smooth[98]), 0.002);
    EXPECT_LT(gain(fadeCurvePoints(FadeShape::exponential, true, w, h)[60]), 0.25);
    // The fade out mirrors the fade in.
    const std::vector<QPointF> eqIn = fadeCurvePoints(FadeShape::equalPower, true, w, h);
    const std::vector<QPointF> eqOut = fadeCurvePoints(FadeShape::equalPower, false, w, h);
    for (int x = 0; x <= 100; ++x) EXPECT_NEAR(eqIn[size_t(x)].y(), eqOut[size_t(100 - x)].y(), 1e-9);
    EXPECT_EQ(fadeCurvePoints(FadeShape::linear, true, 0.5, h).size(), 1u);
}

TEST(EffectsDockModel, SliderCapAndClamps) {
    const struct {
        double length, cap;
    } caps[] = {{0, 0.02}, {0.005, 0.02}, {4, 4}, {30, 30}, {95, 30}};
    for (const auto& c : caps) EXPECT_DOUBLE_EQ(fadeSliderCap(c.length), c.cap) << c.length;

    const double nan = std::nan("");
    const struct {
        const char* typed;
        double fade, silence;
    } typed[] = {{"45", 30, 45},  {"0", 0.01, 0.001}, {"-3", 0.01, 0.001}, {"120", 30, 60},
                 {"abc", 1, 1},   {"", 1, 1},         {"0.5", 0.5, 0.5},   {"inf", 1, 1}};
    for (const auto& c : typed) {
        const double number = fieldNumber(QString::fromLatin1(c.typed));
        EXPECT_DOUBLE_EQ(clampFadeDuration(number), c.fade) << c.typed;
        EXPECT_DOUBLE_EQ(clampInsertSeconds(number), c.silence) << c.typed;
    }
    EXPECT_DOUBLE_EQ(clampFadeDuration(nan), 1);
}

TEST(EffectsDockModel, FieldsReadTheUsersLocale) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_DOUBLE_EQ(fieldNumber(QStringLiteral("2,5")), 2.5);
    EXPECT_DOUBLE_EQ(fieldNumber(QStringLiteral("2.5")), 2.5); // the C form is read too
    QLocale::setDefault(saved);
}

TEST(EffectsDockModel, GainReadoutKeepsThePoint) {
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        double dB;
        const char* text;
    } cases[] = {{-24, "-24.0 dB"}, {0, "+0.0 dB"}, {12, "+12.0 dB"}, {3, "+3.0 dB"}, {-0.5, "-0.5 dB"}};
    for (const auto& c : cases) EXPECT_EQ(gainReadout(c.dB), QString::fromLatin1(c.text));
    QLocale::setDefault(saved);
}

} // namespace
} // namespace tq
