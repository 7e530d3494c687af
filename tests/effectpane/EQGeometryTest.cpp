// The EQ editors' plain rules by tables (positions, drag, hit test, colours, grid, the backdrop's
// axis and trace end) and the four point commands on a real Studio.
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <cmath>

using namespace tq;
using namespace tq::EQGeometry;

namespace {

RackEffect eq(ParameterValues values) {
    return RackEffect(EffectKind::parametric, std::move(values));
}

TEST(EQGeometry, PlotAreaPositionsAndColours) {
    EXPECT_EQ(plotArea({600, 180}), QRectF(14, 14, 572, 152));
    EXPECT_EQ(plotArea({20, 10}), QRectF(14, 14, 1, 1));

    const QRectF plot(14, 14, 600, 200);
    struct Row {
        double f, g, t;
        double x, y;
    };
    const double middle = 14 + 100;
    const std::vector<Row> rows = {
        {20, 0, 0, 14, middle},
        {20 * std::pow(10, 1.5), 12, 0, 14 + 300, 14 + 50},
        {20000, -24, 2, 14 + 600, 14 + 200},
        {1000, 12, 3, 14 + 600 * std::log10(50) / 3, middle}, // notch: on the 0 dB line
        {1000, -6, 10, 14 + 600 * std::log10(50) / 3, middle},
    };
    for (const Row& r : rows) {
        const QPointF p = eqPointPosition(eq({{"b0f", r.f}, {"b0g", r.g}, {"b0t", r.t}}), 0, plot);
        EXPECT_NEAR(p.x(), r.x, 1e-9) << r.f;
        EXPECT_NEAR(p.y(), r.y, 1e-9) << r.f;
    }

    const QColor zero = bandColor(0);
    EXPECT_NEAR(zero.hsvHueF(), 0.56, 1e-3);
    EXPECT_NEAR(zero.hsvSaturationF(), 0.6, 1e-3);
    EXPECT_NEAR(zero.valueF(), 0.98, 1e-3);
    EXPECT_NEAR(bandColor(1).hsvHueF(), std::fmod(0.56 + 0.61803398875, 1.0), 1e-3);

    // Bands 600, 60 and 1800 Hz are numbered 2, 1, 3; an index beyond the bands its index + 1.
    const RackEffect three = eq({{"bands", 3}, {"b0f", 600}, {"b1f", 60}, {"b2f", 1800}});
    EXPECT_EQ(bandPosition(three, 0), 2);
    EXPECT_EQ(bandPosition(three, 1), 1);
    EXPECT_EQ(bandPosition(three, 2), 3);
    EXPECT_EQ(bandPosition(three, 5), 6);
}

TEST(EQGeometry, DragRule) {
    struct Row {
        const char* name;
        double f0, g0, type;
        QPointF delta;
        QSizeF plot;
        bool shift, alt;
        double f, g;
    };
    const std::vector<Row> rows = {
        {"200 right from 100 Hz", 100, 0, 0, {200, 0}, {600, 200}, false, false, 1000, 0},
        {"300 left from 40 Hz", 40, 0, 0, {-300, 0}, {600, 200}, false, false, 20, 0},
        {"50 up from 0 dB", 1000, 0, 0, {0, -50}, {600, 200}, false, false, 1000, 12},
        {"far down", 1000, 0, 1, {0, 900}, {600, 200}, false, false, 1000, -24},
        {"Shift keeps the frequency", 1000, 0, 0, {200, -50}, {600, 200}, true, false, 1000, 12},
        {"Alt keeps the gain", 100, 3, 0, {200, -50}, {600, 200}, false, true, 1000, 3},
        {"a high shelf follows vertically", 1000, 0, 2, {0, -50}, {600, 200}, false, false, 1000, 12},
        {"a high-pass stays on 0 dB", 1000, 5, 7, {0, -50}, {600, 200}, false, false, 1000, 5},
        {"both locks", 1000, 5, 0, {200, -50}, {600, 200}, true, true, 1000, 5},
    };
    for (const Row& r : rows) {
        const RackEffect before = eq({{"b0f", r.f0}, {"b0g", r.g0}, {"b0t", r.type}});
        const RackEffect after =
            draggedPoint(before, PointDrag{0, r.f0, r.g0, r.plot}, r.delta, r.shift, r.alt);
        EXPECT_NEAR(after.value("b0f"), r.f, 1e-9) << r.name;
        EXPECT_NEAR(after.value("b0g"), r.g, 1e-9) << r.name;
        EXPECT_EQ(after.value("b1f"), before.value("b1f")) << r.name;
    }
    // Absolute from the origin: back to the start restores the start.
    const RackEffect start = eq({{"b0f", 300}, {"b0g", 2}});
    const RackEffect back = draggedPoint(start, PointDrag{0, 300, 2, {600, 200}}, {0, 0}, false, false);
    EXPECT_DOUBLE_EQ(back.value("b0f"), 300);
    EXPECT_DOUBLE_EQ(back.value("b0g"), 2);
    // A band out of range or an empty plot changes nothing.
    EXPECT_EQ(draggedPoint(start, PointDrag{8, 300, 2, {600, 200}}, {50, 50}, false, false), start);
    EXPECT_EQ(draggedPoint(start, PointDrag{0, 300, 2, {0, 200}}, {50, 50}, false, false), start);
}

TEST(EQGeometry, HitTest) {
    const QRectF plot(14, 14, 600, 200);
    const RackEffect two = eq({{"bands", 2}, {"b0f", 1000}, {"b1f", 1000}});
    const QPointF centre = eqPointPosition(two, 0, plot);
    EXPECT_EQ(hitBand(two, centre + QPointF(16, 0), plot), std::optional<int>(0))
        << "the lower index on a tie";
    EXPECT_EQ(hitBand(two, centre + QPointF(0, 17), plot), std::nullopt);
    const RackEffect apart = eq({{"bands", 2}, {"b0f", 1000}, {"b1f", 1100}});
    const QPointF second = eqPointPosition(apart, 1, plot);
    EXPECT_EQ(hitBand(apart, second - QPointF(2, 0), plot), std::optional<int>(1)) << "the nearest";
    EXPECT_EQ(hitBand(eq({{"bands", 0}}), centre, plot), std::nullopt);
}

TEST(EQGeometry, GridAndResponseColumns) {
    const QRectF plot(14, 14, 600, 200);
    const std::vector<QLineF> grid = gridLines(plot);
    ASSERT_EQ(grid.size(), 10u);
    EXPECT_EQ(grid[2], QLineF(14, 114, 614, 114));
    EXPECT_NEAR(grid[7].x1(), 14 + 600 * std::log10(50) / 3, 1e-9);
    EXPECT_EQ(grid[9].x1(), 614);

    const ResponseColumns columns = responseColumns(plot, 48000);
    ASSERT_EQ(columns.x.size(), 301u);
    EXPECT_EQ(columns.x.back(), 600);
    // No sections: flat at 0 dB on the middle line.
    const std::vector<QPointF> flat = responsePoints(columns, responseDB(columns, {}), plot);
    EXPECT_EQ(flat.front(), QPointF(14, 114));
    // A 12 dB bell at 1 kHz reaches 12 dB in the column nearest 1 kHz.
    const RackEffect bell = eq({{"bands", 1}, {"b0f", 1000}, {"b0g", 12}});
    const std::vector<double> db = responseDB(columns, Biquad::eqBandFilters(bell, 0, 48000));
    const size_t at = size_t(std::lround(600 * std::log10(50) / 3 / 2));
    EXPECT_NEAR(db[at], 12, 0.05);
    // A disabled band is flat.
    const RackEffect off = eq({{"bands", 1}, {"b0f", 1000}, {"b0g", 12}, {"b0e", 0}});
    for (double v : responseDB(columns, Biquad::eqBandFilters(off, 0, 48000)))
        ASSERT_EQ(v, 0);
}

TEST(EQSpectrumGeometry, AxisAndTraceEnd) {
    EXPECT_NEAR(EQSpectrumGeometry::frequencyX(600, 1000), 340, 0.5);
    EXPECT_EQ(EQSpectrumGeometry::frequencyX(600, 20), 0);
    LiveSpectrumModel model;
    model.setSize(4096);
    model.setAfter(std::vector<float>(2049, -30));
    struct Row {
        double rate, lastFrequency;
    };
    for (const Row& r : {Row{44100, 20000}, Row{32000, 16000}, Row{48000, 20000}}) {
        model.setRate(r.rate);
        const std::vector<QPointF> points = EQSpectrumGeometry::tracePoints(model.after(), model, {600, 100});
        ASSERT_FALSE(points.empty());
        // The last column is the one that reaches past the end.
        const double x = EQSpectrumGeometry::frequencyX(600, r.lastFrequency);
        EXPECT_LE(points.back().x(), x) << r.rate;
        EXPECT_GT(points.back().x() + 1, x) << r.rate;
    }
    model.setRate(30);
    EXPECT_TRUE(EQSpectrumGeometry::tracePoints(model.after(), model, {600, 100}).empty());
    EXPECT_EQ(EQSpectrumGeometry::rangeText(-96, 0), QStringLiteral("Spectrum -96…0 dBFS"));
}

class EQPointCommands : public StudioFixture {
  protected:
    // A rack with one EQ slot and a marker slot behind it.
    Uuid setUp(ParameterValues values) {
        const RackEffect slot = eq(std::move(values));
        studio->setRack({slot, RackEffect(EffectKind::gate)});
        return slot.id;
    }
    const RackEffect& slot() const { return studio->rack().front(); }
    // Counts every assignment of the rack.
    int assignments() const { return studio->rackRevision(); }
};

TEST_F(EQPointCommands, AddStartsFromDefaultsAndStopsAtTwenty) {
    const Uuid id = setUp({{"b8f", 999}, {"b8g", 5}});
    studio->addEQPoint(id);
    EXPECT_EQ(slot().value("bands"), 9);
    EXPECT_NEAR(slot().value("b8f"), 20 * std::pow(1000.0, 1.0 / 13), 1e-9) << "stale keys removed";
    EXPECT_EQ(slot().values.count("b8g"), 0u);
    EXPECT_EQ(studio->selectedEQBand(), 8);
    for (int i = 0; i < 11; ++i)
        studio->addEQPoint(id);
    EXPECT_EQ(slot().value("bands"), 20);
    EXPECT_EQ(studio->selectedEQBand(), 19);
    const int before = assignments();
    studio->addEQPoint(id);
    studio->addEQPoint(Uuid::random());
    EXPECT_EQ(assignments(), before) << "a full EQ and an unknown slot change nothing";
}

TEST_F(EQPointCommands, DeleteMovesLaterBandsDown) {
    const Uuid id = setUp({{"bands", 3}, {"b0f", 100}, {"b1f", 200}, {"b1g", 3}, {"b2f", 300}, {"b2t", 4}});
    studio->setSelectedEQBand(2);
    studio->deleteEQPoint(id, 0);
    EXPECT_EQ(slot().value("bands"), 2);
    EXPECT_EQ(slot().values.at("b0f"), 200);
    EXPECT_EQ(slot().values.at("b0g"), 3);
    EXPECT_EQ(slot().values.at("b0q"), 1) << "effective values are written";
    EXPECT_EQ(slot().values.at("b1f"), 300);
    EXPECT_EQ(slot().values.at("b1t"), 4);
    for (char field : {'f', 'g', 'q', 't', 'e'})
        EXPECT_EQ(slot().values.count(bandKey(2, field)), 0u);
    EXPECT_EQ(studio->selectedEQBand(), 1) << "clamped to the new range";
    EXPECT_EQ(studio->rack()[1].kind, EffectKind::gate);

    const int before = assignments();
    for (int band : {-1, 2})
        studio->deleteEQPoint(id, band);
    EXPECT_EQ(assignments(), before);
    studio->deleteEQPoint(id, 1);
    studio->deleteEQPoint(id, 0);
    EXPECT_EQ(slot().value("bands"), 0);
    EXPECT_EQ(studio->selectedEQBand(), 0);
}

TEST_F(EQPointCommands, ToggleAndType) {
    const Uuid id = setUp({{"b2t", 6}, {"b2e", 0}, {"b2g", 4}});
    studio->toggleEQPoint(id, 0);
    EXPECT_EQ(slot().value("b0e"), 0);
    studio->toggleEQPoint(id, 0);
    EXPECT_EQ(slot().value("b0e"), 1);
    studio->toggleEQPoint(id, 2);
    EXPECT_EQ(slot().value("b2t"), 0) << "Off becomes an enabled Bell";
    EXPECT_EQ(slot().value("b2e"), 1);
    EXPECT_EQ(slot().value("b2g"), 4);

    studio->setEQPointType(id, 1, 6);
    EXPECT_EQ(slot().value("b1t"), 6);
    EXPECT_EQ(slot().value("b1e"), 1) << "Off leaves the enabled flag";
    const int before = assignments();
    studio->setEQPointType(id, 1, 11);
    studio->setEQPointType(id, 1, -1);
    studio->setEQPointType(id, 8, 2);
    studio->toggleEQPoint(id, 8);
    studio->toggleEQPoint(Uuid::random(), 0);
    EXPECT_EQ(assignments(), before);
    studio->setEQPointType(id, 1, 6);
    EXPECT_EQ(assignments(), before + 1) << "an unchanged type is still written";
}

} // namespace
