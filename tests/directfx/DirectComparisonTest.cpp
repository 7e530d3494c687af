// The before/after comparison by sampled pixels: a single 0.95 sample in a 10-minute file shows at
// full zoom-out in both lanes, and a stale render shows the ordinary waveform.
#include "main/directfx/views/DirectWaveComparison.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/directfx/DirectViewFixture.hpp"

#include <QImage>

namespace tq {
namespace {

using namespace directviews;

class DirectComparison : public DirectDockFixture {};

// Rows of column `x` of the overview's canvas drawn in (about) the colour.
std::vector<int> tintedRows(const QImage& image, const QRect& canvas, int x, const QColor& colour) {
    std::vector<int> rows;
    for (int y = canvas.top(); y <= canvas.bottom(); ++y) {
        const QColor pixel = image.pixelColor(x, y);
        if (std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
            std::abs(pixel.blue() - colour.blue()) < 40)
            rows.push_back(y);
    }
    return rows;
}

TEST_F(DirectComparison, OneSampleShowsAtFullZoomOutAndStaleRendersFallBack) {
    const int64_t frames = int64_t(48000) * 600;
    Samples quiet(size_t(frames), 0.0f);
    const int64_t spike = frames / 3 + 17;
    quiet[size_t(spike)] = 0.95f;
    const AudioClip clip = AudioClip::fromSamples({quiet}, 48000);
    open(clip, "ten minutes.wav");
    enable(EffectKind::width); // a module that leaves a mono spike where it is
    ASSERT_TRUE(renderAndWait());
    model().setSplit(true);
    studio->setViewport({0, 1});

    DirectWaveComparison comparison(*studio, model());
    // A surface of its own, so that what shows through the canvases can be told apart.
    const QColor surface(180, 20, 160);
    QPalette look = comparison.palette();
    look.setColor(QPalette::Window, surface);
    comparison.setPalette(look);
    comparison.setAutoFillBackground(true);
    comparison.resize(1000, 110);
    comparison.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&comparison));
    ASSERT_TRUE(comparison.comparing());
    for (DirectWaveOverview* lane : {comparison.before(), comparison.after()}) {
        const QImage image = lane->grab().toImage();
        const QRect canvas = lane->canvasRect();
        const int column = int(spike * canvas.width() / frames);
        const double centre = canvas.top() + canvas.height() / 2.0;
        const std::vector<int> rows = tintedRows(image, canvas, column, lane->colour());
        ASSERT_FALSE(rows.empty()) << lane->accessibleName().toStdString();
        // The segment reaches 0.95 × 0.45 of the lane above the centre line.
        EXPECT_NEAR(rows.front(), centre - 0.95 * 0.45 * canvas.height(), 2.0);
        // A column far from the spike is only the centre line.
        const std::vector<int> quietRows = tintedRows(image, canvas, column / 2, lane->colour());
        EXPECT_LE(quietRows.size(), 2u);
        // The canvas is transparent: away from the wave the surface behind it shows.
        const QImage whole = comparison.grab().toImage();
        const QPoint corner = lane->mapTo(&comparison, canvas.topLeft() + QPoint(column / 2, 2));
        EXPECT_EQ(whole.pixelColor(corner).rgb(), surface.rgb()) << lane->accessibleName().toStdString();
    }
    review(comparison, "direct-comparison-row");

    // An edit makes the render stale: the ordinary waveform shows.
    studio->setRevision(studio->revision() + 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(comparison.comparing());
    ASSERT_TRUE(comparison.fallback());
    EXPECT_TRUE(comparison.fallback()->isVisible());
    EXPECT_FALSE(comparison.before()->isVisible());
}

} // namespace
} // namespace tq
