// The spectrum and meter views on the offscreen platform with a real Studio: the FFT pickers as
// settings steps, the live spectrum's switches and windows, the meters' buttons and windows, the
// repaint discipline, the main window's strip and meters, text that fits, and the review pictures.
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/WidgetInput.hpp"
#include "tests/workspace/SettingsFile.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/AnalyserGeometry.hpp"
#include "main/spectrum/views/AnalyserOptions.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/SegmentedPicker.hpp"
#include "main/workspace/views/StableReadout.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <numbers>
#include <set>

namespace tq {
namespace {

using windowtest::stereoDocument;

void review(QWidget& widget, const QString& name) {
    QDir().mkpath(QString::fromStdString(testsupport::reviewDir()));
    widget.grab().save(QString::fromStdString(testsupport::reviewDir()) + "/" + name + ".png");
}

// Counts the paints of a widget and everything inside it.
struct PaintCounter : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget* root) {
        root->installEventFilter(this);
        for (QWidget* child : root->findChildren<QWidget*>())
            child->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Every label, readout and button of `root` shows its whole text in its own width, inside root.
void expectTextsFit(QWidget& root) {
    for (QWidget* child : root.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&root)) continue;
        QString text;
        double needed = 0;
        if (auto* label = qobject_cast<QLabel*>(child)) {
            if (label->wordWrap() || label->text().isEmpty()) continue;
            text = label->text();
            needed = QFontMetricsF(label->font()).horizontalAdvance(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
            if (button->text().isEmpty()) continue;
            text = button->text();
            needed = button->sizeHint().width();
        } else if (auto* readout = qobject_cast<StableReadout*>(child)) {
            text = readout->text();
            needed = QFontMetricsF(readout->shownFont()).horizontalAdvance(text);
        } else {
            continue;
        }
        SCOPED_TRACE(text.toStdString());
        EXPECT_LE(needed, child->width() + 0.5);
        const QRect inRoot(child->mapTo(&root, QPoint(0, 0)), child->size());
        EXPECT_TRUE(root.rect().contains(inRoot))
            << inRoot.x() << "," << inRoot.y() << " " << inRoot.width() << "x" << inRoot.height();
    }
}

// Presses go through the window (the settings history records inside input events that reach one).
using testsupport::click;

class SpectrumViews : public ::testing::Test {
  protected:
    void SetUp() override {
        studio->timer()->stop();
        studio->setSessions({stereoDocument("Take 1.wav", 48000)});
        studio->choose(0, true);
        previousDocked = ToolWindows::shared().presentDocked;
        ToolWindows::shared().presentDocked = nullptr;
    }
    void TearDown() override {
        ToolWindows::shared().presentDocked = previousDocked;
        for (const auto& [title, window] : ToolWindows::shared().windows())
            if (window) window->close();
        studio->stop();
    }
    void show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    QString lastStep() const {
        const auto& history = studio->active().history;
        return history.empty() ? QString() : history.back().label;
    }

    std::unique_ptr<Studio> studio = std::make_unique<Studio>();
    std::function<bool(const QString&, QWidget*, int, int)> previousDocked;
};

TEST_F(SpectrumViews, EachFftPickerIsOneSettingsStepThatUndoFollows) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    SpectrumSettingsPanel panel(new SpectrumSettingsUpdates(&model), false);
    panel.resize(620, 450);
    show(panel);
    review(panel, "fft-settings-expanded");
    expectTextsFit(panel);
    EXPECT_EQ(panel.resolution()->text(), "Resolution 11.72 Hz · window 85 ms");

    const struct {
        const char* label;
        int choice;
        std::function<QString()> read;
    } rows[] = {
        {"Spectrum: size", 0, [&] { return QString::number(model.size()); }},
        {"Spectrum: windowType", 2, [&] { return QString::number(int(model.windowType())); }},
        {"Spectrum: averaging", 2, [&] { return QString::number(model.averaging()); }},
        {"Spectrum: smoothing", 2, [&] { return QString::number(model.smoothing()); }},
        {"Spectrum: floorDB", 0, [&] { return QString::number(model.floorDB()); }},
        {"Spectrum: ceilingDB", 2, [&] { return QString::number(model.ceilingDB()); }},
    };
    const QStringList after = {"512", "2", "0.3", "6", "-60", "12"};
    for (int index = 0; index < 6; ++index) {
        SCOPED_TRACE(rows[index].label);
        auto* picker = qobject_cast<SegmentedPicker*>(panel.picker(index));
        ASSERT_TRUE(picker);
        const QString before = rows[index].read();
        const int was = picker->current();
        const size_t steps = studio->active().history.size();
        click(picker, picker->segmentRect(rows[index].choice).center().toPoint());
        EXPECT_EQ(rows[index].read(), after[index]);
        EXPECT_EQ(studio->active().history.size(), steps + 1);
        EXPECT_EQ(lastStep(), rows[index].label);
        EXPECT_EQ(picker->current(), rows[index].choice);
        studio->undo();
        EXPECT_EQ(rows[index].read(), before);
        EXPECT_EQ(picker->current(), was);
    }
    // The resolution line follows the rate, and new spectra redraw nothing.
    model.setRate(44100);
    EXPECT_EQ(panel.resolution()->text(), "Resolution 10.77 Hz · window 93 ms");
    const int refreshes = panel.refreshCount();
    model.setAfter(std::vector<float>(model.after().size(), -20.f));
    model.setFrozen(true);
    EXPECT_EQ(panel.refreshCount(), refreshes);
}

TEST_F(SpectrumViews, FftOptionsOnASecondModelReplacesTheContentInPlace) {
    SpectrumOptions first(&studio->liveSpectrum());
    show(first);
    EXPECT_EQ(first.text(), "FFT options…");
    click(&first);
    QWidget* window = ToolWindows::shared().window(QString::fromLatin1(SpectrumOptions::toolTitle));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · FFT settings");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    window->setGeometry(40, 50, 700, 500);
    const QRect moved = window->geometry();
    SpectrumOptions second(&studio->repairSpectrum());
    show(second);
    click(&second);
    EXPECT_EQ(ToolWindows::shared().window(QString::fromLatin1(SpectrumOptions::toolTitle)), window);
    EXPECT_EQ(window->geometry(), moved);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto panels = window->findChildren<SpectrumSettingsPanel*>();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->model(), &studio->repairSpectrum());
}

TEST_F(SpectrumViews, CompactFftPanelFitsItsDockAndPicksFromMenus) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    SpectrumSettingsPanel panel(new SpectrumSettingsUpdates(&model), true);
    // The dock at 1080 wide: the window less its paddings; 260 high.
    panel.resize(1080 - 14, 260);
    show(panel);
    review(panel, "fft-settings-compact");
    expectTextsFit(panel);
    auto* size = qobject_cast<QPushButton*>(panel.picker(0));
    ASSERT_TRUE(size);
    EXPECT_EQ(size->text(), "4096");
    model.setSize(1024);
    EXPECT_EQ(size->text(), "1024");
    EXPECT_GE(panel.findChild<QWidget*>()->width(), 240);
}

TEST_F(SpectrumViews, SwitchesFreezeAndResetPeaksWriteTheModelAsSteps) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    LiveSpectrumView view(&model, false, false);
    view.resize(420, 260);
    show(view);
    review(view, "live-spectrum-normal");
    ASSERT_TRUE(view.beforeSwitch() && view.holdSwitch() && view.freezeButton() && view.resetPeaksButton());
    EXPECT_FALSE(view.expandButton());
    ASSERT_TRUE(view.largerButton());
    EXPECT_EQ(view.canvas()->height(), 130);

    click(view.beforeSwitch());
    EXPECT_FALSE(model.showBefore());
    EXPECT_EQ(lastStep(), "Spectrum: showBefore");
    click(view.holdSwitch());
    EXPECT_TRUE(model.showPeaks());
    EXPECT_EQ(lastStep(), "Spectrum: showPeaks");
    studio->undo();
    EXPECT_FALSE(model.showPeaks());
    EXPECT_FALSE(view.holdSwitch()->isChecked());

    // Status word and colour: the colour follows running alone.
    EXPECT_EQ(view.statusReadout()->text(), "STOPPED");
    EXPECT_EQ(view.statusReadout()->colour(), muted());
    model.setRunning(true);
    EXPECT_EQ(view.statusReadout()->text(), "LIVE");
    EXPECT_EQ(view.statusReadout()->colour(), accent());
    click(view.freezeButton());
    EXPECT_TRUE(model.frozen());
    EXPECT_EQ(lastStep(), "Spectrum: frozen");
    EXPECT_EQ(view.freezeButton()->text(), "Resume");
    EXPECT_EQ(view.statusReadout()->text(), "FROZEN");
    EXPECT_EQ(view.statusReadout()->colour(), accent());
    model.setRunning(false);
    EXPECT_EQ(view.statusReadout()->colour(), muted());
    click(view.freezeButton());
    EXPECT_FALSE(model.frozen());
    EXPECT_EQ(view.freezeButton()->text(), "Freeze");

    // Reset peaks copies the after spectrum, with Hold peaks off.
    model.setPeaks(std::vector<float>(model.after().size(), 0.f));
    model.setAfter(std::vector<float>(model.after().size(), -30.f));
    click(view.resetPeaksButton());
    EXPECT_EQ(model.peaks(), model.after());
    EXPECT_EQ(view.canvas()->accessibleName(), "Live frequency spectrum, 20 Hz to 20000 Hz, -96 to 0 dBFS");
}

TEST_F(SpectrumViews, ThreePublishedSpectraPaintTheCanvasOnceAndTheRowsNever) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    LiveSpectrumView view(&model, false, false);
    view.resize(420, 260);
    show(view);
    QCoreApplication::processEvents();
    PaintCounter rows(view.rows());
    const int canvasPaints = view.canvas()->paintCount();
    const std::vector<float> spectrum(model.after().size(), -40.f);
    // What the worker's publish does.
    model.setBefore(spectrum);
    model.setAfter(spectrum);
    model.raisePeaks(spectrum);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.canvas()->paintCount(), canvasPaints + 1);
    EXPECT_EQ(rows.paints, 0);
}

TEST_F(SpectrumViews, CompactChevronSelectsTheSpectrumTabAndStoresTheDockFlag) {
    SettingsFile file;
    auto settings = file.open();
    WorkspaceTools tools{nullptr};
    WorkspacePreferences preferences{settings.get(), &tools};
    preferences.update([](WorkspaceLayout& l) { l.libraries = false; });
    tools.setTab(QStringLiteral("Library"));
    LiveSpectrumView view(&studio->liveSpectrum(), false, true, 140, &preferences, nullptr, &tools);
    view.resize(274, 164);
    show(view);
    review(view, "live-spectrum-compact");
    EXPECT_FALSE(view.rows());
    ASSERT_TRUE(view.expandButton() && view.optionsButton() && view.largerButton());
    EXPECT_EQ(view.canvas()->height(), 140);
    EXPECT_EQ(view.expandButton()->property("symbol").toString(), "chevron.up");
    click(view.expandButton());
    EXPECT_EQ(tools.tab(), "Spectrum");
    EXPECT_TRUE(preferences.value().libraries);
    settings->sync();
    const QJsonObject stored =
        QJsonDocument::fromJson(file.open()->value(WorkspacePreferences::workspaceKey).toByteArray())
            .object();
    EXPECT_TRUE(stored.value("libraries").toBool());
    preferences.update([](WorkspaceLayout& l) { l.spectrumHeight = 140; });
    EXPECT_EQ(view.expandButton()->property("symbol").toString(), "chevron.down");
}

TEST_F(SpectrumViews, OpenLargerTwiceGivesOneFloatingWindowKeepingItsFrame) {
    LiveSpectrumModel& model = studio->liveSpectrum();
    LiveSpectrumView view(&model, false, true, 140);
    view.resize(274, 164);
    show(view);
    click(view.largerButton());
    QWidget* window = ToolWindows::shared().window(QString::fromLatin1(LiveSpectrumView::largerTitle));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Live spectrum");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->size(), QSize(850, 460));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* larger = window->findChild<LiveSpectrumView*>();
    ASSERT_TRUE(larger);
    EXPECT_FALSE(larger->largerButton());
    EXPECT_GE(larger->canvas()->height(), 260);
    review(*window, "live-spectrum-window");
    // Ctrl+Z in it undoes the studio's step: the window keeps no settings history of its own.
    window->activateWindow();
    EXPECT_EQ(ToolWindows::shared().focusedSettingsHistory(), nullptr);

    window->setGeometry(60, 70, 900, 500);
    const QRect moved = window->geometry();
    click(view.largerButton());
    EXPECT_EQ(ToolWindows::shared().window(QString::fromLatin1(LiveSpectrumView::largerTitle)), window);
    EXPECT_EQ(window->geometry(), moved);
    int views = 0;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (auto* shown : window->findChildren<LiveSpectrumView*>())
        views += shown->isVisibleTo(window);
    EXPECT_EQ(views, 1);
}

TEST_F(SpectrumViews, MeterButtonsResetAndClearEveryViewOnTheModel) {
    StereoMeterModel& meters = studio->liveSpectrum().meters();
    StandardLevelMeter standard(&meters);
    CompactOutputMeters compact(&meters);
    OutputHistoryPlot history(&meters);
    standard.resize(300, 120);
    history.resize(300, 140);
    show(standard);
    show(compact);
    show(history);
    EXPECT_EQ(compact.size(), QSize(210, 44));
    EXPECT_EQ(standard.resetButton()->text(), "Reset hold");
    EXPECT_EQ(compact.resetButton()->text(), "Reset");
    meters.setClipped(true);
    EXPECT_EQ(standard.resetButton()->text(), "CLIP · reset");
    EXPECT_EQ(compact.resetButton()->text(), "CLIP");
    QCoreApplication::processEvents();
    expectTextsFit(standard);
    review(standard, "standard-meter-clipped");
    review(compact, "compact-meters-clipped");
    expectTextsFit(compact);
    click(compact.resetButton());
    EXPECT_FALSE(meters.clipped());
    EXPECT_EQ(standard.resetButton()->text(), "Reset hold");
    EXPECT_EQ(compact.resetButton()->text(), "Reset");

    // Levels as playback gives them, for the review pictures.
    StereoMeterFrame frame;
    frame.active = true;
    frame.peakL = -6.2;
    frame.rmsL = -14;
    frame.peakR = 0;
    frame.rmsR = -3;
    meters.setFrame(frame);
    std::vector<LevelHistoryPoint> points;
    for (int i = 0; i <= 110; ++i)
        points.push_back(
            {100 + i * 0.1, i == 80 ? 0.0 : -9 - 6 * std::sin(i * 0.15), -20 - 4 * std::sin(i * 0.1)});
    meters.setLevelHistory(points);
    QCoreApplication::processEvents();
    review(standard, "standard-meter-levels");
    review(compact, "compact-meters-levels");
    review(history, "output-history-levels");
    click(history.clearButton());
    EXPECT_TRUE(meters.levelHistory().empty());
    review(history, "output-history-empty");

    // Expand twice: one window, its frame kept, no expand button inside.
    click(history.expandButton());
    QWidget* window = ToolWindows::shared().window(QString::fromLatin1(OutputHistoryPlot::windowTitle));
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Output level history");
    EXPECT_EQ(window->size(), QSize(780, 420));
    window->setGeometry(30, 40, 800, 430);
    const QRect moved = window->geometry();
    click(history.expandButton());
    EXPECT_EQ(ToolWindows::shared().window(QString::fromLatin1(OutputHistoryPlot::windowTitle)), window);
    EXPECT_EQ(window->geometry(), moved);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto* expanded = window->findChild<OutputHistoryPlot*>();
    ASSERT_TRUE(expanded);
    EXPECT_FALSE(expanded->expandButton());
    EXPECT_TRUE(expanded->clearButton());
}

TEST_F(SpectrumViews, MeterPlotWindowsShowTheirPlotAndFitAtTheLeastSize) {
    StereoMeterModel& meters = studio->liveSpectrum().meters();
    for (bool stereo : {true, false}) {
        SCOPED_TRACE(stereo);
        MeterPlotWindow view(&meters, stereo);
        view.resize(420, 300);
        show(view);
        EXPECT_EQ(view.stateLabel()->text(), "STOPPED");
        expectTextsFit(view);
        review(view, stereo ? "stereo-image-window" : "correlation-window");
        EXPECT_EQ(bool(view.findChild<StereoScopePlot*>()), stereo);
        EXPECT_EQ(bool(view.findChild<CorrelationPlot*>()), !stereo);
    }
    QWidget* window = MeterPlotWindow::openWindow(meters, false);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · Correlation");
    EXPECT_EQ(window->minimumSize(), QSize(420, 300));
    CorrelationPlot* plot = window->findChild<CorrelationPlot*>();
    ASSERT_TRUE(plot);
    EXPECT_EQ(plot->readout()->text(), "—");
    StereoMeterFrame frame;
    frame.active = true;
    frame.correlation = -0.5;
    frame.sideFraction = 0.5;
    frame.balance = -0.25;
    meters.setFrame(frame);
    EXPECT_EQ(plot->readout()->text(), "-0.50");
    EXPECT_EQ(plot->detail()->text(), "Side 50% · Balance -25%");
}

TEST_F(SpectrumViews, MainWindowShowsTheStripAndMetersAndFitsAt1080) {
    windowtest::Window w;
    // The strip takes its 180 points where the effects dock beside it keeps its own least height:
    // with the tool dock closed at this size.
    w.preferences.update([](WorkspaceLayout& l) {
        l.rackWidth = 290;
        l.libraries = false;
    });
    w.window.resize(1080, 800);
    QCoreApplication::processEvents();
    auto* strip = w.root->liveSpectrumPane()->findChild<LiveSpectrumView*>();
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->model(), &w.studio->liveSpectrum());
    EXPECT_EQ(strip->canvas()->height(), 140);
    EXPECT_EQ(w.root->liveSpectrumPane()->height(), 180);
    EXPECT_EQ(strip->width(), 290 - 16);
    expectTextsFit(*strip);
    CompactOutputMeters* meters = w.root->outputMeters();
    ASSERT_TRUE(meters);
    EXPECT_EQ(meters->size(), QSize(210, 44));
    const QRect bar = w.in(w.root->bottomBar());
    EXPECT_LE(w.in(meters).right(), bar.right());
    EXPECT_LE(w.root->bottomBar()->minimumSizeHint().width(), bar.width());
    // The picture shows the window as it settles, the left pane's tool grid relaid at the new size.
    for (int i = 0; i < 6; ++i)
        QTest::qWait(10);
    w.save("main-window-spectrum-1080.png");

    // "FFT options…" in the strip opens the compact panel in the dock, which fits its 260 height.
    click(strip->optionsButton());
    // Presenting a tool shows the dock (on the shared layout; this window has its own).
    w.preferences.update([](WorkspaceLayout& l) { l.libraries = true; });
    // The dock opens with it: let its layout settle.
    for (int i = 0; i < 6; ++i)
        QTest::qWait(10);
    const auto docked = w.root->dock()->findChildren<SpectrumSettingsPanel*>();
    ASSERT_EQ(docked.size(), 1);
    EXPECT_TRUE(docked[0]->compact());
    EXPECT_EQ(docked[0]->model(), &w.studio->liveSpectrum());
    expectTextsFit(*w.root->dock());
    w.save("main-window-fft-docked-1080.png");

    // The strip goes while the dock shows the Spectrum tab.
    click(strip->expandButton());
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.root->liveSpectrumPane()->isVisible());
}

TEST(SpectrumViewTerms, EveryDefinedTermHasItsOwnGlossaryEntry) {
    std::set<std::string> glossary;
    for (const auto& [term, text] : DefinitionText::rows())
        glossary.insert(std::string(term));
    for (const auto& [term, text] : DefinitionText::viewRows())
        glossary.insert(std::string(term));
    std::vector<std::string> terms = {"LIVE SPECTRUM"};
    for (const SpectrumSetting& setting : spectrumSettings()) {
        terms.push_back(setting.heading.toStdString());
        terms.push_back(setting.label.toStdString());
    }
    for (const std::string& term : terms)
        EXPECT_TRUE(glossary.count(term)) << term;
}

// A 1 kHz tone of `amplitude` at 48 kHz, 4 s, in both channels.
Session toneDocument(const QString& name, double amplitude) {
    std::vector<float> tone(48000 * 4);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(amplitude * std::sin(2 * std::numbers::pi * 1000 * double(i) / 48000));
    Session session;
    session.name = name;
    session.original = AudioClip::fromSamples({tone, tone}, 48000);
    session.clip = session.original;
    return session;
}

TEST(SpectrumViewsOnJack, PlayingAToneShowsItsLevelAndSpectrumInTheWindow) {
    windowtest::Window w({toneDocument("minus six", std::pow(10.0, -6.0 / 20)), toneDocument("full", 1.0)});
    w.studio->timer()->start();
    auto* strip = w.root->liveSpectrumPane()->findChild<LiveSpectrumView*>();
    ASSERT_TRUE(strip);
    CompactOutputMeters* meters = w.root->outputMeters();
    LiveSpectrumModel& model = w.studio->liveSpectrum();
    const StereoMeterModel& output = model.meters();

    w.studio->togglePlay();
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.studio->playing() || !w.studio->busy(); }));
    ASSERT_TRUE(w.studio->playing()) << w.studio->status().toStdString();
    ASSERT_TRUE(windowtest::waitUntil([&] { return output.frame().active && model.after()[85] > -20; }));
    EXPECT_EQ(strip->statusReadout()->text(), "LIVE");
    EXPECT_NEAR(output.frame().peakL, -6.0, 0.2);
    EXPECT_NEAR(output.frame().peakR, -6.0, 0.2);
    EXPECT_EQ(SpectrumGeometry::meterReadout(output.frame().peakL), "-6.0");
    // The curve's highest column lies at 1 kHz.
    const QRectF plot = SpectrumGeometry::plotRect(QSizeF(strip->canvas()->size()));
    const std::vector<QPointF> curve = SpectrumGeometry::curvePoints(model.after(), model, plot);
    const auto top =
        std::min_element(curve.begin(), curve.end(), [](QPointF a, QPointF b) { return a.y() < b.y(); });
    EXPECT_NEAR(top->x(), SpectrumGeometry::frequencyX(plot, 20000, 1000), 2);
    w.save("main-window-playing.png");
    EXPECT_FALSE(output.clipped());
    EXPECT_EQ(meters->resetButton()->text(), "Reset");

    w.studio->stop();
    EXPECT_EQ(strip->statusReadout()->text(), "STOPPED");
    EXPECT_EQ(SpectrumGeometry::meterReadout(output.frame().peakL), "−∞");

    // A full-scale tone clips: "CLIP" until the reset.
    w.studio->choose(1, true);
    w.studio->togglePlay();
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.studio->playing() || !w.studio->busy(); }));
    ASSERT_TRUE(windowtest::waitUntil([&] { return output.clipped(); }));
    EXPECT_EQ(meters->resetButton()->text(), "CLIP");
    w.studio->stop();
    EXPECT_EQ(meters->resetButton()->text(), "CLIP");
    click(meters->resetButton());
    EXPECT_FALSE(output.clipped());
    EXPECT_EQ(meters->resetButton()->text(), "Reset");
}

} // namespace
} // namespace tq
