// The canvas with a real Studio: when the cached image is rebuilt, what the image render records
// per mode, the cursor of each tool, the context menu's enabled states, and an empty model.
#include "tests/WaveView/WaveCanvasFixture.hpp"
#include "tests/support/TestSupport.hpp"

#include <QMenu>

using namespace tq;

TEST_F(WaveCanvasFixture, PlayHeadSelectionAndEnvelopeReuseTheImageViewChangesRebuildIt) {
    open(square(2, 480'000, 0.5f));
    waitForPeaks();
    canvas().grab();
    const int before = canvas().renders();
    for (int tick = 0; tick < 100; ++tick) {
        studio->setPlayhead(0.05 * tick);
        QCoreApplication::processEvents();
    }
    studio->setSelection(TimeRange{1, 4});
    studio->setEnvelopePoints(
        {EnvelopePoint{Uuid::random(), 0, 0.5, {}}, EnvelopePoint{Uuid::random(), 1, 1.5, {}}});
    studio->setShowEnvelope(true);
    studio->setSelectionGainDB(6);
    canvas().grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas().renders(), before);

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"revision", [&] { studio->setRevision(studio->revision() + 1); }},
        {"mode", [&] { studio->setMode("Rectified"); }},
        {"viewport",
         [&] {
             studio->setViewport(TimeRange{0.25, 0.5});
         }},
        {"vertical zoom", [&] { studio->setVerticalZoom(2); }},
        {"channel", [&] { studio->setSelectedChannel(1); }},
        {"size", [&] { host->resize(plotWidth + 42, viewHeight + 20); }},
        {"audio on screen",
         [&] {
             studio->setPreviewClip(square(2, 480'000, 0.25f));
             studio->setPreviewEnabled(true);
         }},
    };
    for (const auto& [name, change] : changes) {
        const int renders = canvas().renders();
        change();
        QCoreApplication::processEvents();
        canvas().grab();
        EXPECT_EQ(canvas().renders(), renders + 1) << name;
    }
}

TEST_F(WaveCanvasFixture, ImageFollowsTheScreenPixelRatio) {
    open(square(1, 48'000, 0.5f));
    canvas().grab();
    const QImage& image = canvas().cachedImage();
    const double ratio = canvas().devicePixelRatioF();
    if (const char* expected = std::getenv("TQ_EXPECT_PIXEL_RATIO")) {
        EXPECT_EQ(ratio, std::atof(expected));
    }
    EXPECT_EQ(image.devicePixelRatio(), ratio);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(image.width(), int(std::ceil(canvas().width() * ratio)));
    EXPECT_TRUE(canvas().cacheKey().contains(QString::number(ratio, 'g', 17)));
}

TEST(WaveCanvasPixelRatio, ImageIsRenderedAtTwiceTheSizeOnADoubleDensityScreen) {
    // The ratio is fixed when the application starts: run the check above in a process of its own.
    tq::testsupport::ScratchFolder logs("tq-wave-ratio.");
    setenv("QT_SCALE_FACTOR", "2", 1);
    setenv("TQ_EXPECT_PIXEL_RATIO", "2", 1);
    const auto child =
        tq::testsupport::runProcess({QCoreApplication::applicationFilePath().toStdString(),
                                     "--gtest_filter=WaveCanvasFixture.ImageFollowsTheScreenPixelRatio"},
                                    tq::testsupport::ErrorStream::merged);
    unsetenv("QT_SCALE_FACTOR");
    unsetenv("TQ_EXPECT_PIXEL_RATIO");
    EXPECT_EQ(child.exitCode, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test"), std::string::npos) << child.output;
}

TEST_F(WaveCanvasFixture, ImageRecordsOneTracePerChannelAndMode) {
    open(square(2, 480'000, 0.5f));
    waitForPeaks();
    const struct {
        const char* mode;
        size_t entries;
        double mid0, mid1;
        bool dots;
    } modes[] = {
        {"Waveform", 2, 60, 180, false},   {"Rectified", 2, 112.8, 232.8, false},
        {"Peak / RMS", 4, 60, 180, false}, {"Hybrid", 2, 30, 90, false},
        {"Spectral", 0, 0, 0, false},      {"Something else", 2, 60, 180, false},
    };
    for (const auto& m : modes) {
        studio->setMode(m.mode);
        canvas().grab();
        const auto& traces = canvas().waveformGeometry();
        ASSERT_EQ(traces.size(), m.entries) << m.mode;
        if (m.entries == 0) continue;
        const size_t perChannel = m.entries / 2;
        EXPECT_NEAR(traces[0].mid, m.mid0, 1e-9) << m.mode;
        EXPECT_NEAR(traces[perChannel].mid, m.mid1, 1e-9) << m.mode;
        EXPECT_EQ(traces[perChannel].channel, 1) << m.mode;
        EXPECT_EQ(traces[0].lane, QRectF(0, 0, plotWidth, m.mid1 - m.mid0)) << m.mode;
        EXPECT_FALSE(traces[0].path.isEmpty()) << m.mode;
    }
    EXPECT_EQ(canvas().plotWidth(), plotWidth);
    studio->setMode("Spectral");
    EXPECT_EQ(canvas().plotWidth(), plotWidth + 42);

    // Zoomed in to sample level, dots join the line.
    studio->setMode("Waveform");
    studio->setViewport(TimeRange{0.5, 0.5 + 40.0 / 480'000});
    canvas().grab();
    EXPECT_FALSE(canvas().waveformGeometry()[0].dots.isEmpty());
}

TEST_F(WaveCanvasFixture, EmptyClipsAndChannelsDrawWithoutDividingByZero) {
    for (const char* mode : {"Waveform", "Rectified", "Peak / RMS", "Hybrid"}) {
        studio->setMode(mode);
        open(AudioClip::fromSamples({Samples(), Samples()}, 48000));
        waitForPeaks();
        studio->setSelection(TimeRange{0, 0});
        studio->setPlayhead(0);
        const QImage image = picture();
        EXPECT_FALSE(image.isNull()) << mode;
        for (const auto& trace : canvas().waveformGeometry())
            EXPECT_TRUE(trace.path.isEmpty()) << mode;
        open(AudioClip({}, 48000));
        EXPECT_FALSE(picture().isNull()) << mode;
        EXPECT_TRUE(canvas().waveformGeometry().empty()) << mode;
    }
}

TEST_F(WaveCanvasFixture, CursorFollowsTheTool) {
    EXPECT_EQ(canvas().cursor().shape(), Qt::IBeamCursor);
    const std::pair<EditorTool, Qt::CursorShape> tools[] = {
        {EditorTool::hand, Qt::OpenHandCursor},
        {EditorTool::envelope, Qt::CrossCursor},
        {EditorTool::spectral, Qt::CrossCursor},
        {EditorTool::pointer, Qt::IBeamCursor},
    };
    for (const auto& [tool, shape] : tools) {
        studio->setEditorTool(tool);
        EXPECT_EQ(canvas().cursor().shape(), shape);
    }
    AudioCanvas overview(studio.get(), true);
    EXPECT_EQ(overview.canvas()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(overview.canvas()->menu(), nullptr);
}

TEST_F(WaveCanvasFixture, MenuItemsAreEnabledByTheModelsState) {
    open(square(2, 48'000, 0.5f));
    const auto enabled = [&] {
        std::unique_ptr<QMenu> menu(canvas().menu());
        std::string flags;
        for (QAction* action : menu->actions())
            flags += action->isEnabled() ? '1' : '0';
        return flags;
    };
    std::unique_ptr<QMenu> menu(canvas().menu());
    ASSERT_EQ(menu->actions().size(), 14);
    EXPECT_EQ(menu->actions()[0]->text(), "Pointer tool (V / Esc)");
    EXPECT_EQ(menu->actions()[11]->text(), "Audio laboratory\u2026");
    EXPECT_EQ(menu->actions()[3]->objectName(), "crop");

    //                         1 2 3 4 5 6 7 8 9 10 11 12 13 14
    EXPECT_EQ(enabled(), "11101111100111");
    studio->setSelection(TimeRange{0.1, 0.5});
    EXPECT_EQ(enabled(), "11111111111111");
    studio->setSelectedChannel(0);
    EXPECT_EQ(enabled(), "11101111111111");
    studio->setSelectedChannel(std::nullopt);
    studio->setCompare(true);
    EXPECT_EQ(enabled(), "11101001101111");
    studio->setCompare(false);
    studio->setBusy(true);
    EXPECT_EQ(canvas().menu(), nullptr);
}

TEST(WaveCanvasWithoutModel, DrawsNothingOffersNoMenuAndShowsTheIBeam) {
    WaveNSView view;
    view.resize(300, 100);
    EXPECT_FALSE(view.grab().isNull());
    EXPECT_EQ(view.renders(), 0);
    EXPECT_EQ(view.menu(), nullptr);
    EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);
    EXPECT_EQ(view.plotWidth(), 258);

    // A model that goes away leaves the view empty instead of dangling.
    auto studio = std::make_unique<Studio>();
    view.setStudio(studio.get());
    studio.reset();
    EXPECT_EQ(view.studio(), nullptr);
    EXPECT_FALSE(view.grab().isNull());
}
