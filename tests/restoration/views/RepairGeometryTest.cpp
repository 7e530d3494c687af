// The arithmetic behind the restoration drawings and the laboratory's texts, case by case.
#include "main/rackwindows/views/NoiseProfilePlot.hpp"
#include "main/restoration/views/RepairGeometry.hpp"
#include "main/spectrum/StereoMeterModel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(RepairGraphGeometry, WindowFollowsSelectionAndPlayHead) {
    struct Case {
        std::optional<TimeRange> selection;
        bool playing;
        double playhead;
        double start, length;
    } cases[] = {
        {std::nullopt, false, 0, 0, 10},               // whole file
        {TimeRange{2, 5}, false, 0, 2, 3},             // the selection
        {std::nullopt, true, 4, 3.975, 0.05},          // 50 ms centred on the play head
        {TimeRange{2, 5}, true, 1, 2, 0.05},           // held at the selection's start
        {TimeRange{2, 5}, true, 9, 4.95, 0.05},        // and at its end
        {TimeRange{1, 1.03}, true, 1.02, 1, 0.03},     // a 30 ms selection is shown whole
    };
    for (const Case& c : cases) {
        const GraphWindow w = repairGraphWindow(c.selection, 480000, 48000, c.playing, c.playhead);
        EXPECT_NEAR(w.start, c.start, 1e-12);
        EXPECT_NEAR(w.length, c.length, 1e-12);
    }
}

TEST(RepairGraphGeometry, FramesColumnsAndReads) {
    EXPECT_EQ(repairGraphColumns(2.9), 2);
    EXPECT_EQ(repairGraphColumns(0), 2);
    EXPECT_EQ(repairGraphColumns(3), 3);
    EXPECT_EQ(repairGraphColumns(1000.7), 1000);

    const GraphFrames whole = repairGraphFrames({0, 600}, 48000, 28800000);
    EXPECT_EQ(whole.i0, 0);
    EXPECT_EQ(whole.i1, 28800000);
    // A window past the end still keeps one frame.
    const GraphFrames past = repairGraphFrames({20, 1}, 48000, 480000);
    EXPECT_EQ(past.i0, 479999);
    EXPECT_EQ(past.i1, 480000);

    // Ten minutes over 1000 columns: at most twelve reads per column, every column covered.
    long long total = 0;
    for (int j = 0; j < 1000; ++j) {
        const ColumnReads r = repairColumnReads(whole, 1000, j);
        long long reads = 0;
        for (long long i = r.lo; i < r.end; i += r.step)
            ++reads;
        EXPECT_LE(reads, 12);
        EXPECT_GE(reads, 12);
        total += reads;
    }
    EXPECT_EQ(total, 12000);
    // Fewer frames than columns: each column reads its one frame.
    const GraphFrames few{10, 15};
    const ColumnReads r = repairColumnReads(few, 100, 99);
    EXPECT_EQ(r.lo, 14);
    EXPECT_EQ(r.end, 15);
    EXPECT_EQ(r.step, 1);
}

TEST(RepairGraphGeometry, LanesLabelsAndCaptions) {
    EXPECT_DOUBLE_EQ(repairLaneY(1, 0, 50), 0.06 * 50);
    EXPECT_DOUBLE_EQ(repairLaneY(-1, 0, 50), 0.94 * 50);
    EXPECT_DOUBLE_EQ(repairLaneY(0, 1, 50), 75);
    EXPECT_DOUBLE_EQ(repairLaneY(1, 1, 50), 50 + 3);
    EXPECT_EQ(repairLaneLabel(1, 0), "MONO");
    EXPECT_EQ(repairLaneLabel(2, 0), "CH 1");
    EXPECT_EQ(repairLaneLabel(6, 1), "CH 2");
    EXPECT_EQ(repairGraphCaption(false, 2),
              "YOUR AUDIO · Orange: before · Teal: after · ±1 full scale · selected region / full file");
    EXPECT_EQ(repairGraphCaption(true, 6), "YOUR AUDIO · Orange: before · Teal: after · ±1 full scale · 50 ms "
                                           "following playback · first two channels shown");
    EXPECT_TRUE(repairLivePlotsCaption(1).startsWith("MONO · Width is zero."));
    EXPECT_TRUE(repairLivePlotsCaption(0).startsWith("L / R · "));
    EXPECT_TRUE(repairLivePlotsCaption(2).startsWith("L / R · "));
    EXPECT_TRUE(repairLivePlotsCaption(6).startsWith("STEREO MONITOR · "));
    EXPECT_EQ(repairCompactGraphWidth(600), 430);
    EXPECT_EQ(repairCompactGraphWidth(1000), 650);
}

TEST(RepairWidthGeometry, SharedScaleDotsAndReadouts) {
    EXPECT_EQ(repairWidthScale({}, {}), 64);
    EXPECT_EQ(repairWidthScale({{0.000001, 0}}, {{0, -0.000005}}), 64);
    EXPECT_DOUBLE_EQ(repairWidthScale({{0.1, 0.2}}, {{-0.5, 0.3}}), 0.85 / 0.5);
    EXPECT_EQ(repairWidthScale({{2, 0}}, {}), 1);          // limited to 1
    EXPECT_EQ(repairWidthScale({{0.0001, 0}}, {}), 64);    // and to 64
    EXPECT_EQ(repairWidthScale({{nan, 0.5}}, {}), 1.7);    // a broken point raises nothing

    // 200 × 100: centre (100, 50), radius 43; beyond full scale pins to the square.
    EXPECT_EQ(repairWidthDot({0, 0}, 10, 200, 100), QPointF(100, 50));
    EXPECT_EQ(repairWidthDot({0.05, 0.1}, 10, 200, 100), QPointF(100 + 0.5 * 43, 50 - 43));
    EXPECT_EQ(repairWidthDot({-3, -3}, 1, 200, 100), QPointF(100 - 43, 50 + 43));

    StereoMeterFrame frame;
    EXPECT_EQ(repairWidthReadout(frame), std::pair(QString("Side      —"), QString("Corr      —")));
    frame.active = true;
    frame.sideFraction = 0;
    frame.correlation = 1;
    EXPECT_EQ(repairWidthReadout(frame), std::pair(QString("Side   0.0%"), QString("Corr +1.00")));
    frame.sideFraction = 0.4567;
    frame.correlation = -0.25;
    EXPECT_EQ(repairWidthReadout(frame), std::pair(QString("Side  45.7%"), QString("Corr -0.25")));
}

TEST(LaboratoryGeometry, MomentaryPointsAndValueTexts) {
    struct Case {
        double lufs, y;
    } levels[] = {{0, 0}, {-60, 65}, {3, 0}, {-80, 65}, {-30, 32.5}, {nan, 65}};
    for (const Case& c : levels)
        EXPECT_DOUBLE_EQ(momentaryPoint(1, 3, c.lufs, 200, 65).y(), c.y) << c.lufs;
    EXPECT_DOUBLE_EQ(momentaryPoint(0, 3, -10, 200, 65).x(), 0);
    EXPECT_DOUBLE_EQ(momentaryPoint(2, 3, -10, 200, 65).x(), 200);
    EXPECT_DOUBLE_EQ(momentaryPoint(0, 1, -10, 200, 65).x(), 0); // one value: divisor 1

    EXPECT_EQ(integratedText(std::nullopt), "Unavailable");
    EXPECT_EQ(integratedText(-16.004), "-16.00 LUFS");
    EXPECT_EQ(correlationText(std::nullopt), "N/A");
    EXPECT_EQ(correlationText(0.998), "+0.998");
    EXPECT_EQ(dcOffsetText({0.001, -0.0005}), "0.1000% / -0.0500%");
    EXPECT_EQ(dcOffsetText({0.001}), "0.1000%");
    EXPECT_EQ(dcOffsetText({}), "");
}

TEST(LaboratoryGeometry, FreshnessAndTarget) {
    const Uuid file = Uuid::random();
    const ReportContext now{4, file, TimeRange{1, 2}, 1};
    EXPECT_TRUE(reportIsFresh(true, now, now));
    EXPECT_FALSE(reportIsFresh(false, now, now));
    ReportContext other = now;
    other.revision = 5;
    EXPECT_FALSE(reportIsFresh(true, other, now));
    other = now;
    other.file = std::nullopt;
    EXPECT_FALSE(reportIsFresh(true, other, now));
    other.file = Uuid::random();
    EXPECT_FALSE(reportIsFresh(true, other, now));
    other = now;
    other.range = TimeRange{1, 2.5};
    EXPECT_FALSE(reportIsFresh(true, other, now));
    other.range = std::nullopt;
    EXPECT_FALSE(reportIsFresh(true, other, now));
    other = now;
    other.channel = std::nullopt;
    EXPECT_FALSE(reportIsFresh(true, other, now));
    ReportContext whole{4, file, std::nullopt, std::nullopt};
    EXPECT_TRUE(reportIsFresh(true, whole, whole));

    EXPECT_EQ(normalisedLoudnessTarget(5), 0);
    EXPECT_EQ(normalisedLoudnessTarget(-80), -60);
    EXPECT_EQ(normalisedLoudnessTarget(nan), -16);
    EXPECT_EQ(normalisedLoudnessTarget(-std::numeric_limits<double>::infinity()), -16);
    EXPECT_EQ(normalisedLoudnessTarget(-23.5), -23.5);
}

TEST(NoiseProfileGeometry, AxesCurvesAndLabels) {
    EXPECT_EQ(noiseplot::plotRect(300, 150), QRectF(30, 12, 260, 116));
    EXPECT_EQ(noiseplot::plotRect(20, 20), QRectF(30, 12, 1, 1));
    EXPECT_EQ(noiseplot::topFrequency(44100), 20000);
    EXPECT_EQ(noiseplot::topFrequency(32000), 16000);

    const auto texts = [](double rate) {
        QStringList out;
        for (const auto& l : noiseplot::frequencyLabels(rate, QRectF(30, 12, 260, 116)))
            out << l.text;
        return out;
    };
    EXPECT_EQ(texts(44100), (QStringList{"20", "100", "1k", "10k"}));
    EXPECT_EQ(texts(32000), (QStringList{"20", "100", "1k", "10k"}));
    EXPECT_EQ(texts(16000), (QStringList{"20", "100", "1k"}));
    const auto labels = noiseplot::frequencyLabels(44100, QRectF(30, 12, 260, 116));
    EXPECT_DOUBLE_EQ(labels[0].centre.x(), 30);
    EXPECT_DOUBLE_EQ(labels[0].centre.y(), 128 + 14);

    // Silence: the reference falls to 1e-20 and both curves lie on the 0 dB line.
    NoisePrint silence{48000, std::vector<double>(1024, 0.0)};
    EXPECT_EQ(noiseplot::reference(silence), 1e-20);
    for (const QPointF& p : noiseplot::curve(silence, 2.5, QRectF(30, 12, 260, 116)))
        EXPECT_EQ(p.y(), 12);

    // A print falling 1 dB per bin: 401 points, the strongest bin on the 0 dB line, depths within 0 … 60.
    NoisePrint slope{44100, std::vector<double>(1024)};
    for (std::size_t k = 0; k < slope.power.size(); ++k)
        slope.power[k] = std::pow(10.0, -double(k) / 10);
    const QRectF plot(30, 12, 260, 116);
    const std::vector<QPointF> curve = noiseplot::curve(slope, 1, plot);
    ASSERT_EQ(curve.size(), 401u);
    EXPECT_EQ(curve.front(), QPointF(30, 12)); // 20 Hz is bin 0, the strongest
    EXPECT_DOUBLE_EQ(curve.back().x(), 290);
    for (const QPointF& p : curve) {
        EXPECT_GE(p.y(), 12);
        EXPECT_LE(p.y(), 128);
    }
    EXPECT_EQ(noiseplot::bin(-5, 44100, 1024), 0u);
    EXPECT_EQ(noiseplot::bin(30000, 44100, 1024), 511u);
    EXPECT_DOUBLE_EQ(noiseplot::depth(1e-3, 1, 1), 30);
    EXPECT_DOUBLE_EQ(noiseplot::depth(1e-9, 1, 1), 60);
    EXPECT_DOUBLE_EQ(noiseplot::depth(10, 1, 1), 0);

    EXPECT_FALSE(noiseplot::drawable(std::nullopt));
    EXPECT_FALSE(noiseplot::drawable(NoisePrint{48000, {1.0}}));
    EXPECT_FALSE(noiseplot::drawable(NoisePrint{0, {1.0, 2.0}}));
    EXPECT_TRUE(noiseplot::drawable(NoisePrint{48000, {1.0, 2.0}}));
}

} // namespace
} // namespace tq
