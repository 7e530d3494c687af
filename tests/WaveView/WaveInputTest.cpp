// Mouse, keys, pinch and wheel on the real canvas with a real Studio, events sent through the
// window as the platform delivers them and the application's input hook installed, so that what
// one press changes is one undo step. A 4 s file on a 400-point plot: 100 points per second.
#include "main/WaveView/WaveColours.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/WaveView/WaveCanvasFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QDir>
#include <QNativeGestureEvent>
#include <QWheelEvent>
#include <QWindow>

using namespace tq;

class WaveInput : public WaveCanvasFixture {
  protected:
    void SetUp() override {
        WaveCanvasFixture::SetUp();
        qApp->installEventFilter(&hook);
        open(square(2, 4 * 48000, 0.5f));
        studio->setSnapToZero(false);
    }
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        WaveCanvasFixture::TearDown();
    }

    QWindow* window() { return host->windowHandle(); }
    QPoint at(double x, double y) { return canvas().mapTo(host.get(), QPointF(x, y)).toPoint(); }
    void press(double x, double y, Qt::KeyboardModifiers keys = {}) {
        wait(1000); // far apart from the previous gesture
        QTest::mousePress(window(), Qt::LeftButton, keys, at(x, y));
    }
    void move(double x, double y) { QTest::mouseMove(window(), at(x, y)); }
    void release(double x, double y, Qt::KeyboardModifiers keys = {}) {
        QTest::mouseRelease(window(), Qt::LeftButton, keys, at(x, y));
    }
    void click(double x, double y, Qt::KeyboardModifiers keys = {}) {
        press(x, y, keys);
        release(x, y, keys);
    }
    void dragPath(std::initializer_list<QPointF> path, Qt::KeyboardModifiers keys = {}) {
        const QPointF first = *path.begin();
        press(first.x(), first.y(), keys);
        for (const QPointF& p : path)
            move(p.x(), p.y());
        const QPointF last = *(path.end() - 1);
        release(last.x(), last.y(), keys);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers keys = {}) { QTest::keyClick(window(), k, keys); }
    void wheel(QPoint angle, Qt::KeyboardModifiers keys, QPoint pixels = {}, double x = 200) {
        QWheelEvent event(at(x, 100), host->mapToGlobal(at(x, 100)), pixels, angle, Qt::NoButton, keys,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window(), &event);
    }
    static bool same(const std::optional<TimeRange>& got, double lower, double upper) {
        return got && std::abs(got->lower - lower) < 1e-9 && std::abs(got->upper - upper) < 1e-9;
    }

    ParameterEventFilter hook;
};

TEST_F(WaveInput, PointerGesturesSelectMoveAndPlaceThePlayHead) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void()> gesture;
        std::optional<TimeRange> selection;
        double playhead;
    };
    const Case cases[] = {
        {"click", [] {}, [&] { click(150, 100); }, std::nullopt, 1.5},
        {"drag", [] {},
         [&] {
             dragPath({{100, 100}, {150, 100}, {200, 100}});
         },
         TimeRange{1, 2}, 1},
        {"drag leftwards", [] {},
         [&] {
             dragPath({{300, 100}, {120, 100}});
         },
         TimeRange{1.2, 3}, 1.2},
        {"edge grabbed, released unmoved",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] { click(208, 100); }, TimeRange{1, 2}, 1},
        {"upper edge dragged",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] {
             dragPath({{205, 100}, {300, 100}});
         },
         TimeRange{1, 3}, 1},
        {"lower edge dragged past the upper",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] {
             dragPath({{95, 100}, {250, 100}});
         },
         TimeRange{2, 2.5}, 2},
        {"shift from the play head", [&] { studio->setPlayhead(0.5); },
         [&] { click(250, 100, Qt::ShiftModifier); }, TimeRange{0.5, 2.5}, 0.5},
        {"shift extends from the farther edge",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] { click(120, 100, Qt::ShiftModifier); }, TimeRange{1.2, 2}, 1.2},
        {"alt-drag moves the selection, held inside the file",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] {
             dragPath({{150, 100}, {300, 100}, {399, 100}}, Qt::AltModifier);
         },
         TimeRange{3, 4}, 3},
        {"alt-drag to the start",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] {
             dragPath({{150, 100}, {0, 100}}, Qt::AltModifier);
         },
         TimeRange{0, 1}, 0},
        {"double click selects the file", [] {},
         [&] { QTest::mouseDClick(window(), Qt::LeftButton, {}, at(150, 100)); }, TimeRange{0, 4}, 0},
        {"a third press is a single click", [] {},
         [&] {
             QTest::mouseDClick(window(), Qt::LeftButton, {}, at(150, 100));
             click(150, 100);
         },
         std::nullopt, 1.5},
        {"gutter",
         [&] {
             studio->setSelection(TimeRange{1, 2});
         },
         [&] { click(420, 100); }, TimeRange{1, 2}, 0},
        {"busy",
         [&] {
             studio->setSelection(TimeRange{1, 2});
             studio->setBusy(true);
         },
         [&] {
             dragPath({{300, 100}, {350, 100}});
         },
         TimeRange{1, 2}, 0},
    };
    for (const Case& c : cases) {
        studio->setBusy(false);
        studio->setSelection(std::nullopt);
        studio->setPlayhead(0);
        c.setup();
        c.gesture();
        const auto got = studio->selection();
        EXPECT_TRUE(c.selection ? same(got, c.selection->lower, c.selection->upper) : !got)
            << c.name << ": " << (got ? got->lower : -1) << " ... " << (got ? got->upper : -1);
        EXPECT_NEAR(studio->playhead(), c.playhead, 1e-9) << c.name;
        EXPECT_FALSE(studio->selectionDragging()) << c.name;
        EXPECT_FALSE(canvas().gestureArmed()) << c.name;
    }
}

TEST_F(WaveInput, PressTakesFocusAndClearsTheKeyboardAnchorUnlessBusy) {
    studio->setKeyboardAnchor(1.0);
    studio->setBusy(true);
    click(100, 100);
    EXPECT_EQ(studio->keyboardAnchor(), 1.0);
    studio->setBusy(false);
    click(100, 100);
    EXPECT_FALSE(studio->keyboardAnchor());
    EXPECT_TRUE(canvas().hasFocus());
}

TEST_F(WaveInput, HandPansAndTheOverviewCentresTheVisiblePart) {
    studio->setViewport(TimeRange{0.25, 0.5});
    studio->setEditorTool(EditorTool::hand);
    dragPath({{100, 100}, {150, 100}, {200, 100}});
    EXPECT_NEAR(studio->viewport().lower, 0.25 - 100.0 / 400 * 0.25, 1e-12); // earlier audio
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.25, 1e-12);

    AudioCanvas strip(studio.get(), true);
    strip.resize(400, 40);
    strip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    const struct { double x, lower; } clicks[] = {{200, 0.375}, {399, 0.75}, {2, 0}};
    for (const auto& c : clicks) {
        QTest::mouseClick(strip.windowHandle(), Qt::LeftButton, {}, QPoint(int(c.x), 20));
        EXPECT_NEAR(studio->viewport().lower, c.lower, 0.003) << c.x;
        EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.25, 1e-12);
    }
}

TEST_F(WaveInput, PenAddsMovesAndBendsEnvelopePoints) {
    open(square(1, 4 * 48000, 0.5f)); // one lane: no channel labels to hit
    studio->setEditorTool(EditorTool::envelope);
    const double H = viewHeight;
    const auto y = [&](double gain) { return (1 - gain / 2) * (H - 30) + 15; };

    click(200, y(1.5));
    auto points = studio->envelopePoints();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].time, 0.5);
    EXPECT_NEAR(points[1].gain, 1.5, 0.01); // the press lands on a whole pixel
    EXPECT_TRUE(studio->showEnvelope());

    // The inner point approaches its neighbours but never reaches them.
    dragPath({{200, y(1.5)}, {400, y(3)}});
    points = studio->envelopePoints();
    EXPECT_NEAR(points[1].time, 1 - 0.00001, 1e-12);
    EXPECT_EQ(points[1].gain, 2);
    // End points keep their time and change gain only.
    dragPath({{8, y(1)}, {100, y(0.5)}});
    points = studio->envelopePoints();
    EXPECT_EQ(points[0].time, 0);
    EXPECT_NEAR(points[0].gain, 0.5, 0.01);

    // u = 0 and u = 1 add nothing; 32 points are the limit.
    studio->setEnvelopePoints(WaveFadeShape::points(0, 0));
    click(0, 20);
    click(399.9, 20);
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
    for (int i = 0; studio->envelopePoints().size() < 32; ++i)
        click(20 + i * 11.5, y(i % 2 ? 0.4 : 1.6));
    EXPECT_EQ(studio->envelopePoints().size(), 32u);
    click(395, y(0.2));
    EXPECT_EQ(studio->envelopePoints().size(), 32u);
    for (size_t i = 1; i < studio->envelopePoints().size(); ++i)
        EXPECT_LT(studio->envelopePoints()[i - 1].time, studio->envelopePoints()[i].time);

    // Alt inside a segment bends it, however far from the curve.
    studio->setEnvelopePoints({{Uuid::random(), 0, 0.2, {}}, {Uuid::random(), 1, 1.8, {}}});
    dragPath({{200, 20}, {200, 80}}, Qt::AltModifier);
    EXPECT_EQ(studio->envelopePoints()[0].curve, 1.0);
    // The curve handle of a sloped segment, with the pointer tool.
    studio->setEditorTool(EditorTool::pointer);
    const double handle = y(0.2 + 1.6 * std::pow(2.0, -2.0)); // curve 1: c = 2^(-2)
    dragPath({{200, handle}, {200, handle - 120}});
    EXPECT_EQ(studio->envelopePoints()[0].curve, -1.0);
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
}

TEST_F(WaveInput, FadeHandlesAndTheGainBoxPreviewWithoutEditing) {
    const auto audio = studio->active().clip.channels;
    // Fade-in handle: its box at the range start, clamped to 23 points in.
    dragPath({{25, 30}, {75, 30}, {125, 90}});
    auto [in, out] = WaveFadeShape::fractions(studio->envelopePoints());
    EXPECT_NEAR(in, 0.25, 1e-9);
    EXPECT_EQ(studio->envelopePoints().front().curve, 1.0);
    // Fade-out handle from the end, leftwards.
    dragPath({{380, 40}, {300, 40}});
    std::tie(in, out) = WaveFadeShape::fractions(studio->envelopePoints());
    EXPECT_NEAR(out, 0.2, 1e-9);
    EXPECT_NEAR(in, 0.25, 1e-9);

    // 1 dB per 5 points, upwards louder; the whole file becomes the selection.
    press(200, 230);
    move(210, 220);
    move(210, 215);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    canvas().grab().save(QString::fromStdString(tq::testsupport::reviewDir() + "/gain-drag-in-progress.png"));
    release(210, 215);
    EXPECT_NEAR(studio->selectionGainDB(), 3, 1e-9);
    EXPECT_TRUE(same(studio->selection(), 0, 4));
    EXPECT_EQ(studio->active().clip.channels, audio);
    EXPECT_FALSE(studio->canUndo() && studio->revision() != 0 && studio->active().clip.channels != audio);

    // Escape in the middle of a drag ends it; later drags change nothing.
    press(200, 230);
    move(200, 220);
    key(Qt::Key_Escape);
    EXPECT_EQ(studio->selectionGainDB(), 0);
    move(200, 150);
    release(200, 150);
    EXPECT_EQ(studio->selectionGainDB(), 0);
    EXPECT_TRUE(same(studio->selection(), 0, 4));
}

TEST_F(WaveInput, EscapeEndsEveryKindOfDrag) {
    const std::pair<const char*, std::function<void()>> starts[] = {
        {"selection", [&] { press(100, 100); }},
        {"pan",
         [&] {
             studio->setViewport(TimeRange{0.25, 0.5});
             studio->setEditorTool(EditorTool::hand);
             press(100, 100);
         }},
        {"envelope",
         [&] {
             studio->setEditorTool(EditorTool::envelope);
             press(200, 60);
         }},
    };
    for (const auto& [name, start] : starts) {
        studio->setSelection(std::nullopt);
        studio->setEditorTool(EditorTool::pointer);
        start();
        key(Qt::Key_Escape);
        const auto selection = studio->selection();
        const auto viewport = studio->viewport();
        const auto points = studio->envelopePoints();
        move(300, 150);
        release(300, 150);
        EXPECT_EQ(studio->selection().has_value(), selection.has_value()) << name;
        EXPECT_EQ(studio->viewport().lower, viewport.lower) << name;
        EXPECT_EQ(studio->envelopePoints(), points) << name;
        EXPECT_EQ(studio->editorTool(), EditorTool::pointer) << name;
        EXPECT_FALSE(studio->selectionDragging()) << name;
    }
}

TEST_F(WaveInput, ChannelLabelsSelectTheirChannel) {
    click(40, 125); // the second lane's label (lanes of 120 points)
    EXPECT_EQ(studio->selectedChannel(), 1);
    click(40, 60); // below the label: a click
    EXPECT_EQ(studio->selectedChannel(), 1);
    click(40, 8);
    EXPECT_EQ(studio->selectedChannel(), 0);
}

// A low editor (lanes of 40 points): the second name stands below the fade chips' row, where
// the picture shows it whole and a press on it selects its channel; the fade-in chip keeps its place.
TEST_F(WaveInput, LowLanesShowAndTakeTheSecondNameBelowTheChips) {
    host->resize(plotWidth + 42, 80);
    waitForPeaks();
    const QImage image = picture();
    const QColor nameBox = calibratedWhite(0.16);
    for (const QPoint point : {QPoint(30, 52), QPoint(70, 60), QPoint(80, 67)})
        EXPECT_TRUE(near(image.pixelColor(point), nameBox)) << point.x() << "," << point.y();
    EXPECT_TRUE(near(image.pixelColor(36, 44), blend(systemColor(SystemColor::green), 0.95, background())));

    click(60, 65);
    EXPECT_EQ(studio->selectedChannel(), 1);
    click(60, 10);
    EXPECT_EQ(studio->selectedChannel(), 0);
    click(60, 44); // between the chip's row and the name: a click in the second lane
    EXPECT_EQ(studio->selectedChannel(), 0);
    dragPath({{20, 30}, {60, 30}, {120, 30}}); // the fade-in chip
    EXPECT_NEAR(WaveFadeShape::fractions(studio->envelopePoints()).first, 0.25, 1e-9);
}

TEST_F(WaveInput, AMarkerDragIsOneUndoStepAndADoubleClickOpensTheMarkersTool) {
    Cue marker;
    marker.time = 1;
    marker.name = "Verse";
    studio->setMarkersOf(studio->active().id, {marker});
    dragPath({{101, 10}, {150, 10}, {200, 10}, {250, 10}});
    EXPECT_EQ(studio->markers().front().time, 2.5);
    EXPECT_FALSE(studio->selection());
    ASSERT_TRUE(studio->canUndo());
    studio->undo();
    EXPECT_EQ(studio->markers().front().time, 1);
    EXPECT_FALSE(studio->canUndo());

    EmbeddedToolState::shared().clear();
    QTest::mouseDClick(window(), Qt::LeftButton, {}, at(100, 10));
    bool presented = false;
    for (const auto& [tab, item] : EmbeddedToolState::shared().items())
        presented = presented || item.title == "Markers & Notes";
    EXPECT_TRUE(presented);
    EXPECT_EQ(studio->playhead(), 1);
    EXPECT_FALSE(studio->selection()); // not the whole-file double click
}

TEST_F(WaveInput, FinishedSelectionsSnapToCrossingsOrToTheGridFirst) {
    // The square wave changes sign every 32 samples (0.667 ms): a crossing is always near.
    studio->setSnapToZero(true);
    dragPath({{101, 100}, {203, 100}});
    ASSERT_TRUE(studio->selection());
    const auto isCrossing = [&](double t) {
        const auto i = int64_t(std::llround(t * 48000));
        return i % 32 == 0;
    };
    EXPECT_TRUE(isCrossing(studio->selection()->lower));
    EXPECT_TRUE(isCrossing(studio->selection()->upper));
    EXPECT_NEAR(studio->selection()->lower, 1.01, 0.01);

    Session withGrid = studio->active();
    MusicalGrid grid;
    grid.snap = true;
    grid.enabled = true;
    withGrid.music = grid;
    auto sessions = studio->sessions();
    sessions[size_t(studio->current())] = withGrid;
    studio->setSessions(sessions);
    dragPath({{101, 100}, {203, 100}});
    // 120 bpm, sixteenths: 0.125 s steps.
    EXPECT_TRUE(same(studio->selection(), 1.0, 2.0));
}

TEST_F(WaveInput, KeysNudgeSelectZoomAndPassTheRestOn) {
    const double sample = 1.0 / 48000;
    studio->setPlayhead(1);
    key(Qt::Key_Right, Qt::AltModifier);
    EXPECT_NEAR(studio->playhead(), 1 + sample, 1e-12);
    key(Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(same(studio->selection(), 1 + sample, 1 + 2 * sample));

    studio->setSelection(TimeRange{1, 2});
    studio->setKeyboardAnchor(std::nullopt);
    studio->setPlayhead(1.2);
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_TRUE(same(studio->selection(), 2, 4)); // the edge farther from the play head anchors

    studio->setSelection(std::nullopt);
    studio->setViewport(TimeRange{0, 0.25});
    studio->setPlayhead(0.99);
    for (int i = 0; i < 2; ++i)
        key(Qt::Key_Right);
    EXPECT_GT(studio->playhead(), 1);
    EXPECT_NEAR(studio->viewport().lower, studio->playhead() / 4 - 0.15 * 0.25, 1e-9);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double zoom;
    } vertical[] = {{Qt::Key_Minus, Qt::AltModifier, 0.5},
                    {Qt::Key_Minus, Qt::AltModifier, 0.25},
                    {Qt::Key_Minus, Qt::AltModifier, 0.25},
                    {Qt::Key_Equal, Qt::AltModifier, 0.5}};
    for (const auto& v : vertical) {
        key(v.key, v.modifiers);
        EXPECT_EQ(studio->verticalZoom(), v.zoom);
    }
    studio->setViewport(TimeRange{0, 1});
    key(Qt::Key_Equal);
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.5, 1e-12);
    key(Qt::Key_Minus);
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 1, 1e-12);

    studio->setViewport(TimeRange{0.1, 0.6});
    key(Qt::Key_Z, Qt::ShiftModifier);
    const TimeRange toggled = studio->viewport();
    EXPECT_NE(toggled.lower, 0.1);
    key(Qt::Key_Z, Qt::ShiftModifier);
    EXPECT_EQ(studio->viewport().lower, 0.1);
    EXPECT_EQ(studio->viewport().upper, 0.6);

    const struct {
        Qt::Key key;
        std::function<bool()> done;
    } tools[] = {
        {Qt::Key_P, [&] { return studio->editorTool() == EditorTool::envelope && studio->showEnvelope(); }},
        {Qt::Key_H, [&] { return studio->editorTool() == EditorTool::hand; }},
        {Qt::Key_B,
         [&] { return studio->editorTool() == EditorTool::spectral && studio->mode() == "Spectral"; }},
        {Qt::Key_V, [&] { return studio->editorTool() == EditorTool::pointer; }},
        {Qt::Key_M, [&] { return studio->markers().size() == 1; }},
    };
    for (const auto& t : tools) {
        key(t.key);
        EXPECT_TRUE(t.done()) << QKeySequence(t.key).toString().toStdString();
    }
    EXPECT_EQ(studio->inspectorTab(), "Fades");

    // "x" is not the canvas's: the host gets it.
    struct Seen : QObject {
        int keys = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyPress) ++keys;
            return false;
        }
    } seen;
    host->installEventFilter(&seen);
    key(Qt::Key_X);
    key(Qt::Key_Z); // without Shift
    key(Qt::Key_M);
    EXPECT_EQ(seen.keys, 2);
}

TEST_F(WaveInput, PinchZoomsAroundThePointerExceptInTheOverview) {
    const auto pinch = [&](double magnification, Qt::KeyboardModifiers keys) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  at(100, 100), at(100, 100), host->mapToGlobal(at(100, 100)), magnification,
                                  {});
        event.setModifiers(keys);
        QCoreApplication::sendEvent(window(), &event);
    };
    pinch(std::log(2.0), {});
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.5, 1e-9);
    EXPECT_NEAR(studio->viewport().lower, 0.125, 1e-9); // x = 100 keeps its time, 1 s
    pinch(std::log(4.0), Qt::ShiftModifier);
    EXPECT_NEAR(studio->verticalZoom(), 4, 1e-9);
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.5, 1e-9);
    pinch(0, {});
    pinch(std::nan(""), {});
    EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.5, 1e-9);
}

TEST_F(WaveInput, WheelPansZoomsOrLetsTheLanesScroll) {
    studio->setViewport(TimeRange{0.25, 0.5});
    wheel({0, 120}, {}); // one notch: 20 points of the 400-point plot
    EXPECT_NEAR(studio->viewport().lower, 0.25 + 20.0 / 400 * 0.25, 1e-12);
    wheel({}, {}, {-40, 0});
    EXPECT_NEAR(studio->viewport().lower, 0.25 + 20.0 / 400 * 0.25 - 40.0 / 400 * 0.25, 1e-12);

    // Alt: zoom around the time under the pointer, whichever axis Qt put the notch on.
    for (const QPoint notch : {QPoint(0, 120), QPoint(120, 0)}) {
        studio->setViewport(TimeRange{0, 1});
        wheel(notch, Qt::AltModifier, {}, 100);
        EXPECT_NEAR(studio->viewport().upper - studio->viewport().lower, 0.5, 1e-12);
        EXPECT_NEAR(studio->viewport().lower, 0.125, 1e-12);
    }
    wheel({120, 0}, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(studio->verticalZoom(), 2);

    // Three channels: vertical scrolling is the enclosing scroll area's.
    open(square(3, 4 * 48000, 0.5f));
    studio->setViewport(TimeRange{0.25, 0.5});
    wheel({0, 120}, {});
    EXPECT_EQ(studio->viewport().lower, 0.25);
    wheel({120, 0}, {});
    EXPECT_GT(studio->viewport().lower, 0.25);
}
