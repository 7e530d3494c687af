// Pixels where a colour or a position is the point: a 1 kHz sine at 48 kHz fed through the model's
// own ring draws the accent curve and fill at 1 kHz and 0 dB and the orange before curve; a
// left-only sine's dots lie on the rising diagonal; the correlation marker reaches both edges;
// the meters fill and turn red where their scales say; a clip marks the top of the history.
#include "tests/spectrum/AnalyserTestSignals.hpp"
#include "tests/support/TestPaths.hpp"

#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QDir>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace tq {
namespace {

namespace G = SpectrumGeometry;
using namespace spectrumtest;

QImage blank(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Colour distance, summed over the three channels.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The topmost row in column x (± 1) whose colour lies within `tolerance` of `colour`.
int topmost(const QImage& image, int x, QColor colour, int tolerance) {
    for (int y = 0; y < image.height(); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            if (distance(image.pixelColor(x + dx, y), colour) <= tolerance) return y;
    return -1;
}

void save(const QImage& image, const QString& name) {
    QDir().mkpath(QString::fromStdString(testsupport::reviewDir()));
    image.save(QString::fromStdString(testsupport::reviewDir()) + "/" + name + ".png");
}

TEST(SpectrumPixels, ASineDrawsTheAfterCurveAndFillAtItsFrequencyAndLevel) {
    LiveSpectrumModel model;
    model.begin(48000, QStringLiteral("After rack"));
    Ring ring = makeRing();
    // 1 kHz at full scale after the rack, a tenth of it (−20 dB) before it.
    const std::vector<float> tone = binTone(8192, 1000.0 * 8192 / 48000, 8192);
    push(ring.get(), scaled(tone, 0.1f), scaled(tone, 0.1f), tone, tone);
    model.consume(ring.get());
    ASSERT_GT(model.latestSampleCount(), 4095);

    LiveSpectrumCanvas canvas(&model, true);
    const QSize size(636, 223);
    QImage image = blank(size.width(), size.height());
    {
        QPainter painter(&image);
        canvas.paintPlot(painter, QSizeF(size));
    }
    save(image, "pixels-live-spectrum-1k");
    const QRectF plot = G::plotRect(QSizeF(size));
    const double fmax = G::displayLimit(48000);
    const int x = int(std::lround(G::frequencyX(plot, fmax, 1000)));
    const double zero = G::levelY(plot, model.normalisedY(0));
    // Hann scalloping leaves a tone between bins at most 1.5 dB low: within 4 points of 0 dB.
    const int curveTop = topmost(image, x, accent(), 60);
    ASSERT_GE(curveTop, 0);
    EXPECT_NEAR(curveTop, zero, 4);
    // The fill under it is the accent over the canvas, not the canvas alone.
    const QColor fill = image.pixelColor(x + 1, int(G::levelY(plot, model.normalisedY(-60))));
    EXPECT_GT(fill.blue() + fill.green(), canvasColor().blue() + canvasColor().green());
    // The orange before curve stands 20 dB lower.
    const QColor orange = systemColor(SystemColor::orange);
    const double minus20 = G::levelY(plot, model.normalisedY(-20));
    const int beforeTop = topmost(image, x, orange, 150);
    ASSERT_GE(beforeTop, 0);
    EXPECT_NEAR(beforeTop, minus20, 5);
    // Away from the tone the after curve lies far below 0 dB.
    const int away = int(G::frequencyX(plot, fmax, 100));
    const int awayTop = topmost(image, away, accent(), 60);
    EXPECT_TRUE(awayTop < 0 || awayTop > zero + 40) << awayTop;
}

TEST(SpectrumPixels, ALeftOnlySineLiesOnTheRisingDiagonalInGreen) {
    StereoMeterModel meters;
    const std::vector<float> tone = binTone(1600, 7.3, 1600, 0.5f);
    std::vector<float> frames(tone.size() * 4, 0.f);
    for (size_t i = 0; i < tone.size(); ++i)
        frames[4 * i + 2] = tone[i];
    meters.consume(frames.data(), frames.size(), int(tone.size()), 2);
    ASSERT_FALSE(meters.frame().points.empty());
    QImage image = blank(300, 300);
    {
        QPainter painter(&image);
        StereoScopePlot::paintScope(painter, QSizeF(300, 300), meters.frame().points);
    }
    save(image, "pixels-stereo-scope-left");
    const QColor green = QColor::fromRgbF(0.3f, 1.0f, 0.45f);
    const double r = 0.46 * 300;
    // Left alone: x = L / 2 = y, so every dot lands on the line from lower left to upper right.
    int onRising = 0, onFalling = 0;
    for (double a = -0.8; a <= 0.8; a += 0.1) {
        onRising += distance(image.pixelColor(int(150 + a * r), int(150 - a * r)), green) < 40;
        onFalling += distance(image.pixelColor(int(150 + a * r), int(150 + a * r)), green) < 40;
    }
    EXPECT_GE(onRising, 10);
    EXPECT_LE(onFalling, 1); // the centre
}

TEST(SpectrumPixels, CorrelationMarkerReachesBothEdges) {
    for (double c : {-1.0, 1.0}) {
        QImage image = blank(200, 20);
        {
            QPainter painter(&image);
            CorrelationBar::paintBar(painter, QSizeF(200, 20), c);
        }
        const int x = c < 0 ? 1 : 198;
        EXPECT_EQ(image.pixelColor(x, 10), QColor(Qt::white)) << c;
    }
}

TEST(SpectrumPixels, MetersFillAndTurnRedWhereTheirScalesSay) {
    QImage half = blank(200, 17);
    {
        QPainter painter(&half);
        StandardLevelMeter::bar(painter, QRectF(0, 0, 200, 17), -30, -60);
    }
    const QColor green = systemColor(SystemColor::green);
    EXPECT_LT(distance(half.pixelColor(40, 8), green), 10);
    EXPECT_LT(distance(half.pixelColor(98, 8), green), 10);
    EXPECT_GT(distance(half.pixelColor(110, 8), green), 200);

    QImage clipped = blank(200, 17);
    {
        QPainter painter(&clipped);
        StandardLevelMeter::bar(painter, QRectF(0, 0, 200, 17), -60, 0);
    }
    EXPECT_EQ(clipped.pixelColor(199, 8).rgb(), systemColor(SystemColor::red).rgb());
    QImage under = blank(200, 17);
    {
        QPainter painter(&under);
        StandardLevelMeter::bar(painter, QRectF(0, 0, 200, 17), -60, -0.1);
    }
    EXPECT_EQ(under.pixelColor(199, 8), QColor(Qt::white));

    for (const auto& [peak, red] : {std::pair{-0.4, true}, std::pair{-0.5, false}}) {
        QImage compact = blank(140, 12);
        {
            QPainter painter(&compact);
            CompactOutputMeters::meter(painter, QPointF(0, 0), QStringLiteral("L"), peak);
        }
        const QColor expected = red ? systemColor(SystemColor::red) : WorkbenchPalette::output();
        EXPECT_EQ(compact.pixelColor(13 + 45, 5).rgb(), expected.rgb()) << peak;
    }
}

TEST(SpectrumPixels, AClipMarksTheTopOfTheHistoryInRed) {
    StereoMeterModel meters;
    meters.setLevelHistory({{10, -12, -20}, {11, 0, -6}, {12, -12, -20}});
    QImage image = blank(240, 60);
    {
        QPainter painter(&image);
        OutputHistoryPlot::paintHistory(painter, QSizeF(240, 60), meters);
    }
    save(image, "pixels-history-clip");
    // The clip at 11 s lies a twelfth of the width left of the newest point.
    const int x = int(std::lround(240 - 240.0 / 12));
    const QColor red = systemColor(SystemColor::red);
    EXPECT_LT(distance(image.pixelColor(x, 3), red), 60);
}

} // namespace
} // namespace tq
