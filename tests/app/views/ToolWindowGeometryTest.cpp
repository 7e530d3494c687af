// Every tool that opens in a window of its own, opened from the real main window as a user does
// it (the left pane's tool buttons or the tool's own button, then the docked tool's "Expand"; the
// floating rack; the windows that the effects and the comparison open), at the size the window
// opens with and at the least size it allows: the window opens at the size the tool asks, its
// primary controls lie whole inside every view that holds them and are tall enough to hit,
// nothing in it is cut, no scroll area sits inside another.
#include "tests/app/views/MainWindowFixture.hpp"

#include "tests/app/views/GeometryChecks.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/effectsdock/dock/EffectsDock.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataPreview.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"
#include "main/sections/views/SectionLane.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"

#include <QDataStream>
#include <QGuiApplication>
#include <QIODevice>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tq {
namespace {

using namespace geometry;

// The main window at its default size, with the left pane's tool buttons pressed as a user does.
struct ToolWindowHost : windowtest::SharedModelsWindow {
    // Presses a tool button of the left pane.
    void press(const char* name) { pressSidebarTool(root, name); }
};

struct WindowCase {
    const char* tool;
    // The registry title of the window, or null when `window` finds it.
    const char* title;
    // Opens the tool as a user does; for a docked tool, into the dock (its Expand is pressed next).
    std::function<void(ToolWindowHost&)> open;
    bool expand;
    std::vector<QString> primary;
    // The window form is one scrolling column: its actions come into view by scrolling it.
    bool scrolls = false;
    // The size the window asks for when it is not a docked item's.
    QSize asked = {};
    std::function<QWidget*(ToolWindowHost&)> window = {};
};

const std::vector<WindowCase>& windowCases() {
    auto pressing = [](const char* name) { return [name](ToolWindowHost& h) { h.press(name); }; };
    static const std::vector<WindowCase> cases{
        {"Normalise", "Normalise audio", pressing("Normalise"), true, {"Apply normalisation"}},
        {"Repair", "Restoration & Mastering", pressing("Repair"), true, {"Bypass", "Apply", "Undo"}, true},
        {"Tempo",
         "Tempo, pitch & timing",
         pressing("Tempo"),
         true,
         {"Change tempo", "Detect hits", "Undo"},
         true},
        {"Loops",
         "Loop Builder",
         pressing("Loops"),
         true,
         {"Find matching seam", "Audition loop", "Create loop in new tab"},
         true},
        {"Markers", "Markers & Notes", pressing("Markers"), true, {}},
        {"Precision", "Precision editing", pressing("Precision"), true, {}},
        {"Analyse", "Wave analysis", pressing("Analyse"), true, {"Export CSV…"}},
        {"Spatial", "Channels & Ambisonics", pressing("Spatial"), true, {}},
        {"Metadata",
         "Metadata studio",
         pressing("Metadata"),
         true,
         {"Save template…", "Load template…", "Reset", "Clear batch", "Add WAV files…",
          "Save tagged copies…"}},
        {"Colours", "Waveform colours", pressing("Colours"), true, {"Restore slate defaults"}},
        {"Lab",
         "Audio laboratory",
         pressing("Lab"),
         true,
         {"Analyse audio", "Apply loudness adjustment"},
         true},
        {"Keys", "Keyboard shortcuts", pressing("Keys"), true, {}},
        {"Export", "Export audio", [](ToolWindowHost& h) { h.studio->exportAudio(); }, true, {"Export…"}},
        {"Compare Bench",
         "Compare Bench",
         [](ToolWindowHost& h) { h.studio->showComparisonBench(); },
         true,
         {"Capture chain", "Build comparisons"}},
        {"Built-in effects",
         "Built-in effects",
         [](ToolWindowHost& h) { ASSERT_TRUE(clickShown(h.root, QStringLiteral("Built-in…"))); },
         true,
         {"Parametric EQ", "Notch"},
         true},
        {"File properties",
         "File properties",
         [](ToolWindowHost& h) { h.studio->showFileProperties(); },
         true,
         {}},
        // The spectrum's settings, from the spectrum tab of the dock.
        {"FFT settings",
         "FFT settings",
         [](ToolWindowHost& h) {
             h.tools.setTab(QStringLiteral("Spectrum"));
             settleLayout();
             ASSERT_TRUE(clickShown(h.root->dock(), QStringLiteral("FFT options…")));
         },
         true,
         {}},
        {"Metadata change preview",
         "Metadata change preview",
         [](ToolWindowHost&) { previewRules(ToolWindows::shared().metadata()); },
         true,
         {}},
        // A section's settings, from the section lane over the waveform.
        {"Section settings",
         "Section settings",
         [](ToolWindowHost& h) {
             h.studio->enableSections();
             ASSERT_TRUE(h.studio->active().sections);
             h.studio->setSelectedSection(h.studio->active().sections->sections[0].id);
             settleLayout();
             auto* lane = h.root->findChild<SectionLane*>();
             ASSERT_TRUE(lane && lane->button(QStringLiteral("Settings…")));
             QTest::mouseClick(lane->button(QStringLiteral("Settings…")), Qt::LeftButton);
             settleLayout();
         },
         true,
         {"Update section"}},
        {"Direct comparison",
         "Direct comparison",
         [](ToolWindowHost& h) {
             h.tools.setTab(QStringLiteral("Direct"));
             // The comparison shows a rendered preview.
             ASSERT_TRUE(showRenderedComparison(h.root->dock(), *h.studio));
             settleLayout();
             ASSERT_TRUE(clickShown(h.root->dock(), QStringLiteral("Expand comparison")));
         },
         false,
         {},
         false,
         {1000, 650}},
        {"Plug-in effects",
         "Plug-in effects",
         [](ToolWindowHost& h) { ASSERT_TRUE(clickShown(h.root, QStringLiteral("Plug-ins…"))); },
         false,
         {},
         false,
         {640, 560}},
        // The floating rack, three effects in its chain.
        {"Undock",
         nullptr,
         [](ToolWindowHost& h) {
             h.studio->setRack({RackEffect(EffectKind::parametric), RackEffect(EffectKind::compressor),
                                RackEffect(EffectKind::reverb)});
             h.press("Undock");
         },
         false,
         {"Preview", "Apply to audio", "Save chain", "Batch…"},
         false,
         {},
         [](ToolWindowHost& h) { return h.studio->detachedRack().window(); }},
    };
    return cases;
}

// Moves the one scroll area that holds `control` to it, as a user scrolls the tool's column.
void scrollTo(QWidget* control) {
    for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureWidgetVisible(control, 0, 0);
            settleLayout();
            return;
        }
}

void saveReview(QWidget* window, const QString& name) {
    const QString folder = QString::fromStdString(tq::testsupport::reviewDir());
    QDir().mkpath(folder);
    window->grab().save(folder + "/" + name);
}

void checkToolWindow(const WindowCase& tool) {
    ToolWindowHost h;
    // Whatever the checks find, the window closes before the studio it shows goes.
    struct Closing {
        const WindowCase& tool;
        ToolWindowHost& h;
        ~Closing() {
            if (tool.title)
                ToolWindows::shared().forget(QString::fromUtf8(tool.title));
            else if (h.studio->rackDetached())
                h.studio->detachedRack().dock();
            DirectEffectsModel::shared().setSplit(false);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settleLayout();
        }
    } closing{tool, h};
    tool.open(h);
    if (::testing::Test::HasFatalFailure()) return;
    QSize asked = tool.asked;
    if (tool.expand) {
        const EmbeddedToolState::Item* item = EmbeddedToolState::shared().item(h.tools.tab());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->title, QString::fromUtf8(tool.title));
        asked = QSize(int(item->width), int(item->height));
        auto* panel = h.root->dock()->findChild<EmbeddedToolPanel*>();
        QWidget* expand = panel ? shownControl(panel, QStringLiteral("Expand")) : nullptr;
        ASSERT_TRUE(expand);
        expectInReach(expand);
        QTest::mouseClick(expand, Qt::LeftButton);
        settleLayout();
    }
    QWidget* window =
        tool.window ? tool.window(h) : ToolWindows::shared().window(QString::fromUtf8(tool.title));
    ASSERT_TRUE(window && window->isVisible() && window->isWindow());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    settleLayout();
    // The content fits the size the tool asks: the window did not have to grow for it.
    if (asked.isValid()) {
        EXPECT_EQ(window->size(), asked);
    }
    const QSize least = window->minimumSize();
    for (const bool atLeast : {false, true}) {
        SCOPED_TRACE(atLeast ? "least size" : "opening size");
        if (atLeast) {
            window->resize(least);
            settleLayout();
            EXPECT_EQ(window->size(), least);
        }
        for (const QString& name : tool.primary) {
            QWidget* control = shownControl(window, name);
            EXPECT_TRUE(control) << name.toStdString() << " is not shown";
            if (!control) continue;
            if (tool.scrolls) scrollTo(control);
            expectInReach(control);
        }
        expectNothingCut(window);
        expectNoNestedScrolling(window);
        const QString slug =
            QString::fromUtf8(tool.tool).toLower().replace(QRegularExpression("[^a-z]+"), "-");
        saveReview(window, QStringLiteral("tool-window-%1%2.png").arg(slug, atLeast ? "-least" : ""));
    }
}

TEST(ToolWindowGeometry, EveryToolWindowFitsAtItsOpeningAndItsLeastSize) {
    // What the program installs at its start.
    installPluginViews();
    installComparisonBenchView();
    EffectsInspector::installInRackWindow();
    for (const WindowCase& tool : windowCases()) {
        SCOPED_TRACE(tool.tool);
        checkToolWindow(tool);
    }
}

// Every window that restores a stored geometry, the settings file holding one of 1e9 points for
// each: the floating rack undocked from the left pane, the stereo image and correlation windows
// from their menu commands. Each opens at a size that fits the screen, and on it.
TEST(ToolWindowGeometry, AHugeStoredGeometryOpensEveryRestoringWindowOnTheScreen) {
    const QRect huge(1000000000, 1000000000, 1000000000, 1000000000);
    QByteArray stored;
    {
        QDataStream stream(&stored, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_4_0);
        stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << huge << huge << qint32(0) << quint8(0)
               << quint8(0) << qint32(QGuiApplication::primaryScreen()->geometry().width()) << huge;
    }
    const char* names[] = {DetachedRackController::autosaveName, "Tonquill.plot.Stereo image",
                           "Tonquill.plot.Correlation"};
    for (const char* name : names)
        applicationSettings().setValue(QString::fromLatin1(name), stored);
    ToolWindowHost h;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const auto expectOnScreen = [&](QWidget* window, const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(window);
        settleLayout();
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
    };
    h.press("Undock");
    settleLayout();
    expectOnScreen(h.studio->detachedRack().window(), "floating rack");
    h.studio->detachedRack().dock();
    for (const bool stereo : {true, false}) {
        QWidget* window = MeterPlotWindow::openWindow(h.studio->liveSpectrum().meters(), stereo);
        expectOnScreen(window, stereo ? "stereo image" : "correlation");
        ToolWindows::shared().forget(QString::fromLatin1(stereo ? MeterPlotWindow::stereoTitle
                                                                : MeterPlotWindow::correlationTitle));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char* name : names)
        applicationSettings().remove(QString::fromLatin1(name));
}

} // namespace
} // namespace tq
