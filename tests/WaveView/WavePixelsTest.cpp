// Pixels of the painted canvas at known points: the plot is 400 × 240 points, a stereo file gives
// lanes of 120 with baselines at 60 and 180 and 54 points per unit of sample value; the twelfths
// grid stands at multiples of 33.3 points, so the points sampled here avoid it.
#include "main/musical/MusicalGrid.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/WaveView/WaveCanvasFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QDir>

#include <chrono>

using namespace tq;

namespace {

// Whether some pixel of the area is brighter than `level` in every component.
bool anyBright(const QImage& image, const QRect& area, int level = 120) {
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > level && c.green() > level && c.blue() > level) return true;
        }
    return false;
}

} // namespace

TEST_F(WaveCanvasFixture, WaitingTextThenTheWaveformOnceItsPeaksAreReady) {
    open(square(2, 480'000, 0.5f));
    const QImage waiting = picture();
    EXPECT_TRUE(anyBright(waiting, QRect(16, 24, 140, 16)));
    EXPECT_TRUE(near(waiting.pixelColor(150, 45), background()));

    waitForPeaks();
    const QImage drawn = picture();
    EXPECT_FALSE(anyBright(drawn, QRect(16, 24, 10, 4)));
    // The square wave fills each column from +0.5 to -0.5: y 33 ... 87 in lane 0.
    EXPECT_TRUE(near(drawn.pixelColor(150, 45), studio->waveformColor()));
    EXPECT_TRUE(near(drawn.pixelColor(150, 80), studio->waveformColor()));
    EXPECT_TRUE(near(drawn.pixelColor(150, 165), studio->waveformColor()));
    EXPECT_TRUE(near(drawn.pixelColor(150, 100), background()));
    EXPECT_TRUE(near(drawn.pixelColor(150, 25), background()));
}

TEST_F(WaveCanvasFixture, SelectedChannelDimsTheOtherAndTakesTheSelectionBand) {
    open(square(2, 480'000, 0.5f));
    waitForPeaks();
    studio->setSelectedChannel(1);
    studio->setSelection(TimeRange{2.5, 7.5}); // x 100 ... 300
    const QImage image = picture();
    const QColor selection = studio->selectionColor();
    EXPECT_TRUE(near(image.pixelColor(150, 45), blend(studio->waveformColor(), 0.28, background())));
    EXPECT_TRUE(near(image.pixelColor(50, 165), studio->waveformColor()));
    EXPECT_TRUE(near(image.pixelColor(150, 165), selection));
    EXPECT_TRUE(near(image.pixelColor(150, 140), blend(selection, 0.09, background())));
    EXPECT_TRUE(near(image.pixelColor(150, 100), background()));
    // The edges' grips at the band's middle.
    EXPECT_TRUE(near(image.pixelColor(100, 180), selection));
    EXPECT_TRUE(near(image.pixelColor(300, 160), selection));

    studio->setMode("Spectral");
    const QImage spectral = picture();
    EXPECT_TRUE(near(spectral.pixelColor(150, 100), blend(selection, 0.09, background())));
    EXPECT_TRUE(near(spectral.pixelColor(150, 20), blend(selection, 0.09, background())));
}

TEST_F(WaveCanvasFixture, GainPreviewDrawsTheSelectionTwiceAsTallAtSixDecibels) {
    open(square(2, 480'000, 0.25f)); // y 46.5 ... 73.5 in lane 0
    waitForPeaks();
    studio->setSelection(TimeRange{2.5, 7.5});
    studio->setSelectionGainDB(6);
    const QImage image = picture();
    const QColor selection = studio->selectionColor();
    EXPECT_TRUE(near(image.pixelColor(150, 38), selection));
    EXPECT_TRUE(near(image.pixelColor(150, 82), selection));
    EXPECT_TRUE(near(image.pixelColor(150, 100), blend(selection, 0.09, canvasColor())));
    EXPECT_TRUE(near(image.pixelColor(50, 38), background()));
    EXPECT_TRUE(near(image.pixelColor(50, 50), studio->waveformColor()));

    // A/B compare hears and shows the audio unscaled.
    studio->setCompare(true);
    const QImage compared = picture();
    EXPECT_TRUE(near(compared.pixelColor(150, 50), selection));
    EXPECT_FALSE(near(compared.pixelColor(150, 38), selection));
}

TEST_F(WaveCanvasFixture, FadeBoxesMarkersAndPlayHead) {
    open(square(2, 480'000, 0.05f)); // a quiet trace: y 57 ... 63
    waitForPeaks();
    Cue marker;
    marker.time = 5.5; // x 220
    marker.name = "Verse";
    studio->setMarkersOf(studio->active().id, {marker});
    studio->setPlayhead(2); // x 80
    const QImage image = picture();

    // Fade handles at the range's ends keep their boxes 23 points inside the plot.
    EXPECT_TRUE(near(image.pixelColor(40, 46), blend(systemColor(SystemColor::green), 0.95, background())));
    EXPECT_TRUE(near(image.pixelColor(360, 46), blend(systemColor(SystemColor::pink), 0.95, background())));
    EXPECT_TRUE(near(image.pixelColor(46, 46), background()));
    EXPECT_TRUE(near(image.pixelColor(150, 232), blend(systemColor(SystemColor::cyan), 0.95, background())));

    EXPECT_TRUE(near(image.pixelColor(220, 10), systemColor(SystemColor::orange)));
    EXPECT_TRUE(near(image.pixelColor(80, 3), studio->playheadColor()));

    // Out of the visible range neither is drawn.
    studio->setViewport(TimeRange{0, 0.1});
    const QImage zoomed = picture();
    EXPECT_TRUE(near(zoomed.pixelColor(80, 100), background()));
    EXPECT_FALSE(near(zoomed.pixelColor(220, 10), systemColor(SystemColor::orange)));
}

TEST_F(WaveCanvasFixture, GutterLabelsOfSixtyPointLanes) {
    host->resize(plotWidth + 42, 120); // two lanes of 60: baselines 30 and 90
    open(square(2, 480'000, 0.5f));
    waitForPeaks();
    const QImage image = picture();
    // Label boxes are a touch less blue than the gutter; sampled at their right, clear of text.
    const auto boxed = [&](int y) { return image.pixelColor(plotWidth + 38, y).blue() < 36; };
    EXPECT_TRUE(boxed(20));  // -6 dB above lane 0: 11.5 ... 23.5
    EXPECT_TRUE(boxed(45));  // -6 dB below lane 0: 38.5 ... 50.5
    EXPECT_TRUE(boxed(77));  // -6 dB above lane 1: 71.5 ... 83.5
    EXPECT_TRUE(boxed(104)); // -6 dB below lane 1: 98.5 ... 110.5
    EXPECT_TRUE(boxed(55));  // 0 dB: 27 points from the baselines
    // -12 dB (6.8 points) and below are left out, and so are +6 (54) and +12.
    EXPECT_FALSE(boxed(33));
    EXPECT_FALSE(boxed(92));
    EXPECT_FALSE(boxed(30));
    // "0" of lane 1 drawn at its lane top + 1; "dBFS" beside the first label box.
    EXPECT_TRUE(anyBright(image, QRect(plotWidth + 8, 61, 10, 10), 150));
    EXPECT_TRUE(anyBright(image, QRect(88, 3, 24, 10), 130));
}

TEST_F(WaveCanvasFixture, OverviewStripBoxesTheVisiblePart) {
    open(square(2, 480'000, 0.5f));
    studio->setViewport(TimeRange{0.5, 0.75});
    AudioCanvas overview(studio.get(), true);
    overview.resize(400, 60);
    overview.show();
    waitForPeaks();
    const QImage image = overview.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(overview.canvas()->plotWidth(), 400);
    // Whole file, waveform at 0.6, the box from x 200 to 300.
    EXPECT_TRUE(near(image.pixelColor(50, 12), blend(studio->waveformColor(), 0.6, background())));
    EXPECT_TRUE(near(image.pixelColor(250, 27), blend(accentNS(), 0.08, background())));
    EXPECT_TRUE(near(image.pixelColor(50, 27), background()));
}

TEST_F(WaveCanvasFixture, RendersEveryModeForReview) {
    // Pictures to look at, not to compare: <build>/review/waveview-<mode>.png.
    host->resize(1000, 420);
    std::vector<Samples> channels(2, Samples(480'000));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < channels[c].size(); ++i) {
            const double t = double(i) / 48000;
            const double swell = 0.35 + 0.3 * std::sin(t * 0.9 + double(c));
            channels[c][i] = float(swell * std::sin(2 * M_PI * 110 * t) * std::exp(-3 * std::fmod(t, 0.5)) +
                                   0.05 * std::sin(2 * M_PI * 1234 * t));
        }
    open(AudioClip::fromSamples(std::move(channels), 48000));
    waitForPeaks();
    Cue verse;
    verse.time = 3.2;
    verse.name = "Verse";
    studio->setMarkersOf(studio->active().id, {verse});
    studio->setSelection(TimeRange{4, 6.5});
    studio->setPlayhead(2.4);
    studio->setSelectionGainDB(4);
    const QString folder = QString::fromStdString(tq::testsupport::reviewDir());
    QDir().mkpath(folder);
    for (const char* mode : {"Waveform", "Rectified", "Peak / RMS", "Hybrid", "Spectral"}) {
        studio->setMode(mode);
        QString name = QString::fromLatin1(mode).toLower().remove(' ').replace('/', '-');
        EXPECT_TRUE(canvas().grab().save(folder + "/waveview-" + name + ".png"));
    }
    studio->setMode("Waveform");
    studio->setSelectionGainDB(0);
    studio->setSelectedChannel(1);
    studio->setEnvelopePoints(WaveFadeShape::points(0.2, 0.3));
    studio->setShowEnvelope(true);
    EXPECT_TRUE(canvas().grab().save(folder + "/waveview-envelope.png"));
    studio->setViewport(TimeRange{0.5, 0.5 + 300.0 / 480'000});
    EXPECT_TRUE(canvas().grab().save(folder + "/waveview-samples.png"));
}

TEST_F(WaveCanvasFixture, SpectralPictureAndMusicalGridUnderTheLanes) {
    Session session = document("grid.wav", square(1, 480'000, 0.05f)); // 10 s, quiet
    MusicalGrid grid;
    grid.enabled = true; // 120 bpm in 4/4: a bar every 2 s, x 80, 160, ...
    session.music = grid;
    open(session);
    waitForPeaks();
    const QImage lined = picture();
    EXPECT_GT(lined.pixelColor(80, 100).green(), background().green() + 20);
    EXPECT_TRUE(near(lined.pixelColor(67, 100), background())); // no twelfths with a grid

    QImage red(100, 50, QImage::Format_RGB32);
    red.fill(Qt::red);
    studio->setSpectralImage(red);
    studio->setMode("Spectral");
    const QImage spectral = picture();
    EXPECT_TRUE(near(spectral.pixelColor(300, 200), QColor(Qt::red)));
    studio->setMode("Hybrid");
    const QImage hybrid = picture();
    EXPECT_TRUE(near(hybrid.pixelColor(300, 200), QColor(Qt::red)));
    EXPECT_FALSE(near(hybrid.pixelColor(300, 100), QColor(Qt::red)));
    studio->setMode("Waveform");
    EXPECT_FALSE(near(picture().pixelColor(300, 200), QColor(Qt::red)));
}

// Every audio change reaches the picture at every zoom: after an applied fade-in over the first
// 0.3 s, the columns near the start are drawn quiet at 1×, 7.5× and 30×.
TEST_F(WaveCanvasFixture, AnAppliedFadeIsDrawnAtEveryZoom) {
    open(square(2, 480'000, 0.5f)); // 10 s; full level reaches y 33 in lane 0
    waitForPeaks();
    studio->setViewport(TimeRange{0, 1 / 7.5});
    picture();
    studio->setSelection(TimeRange{0, 2});
    studio->beginWaveFade(true);
    studio->applyEnvelope();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (studio->busy() && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(5);
    ASSERT_FALSE(studio->busy());
    ASSERT_LT(std::fabs(studio->clip().channel(0)[480]), 0.01f); // 0.01 s in: faded
    for (const double zoom : {1.0, 7.5, 30.0}) {
        SCOPED_TRACE(zoom);
        studio->setViewport(TimeRange{0, 1 / zoom});
        waitForPeaks();
        const QImage image = picture();
        // 0.02 s in, where the fade's gain is below 0.1: nothing reaches a quarter of full scale.
        const int x = int(0.02 / (10 / zoom) * plotWidth);
        for (int y = 28; y < 48; ++y)
            EXPECT_FALSE(near(image.pixelColor(x, y), studio->waveformColor(), 40)) << x << "," << y;
    }
}

// The gutter's labels never overlap one another, at any lane height, zoom and channel count,
// and every level label stays in its own lane; lanes tall enough keep their 0 dB marks.
TEST(WaveGutterLabels, NeverOverlapAtAnyLaneHeight) {
    for (const size_t channels : {size_t(1), size_t(2), size_t(6), size_t(16)})
        for (const double height : {90.0, 137.0, 240.0, 333.0, 600.0, 1000.0})
            for (const double zoom : {0.5, 1.0, 2.0, 3.7, 8.0})
                for (const QString& mode : {WaveMode::waveform, WaveMode::rectified}) {
                    SCOPED_TRACE(QString("%1 ch, %2 high, zoom %3, %4")
                                     .arg(channels)
                                     .arg(height)
                                     .arg(zoom)
                                     .arg(mode)
                                     .toStdString());
                    const AudioClip clip =
                        AudioClip::fromSamples(std::vector<Samples>(channels, Samples(10)), 48000);
                    const WaveGeometry g = WaveGeometry::make(442, height, mode, false, clip, {0, 1}, zoom);
                    const std::vector<GutterLabel> labels = g.gutterLabels();
                    for (size_t i = 0; i < labels.size(); ++i) {
                        const GutterLabel& label = labels[i];
                        if (!label.infinity) {
                            EXPECT_GE(label.y, g.laneTop(label.channel));
                            EXPECT_LE(label.y + 11, g.laneTop(label.channel) + g.laneHeight());
                        }
                        for (size_t j = i + 1; j < labels.size(); ++j)
                            EXPECT_GE(std::fabs(labels[j].y - label.y), 9)
                                << label.text.toStdString() << " and " << labels[j].text.toStdString();
                    }
                    if (zoom == 1 && g.laneHeight() >= 60 && mode == WaveMode::waveform)
                        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                                [](const GutterLabel& label) { return label.text == "0"; }));
                }
}
