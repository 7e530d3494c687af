// The multiband views on a real Studio with a multiband slot, on the offscreen platform: crossover
// drags, zoom, freeze, peaks, solo, bypass, detection, the mastering window, sampled pixels, and the
// touchpad surface fed synthetic pinch and scroll events through the real window. Renders go to
// <build>/review.
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/multiband/views/MultibandControls.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#include "main/multiband/views/MultibandGraph.hpp"
#include "main/multiband/views/MultibandReductionMeter.hpp"
#include "main/multiband/views/MultibandAnalyserControls.hpp"
#include "main/multiband/views/MultibandTrackpadSurface.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedControl.hpp"
#include "main/workspace/views/StableReadout.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>
#include <functional>
#include <limits>

using namespace tq;
namespace G = MultibandGeometry;

namespace {

class MultibandViews : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        qApp->installEventFilter(&hook);
        open(clip(2, 48000, 0.1f, 48000));
        RackEffect effect(EffectKind::multiband);
        id = effect.id;
        studio->setRack({effect});
        settle();
    }
    void TearDown() override {
        ToolWindows::shared().forget(QString::fromLatin1(MultibandControls::toolTitle));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qApp->removeEventFilter(&hook);
        StudioFixture::TearDown();
    }
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    const RackEffect& slot() const { return studio->rack().front(); }
    double stored(const std::string& key) const {
        auto found = slot().values.find(key);
        return found == slot().values.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
    }
    static void click(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        settle();
    }
    // Spectra with known levels: before flat at −24, after at −48 dBFS, peaks at −12.
    void spectra() {
        LiveSpectrumModel& model = studio->liveSpectrum();
        model.setRate(48000);
        model.setBefore(std::vector<float>(2049, -24));
        model.setAfter(std::vector<float>(2049, -48));
        model.setPeaks(std::vector<float>(2049, -12));
    }

    ParameterEventFilter hook;
    Uuid id;
};

TEST_F(MultibandViews, DraggingACrossoverPastItsRangeStopsThereAsOneUndoStep) {
    MultibandFreezeState frozen;
    MultibandPlotState plot;
    MultibandGraph graph(*studio, id, &studio->liveSpectrum(), &frozen, &plot);
    graph.resize(600, 235);
    show(graph);
    MultibandCrossoverHandle* handle = graph.handle(1);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->accessibleName(), "Crossover 1, 120 Hz");
    EXPECT_EQ(handle->size(), QSize(42, int(graph.geometry().plotHeight + 22)));
    QWindow* window = graph.windowHandle();
    const QPoint start = handle->geometry().center();
    wait(1000);
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    for (int x : {200, 400, 599})
        QTest::mouseMove(window, QPoint(x, start.y()));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(599, start.y()));
    settle();
    EXPECT_EQ(stored("cross1"), 500);
    EXPECT_EQ(graph.handle(1)->value(), 500);
    EXPECT_NEAR(graph.handle(1)->geometry().center().x(), G::frequencyX(graph.geometry(), plot.range(), 500),
                1.5);
    studio->undo();
    settle();
    EXPECT_EQ(slot().values.count("cross1"), 0u) << "one step took back the whole drag";

    // Zoomed to 20–200 Hz only handle 1 remains.
    plot.setRange({20, 200});
    EXPECT_TRUE(graph.handle(1));
    EXPECT_FALSE(graph.handle(2));
    EXPECT_FALSE(graph.handle(3));
}

TEST_F(MultibandViews, ZoomFreezePeaksSoloBypassAndDetection) {
    spectra();
    MultibandControls controls(*studio, id, false);
    controls.resize(320, 1600);
    show(controls);
    const int revision = studio->rackRevision();

    // Zoom buttons move only the display range.
    ASSERT_EQ(controls.zoomButtons().size(), 4u);
    EXPECT_EQ(controls.zoomButtons()[3]->text(), "20–200");
    click(controls.zoomButtons()[3]);
    EXPECT_EQ(controls.plotState().range(), (FrequencySpan{20, 200}));
    click(controls.zoomButtons()[1]);
    EXPECT_EQ(controls.plotState().range(), (FrequencySpan{20, 2000}));
    EXPECT_EQ(studio->rackRevision(), revision);

    // Freeze twice: held, then live again.
    click(controls.freezeButton(1));
    ASSERT_TRUE(controls.freezeState().frozen(1));
    EXPECT_EQ(controls.freezeButton(1)->text(), "Resume display");
    EXPECT_TRUE(controls.freezeMark(1)->isVisible());
    EXPECT_EQ(controls.meter(1)->held(), std::optional<double>(0.0)) << "nothing plays";
    // Reset peaks copies the live after spectrum and leaves the snapshot alone.
    studio->liveSpectrum().setAfter(std::vector<float>(2049, -60));
    click(controls.spectrumControls()->resetPeaks());
    EXPECT_EQ(studio->liveSpectrum().peaks(), studio->liveSpectrum().after());
    EXPECT_EQ(controls.freezeState().bands().at(1).peaks.front(), -12);
    EXPECT_EQ(controls.freezeState().bands().at(1).after.front(), -48);
    click(controls.freezeButton(1));
    EXPECT_TRUE(controls.freezeState().bands().empty());
    EXPECT_EQ(controls.freezeButton(1)->text(), "Freeze display");
    EXPECT_FALSE(controls.freezeMark(1)->isVisible());

    // Solo shows the warning; Bypass stores 1.
    EXPECT_FALSE(controls.soloLine()->isVisible());
    click(controls.soloBox(2));
    EXPECT_EQ(stored("mb2solo"), 1);
    settle();
    EXPECT_TRUE(controls.soloLine()->isVisible());
    click(controls.soloBox(2));
    settle();
    EXPECT_FALSE(controls.soloLine()->isVisible());
    click(controls.bypassBox(2));
    EXPECT_EQ(stored("mb2bypass"), 1);

    // Detection as a segmented pair.
    SegmentedControl* pair = controls.detectionPair();
    QTest::mouseClick(pair, Qt::LeftButton, {}, pair->segmentRect(0).center().toPoint());
    settle();
    EXPECT_EQ(stored("detector"), 0);
    QTest::mouseClick(pair, Qt::LeftButton, {}, pair->segmentRect(1).center().toPoint());
    settle();
    EXPECT_EQ(stored("detector"), 1);
    EXPECT_EQ(controls.zoomButtons().size(), 4u);
}

TEST_F(MultibandViews, SpectrumControlsWriteTheSharedModel) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    MultibandSpectrumControls controls(new SpectrumSettingsUpdates(&model));
    show(controls);
    EXPECT_EQ(controls.information()->text(), "11.72 Hz · 85 ms");
    EXPECT_EQ(controls.sizePicker()->count(), 7);
    EXPECT_EQ(controls.smoothingPicker()->itemText(4), "1/24 octave");
    model.setSmoothing(6);
    emit controls.smoothingPicker()->activated(0);
    EXPECT_EQ(model.smoothing(), 0);
    click(controls.peakHold());
    EXPECT_TRUE(model.showPeaks());

    model.setSmoothing(12);
    wait(1000);
    click(controls.bassDetail());
    EXPECT_EQ(model.size(), 32768);
    EXPECT_EQ(model.smoothing(), 0);
    EXPECT_EQ(model.averaging(), 0.3);
    EXPECT_EQ(controls.information()->text(), "1.46 Hz · 683 ms");
    studio->undo();
    settle();
    EXPECT_EQ(model.size(), 4096) << "Bass detail is one step";
    EXPECT_EQ(model.smoothing(), 12);
    EXPECT_EQ(model.averaging(), 0);
}

TEST_F(MultibandViews, TheMasteringWindowIsReusedInPlaceWithFreshStates) {
    QWidget* first = MultibandControls::showExpanded(*studio, id, 1920);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Lorvane Brindlewick · Multiband mastering");
    EXPECT_TRUE(first->windowFlags() & Qt::Tool);
    EXPECT_TRUE(first->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(first->size(), QSize(1280, 620));
    EXPECT_EQ(first->minimumSize(), QSize(1000, 620));
    EXPECT_EQ(first->maximumHeight(), 620);
    first->move(40, 50);
    const QPoint placed = first->pos();
    auto* content = first->findChild<MultibandControls*>();
    ASSERT_TRUE(content);
    EXPECT_TRUE(content->expanded());
    content->freezeState().toggle(*studio, id, 2);
    content->plotState().setRange({20, 500});

    QWidget* second = MultibandControls::showExpanded(*studio, id, 1000);
    settle();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->pos(), placed);
    EXPECT_EQ(second->width(), 1000);
    const auto contents = second->findChildren<MultibandControls*>();
    ASSERT_EQ(contents.size(), 1);
    EXPECT_TRUE(contents.front()->freezeState().bands().empty());
    EXPECT_EQ(contents.front()->plotState().range(), (FrequencySpan{20, 20000}));

    // Window controls: Bypass of band 2 and Detection.
    MultibandControls* window = contents.front();
    click(window->bypassBox(2));
    EXPECT_EQ(stored("mb2bypass"), 1);
    emit window->detectionMenu()->activated(0);
    settle();
    EXPECT_EQ(stored("detector"), 0);
    EXPECT_EQ(window->soloLine()->text(),
              "24 dB/oct crossovers · stereo-linked bands · use a following limiter for peak protection");
    click(window->soloBox(0));
    settle();
    EXPECT_EQ(window->soloLine()->text(), "SOLO ACTIVE · Apply and export include only soloed bands.");
    EXPECT_EQ(window->soloLine()->palette().color(QPalette::WindowText), systemColor(SystemColor::orange));
}

// The application's event monitor: Escape in the mastering window hides it, and the next Expand
// brings the same window back.
TEST_F(MultibandViews, EscapeClosesTheMasteringWindowWhichIsReused) {
    QObject owner;
    QWidget main;
    EventMonitor::Routes routes;
    routes.owner = &owner;
    routes.mainWindow = [&main]() -> QWidget* { return &main; };
    EventMonitor monitor(routes, &ToolWindows::shared());
    qApp->installEventFilter(&monitor);
    QWidget* window = MultibandControls::showExpanded(*studio, id, 1920);
    ASSERT_TRUE(window);
    const auto activate = [window] {
        window->show();
        window->raise();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        return QTest::qWaitForWindowActive(window);
    };
    ASSERT_TRUE(activate());
    auto* content = window->findChild<MultibandControls*>();
    ASSERT_TRUE(content);
    // From a control inside the window, as a user presses it after a click there.
    QWidget* target = content->bypassBox(1);
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(window->isVisible());

    QWidget* again = MultibandControls::showExpanded(*studio, id, 1920);
    settle();
    EXPECT_EQ(again, window);
    EXPECT_TRUE(again->isVisible());
    // With a modifier it stays.
    ASSERT_TRUE(activate());
    QTest::keyClick(window, Qt::Key_Escape, Qt::ShiftModifier);
    settle();
    EXPECT_TRUE(window->isVisible());
    qApp->removeEventFilter(&monitor);
}

// The largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size()) return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column)
            largest = std::max({largest, std::abs(qRed(p[column]) - qRed(q[column])),
                                std::abs(qGreen(p[column]) - qGreen(q[column])),
                                std::abs(qBlue(p[column]) - qBlue(q[column]))});
    }
    return largest;
}

// The pictures a graph keeps between repaints (canvas and tints; grids, labels and readout) follow
// each change of the range, a crossover, the display range and the pointer: after each, it draws
// what a graph made afresh draws.
TEST_F(MultibandViews, KeptPicturesFollowRangeCrossoversDisplayRangeAndPointer) {
    spectra();
    studio->liveSpectrum().setShowPeaks(true);
    MultibandFreezeState frozen;
    MultibandPlotState plot;
    MultibandGraph graph(*studio, id, &studio->liveSpectrum(), &frozen, &plot);
    graph.resize(1280, 175);
    graph.grab();
    const auto fresh = [&] {
        MultibandGraph again(*studio, id, &studio->liveSpectrum(), &frozen, &plot);
        again.resize(graph.size());
        again.setCursorPoint(graph.cursor());
        return again.grab().toImage();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"range", [&] { plot.setRange({100, 5000}); }},
        {"crossover", [&] { graph.dragCrossover(2, 700); }},
        {"display range", [&] { studio->liveSpectrum().setFloorDB(-60); }},
        {"pointer", [&] { graph.setCursorPoint(QPointF(400, 60)); }},
        {"pointer away", [&] { graph.setCursorPoint(std::nullopt); }},
        {"size", [&] { graph.resize(900, 240); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        settle();
        EXPECT_LE(largestDifference(graph.grab().toImage(), fresh()), 1) << name;
    }
}

TEST_F(MultibandViews, SampledPixelsOfBandsHeldDashesSnowflakeAndHandles) {
    spectra();
    studio->liveSpectrum().setShowPeaks(true);
    MultibandFreezeState frozen;
    MultibandPlotState plot;
    MultibandGraph graph(*studio, id, &studio->liveSpectrum(), &frozen, &plot);
    graph.resize(1042, 300);
    show(graph);
    frozen.toggle(*studio, id, 1);
    graph.setCursorPoint(QPointF(400, 120));
    const QImage image = pictures::grab(graph, canvasColor(), "multiband-graph");
    const G::Layout l = graph.geometry();
    const auto y = [&](float level) { return G::levelY(l, studio->liveSpectrum().normalisedY(level)); };
    const auto x = [&](double f) { return G::frequencyX(l, plot.range(), f); };

    // Band 0's region between grid lines: its tint at 0.09 over the canvas.
    const int regionY = int(std::lround((y(-60) + y(-72)) / 2));
    EXPECT_TRUE(pictures::near(image.pixelColor(int(x(45)), regionY),
                               pictures::over(G::bandColor(0), 0.09, canvasColor()), 3));
    EXPECT_TRUE(pictures::near(image.pixelColor(int(x(700)), regionY),
                               pictures::over(G::bandColor(1), 0.09, canvasColor()), 3));

    // The after curve at −48 dB: solid in live band 2, dashed in held band 1.
    const int afterY = int(std::lround(y(-48)));
    const auto gaps = [&](double from, double to) {
        int count = 0;
        for (int px = int(x(from)); px < int(x(to)); ++px) {
            const QColor c = image.pixelColor(px, afterY);
            if (c.green() < 100) ++count;
        }
        return count;
    };
    EXPECT_EQ(gaps(2500, 6000), 0);
    EXPECT_GT(gaps(200, 1500), 20);

    // The snowflake in band 1's colour near y = 35.
    const double centre = (x(120) + x(2000)) / 2;
    bool flake = false;
    for (int py = 28; py <= 42 && !flake; ++py)
        for (int px = int(centre) - 6; px <= int(centre) + 6 && !flake; ++px)
            flake = pictures::near(image.pixelColor(px, py), G::bandColor(1), 40);
    EXPECT_TRUE(flake);

    // Handle k's bar in band k's colour.
    for (int k = 1; k <= 3; ++k) {
        MultibandCrossoverHandle* handle = graph.handle(k);
        ASSERT_TRUE(handle);
        const QPoint bar = handle->geometry().center();
        EXPECT_TRUE(pictures::near(image.pixelColor(bar.x(), int(y(-84))), G::bandColor(k), 40)) << k;
    }
}

TEST_F(MultibandViews, ANotANumberFloorPaintsAtOnceWithoutAGrid) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    model.setFloorDB(std::numeric_limits<float>::quiet_NaN());
    MultibandFreezeState frozen;
    MultibandPlotState plot;
    MultibandGraph graph(*studio, id, &model, &frozen, &plot);
    graph.resize(600, 235);
    const QImage image = pictures::grab(graph, canvasColor(), "multiband-graph-nan-floor");
    const G::Layout l = graph.geometry();
    const int column = int(G::frequencyX(l, plot.range(), 45));
    const QColor tint = pictures::over(G::bandColor(0), 0.09, canvasColor());
    for (int py = int(G::plotTop) + 2; py < int(G::plotTop + l.plotHeight) - 2; ++py)
        EXPECT_TRUE(pictures::near(image.pixelColor(column, py), tint, 3)) << py;
}

// --- Touchpad ------------------------------------------------------------------------------------

class MultibandTouchpad : public MultibandViews {
  protected:
    void SetUp() override {
        MultibandViews::SetUp();
        window = std::make_unique<QScrollArea>();
        window->resize(400, 300);
        auto* content = new QWidget;
        auto* stack = new QVBoxLayout(content);
        graph = new MultibandGraph(*studio, id, &studio->liveSpectrum(), &frozen, &plot);
        graph->setFixedSize(360, 235);
        stack->addWidget(graph);
        stack->addSpacing(900);
        window->setWidget(content);
        show(*window);
    }
    void TearDown() override {
        window.reset();
        MultibandViews::TearDown();
    }
    // A point of the plot in the graph's coordinates.
    QPointF plotPoint(double fx, double fy) const {
        const QRect area = graph->surface()->geometry();
        return QPointF(area.topLeft() + QPoint(int(fx * (area.width() - 1)), int(fy * area.height())));
    }
    // A wheel event at `at` in `to`'s coordinates.
    void wheel(QWidget* to, QPointF at, QPoint pixels, QPoint angle, Qt::KeyboardModifiers modifiers = {}) {
        QWheelEvent event(at, to->mapToGlobal(at), pixels, angle, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(to, &event);
        // What the graph leaves goes on to the enclosing scroll area, as the application's
        // propagation of a platform wheel event hands it to the parents.
        if (!event.isAccepted() && to == graph) {
            QWheelEvent passed(graph->mapTo(window->viewport(), at), to->mapToGlobal(at), pixels, angle,
                               Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(window->viewport(), &passed);
        }
        settle();
    }
    void pinch(QPointF at, double magnification) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                  graph->mapToGlobal(at), magnification, {});
        QCoreApplication::sendEvent(graph, &event);
        settle();
    }

    MultibandFreezeState frozen;
    MultibandPlotState plot;
    std::unique_ptr<QScrollArea> window;
    MultibandGraph* graph = nullptr;
};

TEST_F(MultibandTouchpad, PinchAtTheLeftEdgeKeepsTheLowerBound) {
    plot.setRange({100, 1000});
    pinch(plotPoint(0, 0.5), 0.5);
    EXPECT_NEAR(plot.range().lower, 100, 1e-9);
    EXPECT_LT(plot.range().upper, 1000);
    // Outside the plot a pinch passes.
    const FrequencySpan kept = plot.range();
    pinch(QPointF(2, 2), 0.5);
    EXPECT_EQ(plot.range(), kept);
}

TEST_F(MultibandTouchpad, ScrollsPanOrPassOnToTheScrollArea) {
    plot.setRange({100, 1000});
    QScrollBar* bar = window->verticalScrollBar();
    const QPointF over = plotPoint(0.5, 0.5);

    // A plain vertical scroll moves the scroll area, not the range.
    ASSERT_GT(bar->maximum(), 0);
    wheel(graph, over, {}, {0, -120});
    EXPECT_EQ(plot.range(), (FrequencySpan{100, 1000}));
    EXPECT_GT(bar->value(), 0);
    bar->setValue(0);
    settle();

    // Equal deltas count as vertical.
    wheel(graph, over, {30, 30}, {});
    EXPECT_EQ(plot.range(), (FrequencySpan{100, 1000}));

    // With Shift it pans: minus the delta over the width, in visible spans.
    const double width = graph->surface()->width();
    wheel(graph, over, {0, -int(width / 4)}, {}, Qt::ShiftModifier);
    EXPECT_NEAR(std::log(plot.range().lower / 100), std::log(10.0) / 4, 1e-2);
    EXPECT_EQ(bar->value(), 0);

    // Horizontal: positive moves toward lower frequencies; a notch is 20 points.
    plot.setRange({100, 1000});
    wheel(graph, over, {}, {120, 0});
    EXPECT_NEAR(std::log(plot.range().lower / 100), -std::log(10.0) * 20 / width, 1e-6);

    // Another window's events at the same place pass untouched.
    plot.setRange({100, 1000});
    QWidget other;
    other.setGeometry(window->geometry());
    show(other);
    wheel(&other, graph->mapTo(window.get(), over), {80, 0}, {});
    EXPECT_EQ(MultibandTrackpadSurface::monitors(), 1);
    EXPECT_EQ(plot.range(), (FrequencySpan{100, 1000}));
}

TEST_F(MultibandTouchpad, NoFilterOutlivesTheGraph) {
    EXPECT_TRUE(graph->surface()->monitoring());
    EXPECT_EQ(MultibandTrackpadSurface::monitors(), 1);
    window->hide();
    settle();
    EXPECT_EQ(MultibandTrackpadSurface::monitors(), 0);
    show(*window);
    EXPECT_EQ(MultibandTrackpadSurface::monitors(), 1);
    delete graph;
    graph = nullptr;
    EXPECT_EQ(MultibandTrackpadSurface::monitors(), 0);
}

} // namespace

namespace {

// The pictures a person looks at: the compact panel at the right dock's default and narrowest
// widths and at 600 points, and the window at 1280 × 620 (and at its narrowest, 1000) with a frozen
// band and a cursor readout. Each is drawn whole: nothing of the panel lies outside its picture.
TEST_F(MultibandViews, RendersForReview) {
    spectra();
    studio->liveSpectrum().setShowPeaks(true);
    for (int width : {320, 290, 600}) {
        MultibandControls compact(*studio, id, false);
        compact.setFixedWidth(width);
        compact.resize(width, compact.heightForWidth(width));
        show(compact);
        settle();
        EXPECT_EQ(compact.height(), compact.heightForWidth(width));
        pictures::grab(compact, panel(), "multiband-compact-" + std::to_string(width));
    }
    for (int width : {1280, 1000}) {
        QWidget* window = MultibandControls::showExpanded(*studio, id, width + 40);
        ASSERT_TRUE(window);
        settle();
        auto* content = window->findChild<MultibandControls*>();
        ASSERT_TRUE(content);
        content->freezeState().toggle(*studio, id, 1);
        content->graph()->setCursorPoint(QPointF(300, 90));
        EXPECT_EQ(window->size(), QSize(width, 620));
        pictures::grab(*window, panel(), "multiband-window-" + std::to_string(width));
    }
}

} // namespace

#include "main/multiband/views/MultibandViews.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

namespace {

// From the window: the dock's selected-effect controls show the compact panel of a selected
// multiband slot, and its expander opens the mastering window.
TEST_F(MultibandViews, TheDockShowsASelectedSlotsPanelWhoseExpanderOpensTheWindow) {
    installMultibandViews();
    BuiltInEffectsPanel panel(*studio);
    panel.resize(1200, 400);
    studio->setExpandedEffect(id);
    settle();
    auto* controls = panel.findChild<MultibandControls*>();
    ASSERT_TRUE(controls);
    EXPECT_FALSE(controls->expanded());
    EXPECT_EQ(controls->id(), id);
    controls->expander()->click();
    settle();
    QWidget* window = ToolWindows::shared().window(QString::fromLatin1(MultibandControls::toolTitle));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(window->findChild<MultibandControls*>());
    EXPECT_TRUE(window->findChild<MultibandControls*>()->expanded());
    BuiltInEffectsPanel::slotControls().clear();
}

} // namespace
