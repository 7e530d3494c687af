// The menu bar on the real main window: every item's menu, title and keys, the operation each one
// runs on a real Studio with loaded audio, validation of Undo and Redo, Open Recent, and the keys
// that text fields and buttons share with the menus.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/rackwindows/views/DetachedRackController.hpp"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>

namespace {

struct MenuRow {
    const char* name;
    const char* menu;
    const char* title; // as shown
    const char* keys;  // portable text, "; " between several
};

// Every item the bar has now, in bar order.
const std::vector<MenuRow> menuRows = {
    {"about", "Lorvane Brindlewick", "About Lorvane Brindlewick", ""},
    {"audioDevices", "Lorvane Brindlewick", "Audio Devices & Recording…", "Ctrl+,"},
    {"quit", "Lorvane Brindlewick", "Quit Lorvane Brindlewick", "Ctrl+Q"},
    {"userManual", "Help", "User Manual", ""},
    {"open", "File", "Import Audio…", "Ctrl+O"},
    {"openSession", "File", "Open Session…", "Ctrl+Shift+O"},
    {"saveSession", "File", "Save Session…", "Ctrl+S"},
    {"export", "File", "Export Audio…", "Ctrl+E"},
    {"browseComputer", "File", "Browse Computer…", "Ctrl+Shift+B"},
    {"batchExport", "File", "Batch Process & Export…", "Ctrl+Shift+E"},
    {"undo", "Edit", "Undo", "Ctrl+Z"},
    {"redo", "Edit", "Redo", "Ctrl+Shift+Z"},
    {"cut", "Edit", "Cut", "Ctrl+X"},
    {"copyAudio", "Edit", "Copy", "Ctrl+C"},
    {"pasteAudio", "Edit", "Paste", "Ctrl+V"},
    {"deleteAudio", "Edit", "Delete Selection", "Backspace"},
    {"selectAll", "Edit", "Select All", "Ctrl+A"},
    {"clear", "Edit", "Clear Selection", "Ctrl+D"},
    {"repeatProcess", "Edit", "Repeat Last Process", "Ctrl+R"},
    {"rememberSelection", "Edit", "Remember Selection", "Ctrl+Alt+S"},
    {"recallSelection", "Edit", "Recall Selection", "Ctrl+Alt+R"},
    {"selectionIn", "Edit", "Set Selection In at Playhead", ""},
    {"selectionOut", "Edit", "Set Selection Out at Playhead", ""},
    {"cropSelection", "Edit", "Crop to Selection", "Ctrl+T"},
    {"splitAtPlayhead", "Edit", "Split at Playhead", "Ctrl+I"},
    {"copyToNewFile", "Edit", "Copy to New File", "Ctrl+Shift+N"},
    {"silenceSelection", "Edit", "Silence Selection", "Ctrl+Alt+M"},
    {"envelope", "Effects", "Apply Gain Envelope", ""},
    {"previewRack", "Effects", "Preview Effects Rack", "Ctrl+Shift+P"},
    {"applyRack", "Effects", "Apply Effects Rack", "Ctrl+Shift+R"},
    {"bypassPreview", "Effects", "Bypass Rack Preview", ""},
    {"fadeIn", "Effects", "Fade In", "Ctrl+Alt+F"},
    {"fadeOut", "Effects", "Fade Out", "Ctrl+Alt+Shift+F"},
    {"compareBench", "Tools", "Compare Bench…\tCtrl+Shift+B", ""},
    {"repairMaster", "Tools", "Restoration & Mastering…", ""},
    {"loopBuilder", "Tools", "Loop Builder…", ""},
    {"quickActions", "Tools", "Quick Actions…", "Ctrl+K"},
    {"commandPalette", "Tools", "Command Palette…", "Ctrl+Shift+K"},
    {"waveAnalysis", "Tools", "Wave Analysis…", "Ctrl+Shift+I"},
    {"laboratory", "Tools", "Audio Laboratory…", "Ctrl+Shift+A"},
    {"metadata", "Tools", "Batch Metadata…", "Ctrl+Shift+M"},
    {"floatingEffects", "Tools", "Floating Effects…", ""},
    {"snap", "Tools", "Snap Selection to Zero Crossings", "Ctrl+J"},
    {"previewCut", "Transport", "Preview Cut", "Ctrl+Alt+P"},
    {"auditionStart", "Transport", "Audition Selection Start", ""},
    {"auditionEnd", "Transport", "Audition Selection End", ""},
    {"play", "Transport", "Play / Pause", "Space"},
    {"rewind", "Transport", "Return to Start", ""},
    {"loop", "Transport", "Toggle Loop", "Ctrl+L"},
    {"loopSelection", "Transport", "Loop Selection", ""},
    {"loopFile", "Transport", "Loop Entire File", ""},
    {"stopPlayback", "Transport", "Stop", "Ctrl+."},
    {"compare", "Transport", "Compare Original / Edited", "Ctrl+B"},
    {"selectionStart", "Transport", "Go to Selection Start", "Ctrl+Left"},
    {"selectionEnd", "Transport", "Go to Selection End", "Ctrl+Right"},
    {"previousMarker", "Transport", "Previous Marker", "Ctrl+Alt+Left"},
    {"nextMarker", "Transport", "Next Marker", "Ctrl+Alt+Right"},
    {"workspaceSettings", "View", "Workspace Customisation…", ""},
    {"toggleDescriptions", "View", "Show Hover Descriptions", ""},
    {"zoomToSelection", "View", "Zoom to Selection", "Ctrl+Alt+0"},
    {"toggleSidebar", "View", "Show / Hide Left Panel", "Meta+Ctrl+S"},
    {"focusEditor", "View", "Focus Editor / Restore Panels", "Ctrl+Shift+F"},
    {"switchZoom", "View", "Switch Zoom (Shift Z in waveform)", ""},
    {"shortcuts", "View", "Keyboard Shortcuts…", "Ctrl+/"},
    {"stereoImage", "View", "Stereo Image", ""},
    {"correlation", "View", "Correlation", ""},
    {"outputHistory", "View", "Output Level History", ""},
    {"wave", "View", "Waveform", "Ctrl+1"},
    {"hybrid", "View", "Hybrid", "Ctrl+2"},
    {"spectral", "View", "Spectral", "Ctrl+3"},
    {"fit", "View", "Fit Audio", "Ctrl+0"},
    {"zoomIn", "View", "Zoom In", "Ctrl++; Ctrl+="},
    {"zoomOut", "View", "Zoom Out", "Ctrl+-"},
};

QString shown(const QAction* action) {
    return action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QString keysOf(const QAction* action) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::PortableText);
    return keys.join(QStringLiteral("; "));
}

using Menus = MenusFixture;

TEST_F(Menus, BarHoldsEveryItemInOrderWithItsKeys) {
    QStringList titles;
    for (QAction* top : menus->menuBar()->actions())
        titles << shown(top);
    EXPECT_EQ(titles, QStringList({"Lorvane Brindlewick", "Help", "File", "Edit", "Effects", "Tools",
                                   "Transport", "View"}));

    std::set<QString> listed;
    for (const MenuRow& row : menuRows) {
        SCOPED_TRACE(row.name);
        listed.insert(QString::fromLatin1(row.name));
        QAction* item = action(row.name);
        ASSERT_TRUE(item);
        EXPECT_EQ(shown(item), QString::fromUtf8(row.title));
        EXPECT_EQ(keysOf(item), QString::fromLatin1(row.keys));
        QMenu* menu = menus->menu(QString::fromLatin1(row.menu));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(menu->actions().contains(item));
    }
    // Nothing in the bar that the table does not name.
    for (const auto& [name, item] : menus->actions())
        EXPECT_TRUE(listed.count(name)) << name.toStdString();
    // "&" shows literally, and Ctrl+Shift+B belongs to one item only.
    EXPECT_EQ(action("audioDevices")->text(), QStringLiteral("Audio Devices && Recording…"));
    int browserKeys = 0;
    for (const auto& [name, item] : menus->actions())
        browserKeys += item->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    EXPECT_EQ(browserKeys, 1);
    // File lists Open Recent between the browser and nothing else of its own.
    EXPECT_TRUE(menus->menu("File")->actions().contains(menus->openRecentMenu()->menuAction()));
}

// Sends a key press to the main window the way the keyboard does (its focus widget first).
void press(QWidget* window, QKeySequence key) {
    const QKeyCombination combination = key[0];
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
    QCoreApplication::processEvents();
}

// Runs an item the way a user would: its first key when it has one, else a click in its menu.
void run(QWidget* window, QAction* item) {
    if (!item->shortcuts().isEmpty())
        press(window, item->shortcuts().front());
    else
        item->trigger();
}

TEST_F(Menus, EveryItemRunsItsOperation) {
    load({wav("one.wav", 2.0)});
    tq::Studio& s = studio();
    const double duration = s.duration();
    std::vector<QString> presented;
    auto previousDocked = tq::ToolWindows::shared().presentDocked;
    tq::ToolWindows::shared().presentDocked = [&](const QString& title, QWidget* content, int w, int h) {
        presented.push_back(title);
        return previousDocked ? previousDocked(title, content, w, h) : false;
    };
    const auto select = [&](double from, double to) { s.setSelection(tq::TimeRange{from, to}); };
    const auto frames = [&] { return s.active().clip.frames(); };
    // A meter window the item opened: shown under its title, then closed for the next item.
    const auto closeToolWindow = [&](const char* title) {
        QWidget* shownWindow = tq::ToolWindows::shared().window(QString::fromUtf8(title));
        ASSERT_TRUE(shownWindow);
        EXPECT_TRUE(shownWindow->isVisible());
        shownWindow->close();
        window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    };

    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"selectAll", [&] { s.setSelection(std::nullopt); },
         [&] {
             ASSERT_TRUE(s.selection());
             EXPECT_DOUBLE_EQ(s.selection()->upper, duration);
         }},
        {"clear", [&] { select(0.1, 0.2); }, [&] { EXPECT_FALSE(s.selection()); }},
        {"copyAudio", [&] { select(0.1, 0.2); }, [&] { EXPECT_TRUE(s.hasClipboard()); }},
        {"pasteAudio",
         [&] {
             s.setSelection(std::nullopt);
             s.setPlayhead(0.5);
         },
         [&] { EXPECT_EQ(frames(), int64_t(2.1 * 48000)); }},
        {"undo", nullptr, [&] { EXPECT_EQ(frames(), 96000); }},
        {"redo", nullptr, [&] { EXPECT_EQ(frames(), int64_t(2.1 * 48000)); }},
        {"cut", [&] { select(0.5, 0.6); }, [&] { EXPECT_EQ(frames(), 96000); }},
        {"deleteAudio", [&] { select(0.0, 0.1); }, [&] { EXPECT_EQ(frames(), 96000 - 4800); }},
        {"silenceSelection", [&] { select(0.2, 0.3); },
         [&] { EXPECT_EQ(s.active().clip.channel(0)[size_t(0.25 * 48000)], 0.f); }},
        {"repeatProcess", [&] { select(0.4, 0.5); },
         [&] { EXPECT_EQ(s.active().clip.channel(0)[size_t(0.45 * 48000)], 0.f); }},
        {"rememberSelection", [&] { select(0.3, 0.4); },
         [&] { EXPECT_TRUE(s.selectionBookmarks().count(s.active().id)); }},
        {"recallSelection", [&] { select(1.0, 1.2); },
         [&] {
             ASSERT_TRUE(s.selection());
             EXPECT_NEAR(s.selection()->lower, 0.3, 1e-9);
         }},
        {"selectionIn",
         [&] {
             select(0.3, 0.9);
             s.setPlayhead(0.5);
         },
         [&] { EXPECT_NEAR(s.selection()->lower, 0.5, 1e-3); }},
        {"selectionOut", [&] { s.setPlayhead(0.7); }, [&] { EXPECT_NEAR(s.selection()->upper, 0.7, 1e-3); }},
        {"fadeIn", [&] { select(0.0, 0.5); },
         [&] { EXPECT_EQ(s.active().history.back().label.contains("fade in", Qt::CaseInsensitive), true); }},
        {"fadeOut", [&] { select(0.5, 1.0); },
         [&] { EXPECT_TRUE(s.active().history.back().label.contains("fade out", Qt::CaseInsensitive)); }},
        {"cropSelection", [&] { select(0.0, 1.5); }, [&] { EXPECT_EQ(frames(), 72000); }},
        {"copyToNewFile", [&] { select(0.0, 0.5); }, [&] { EXPECT_EQ(s.sessions().size(), 2u); }},
        {"loop", [&] { s.setLoop(false); }, [&] { EXPECT_TRUE(s.loop()); }},
        {"compare", nullptr, [&] { EXPECT_TRUE(s.compare()); }},
        {"compareBench",
         [&] {
             s.toggleCompare();
             tq::installComparisonBenchView();
         },
         [&] {
             bool docked = false;
             for (const auto& [tab, item] : tq::EmbeddedToolState::shared().items())
                 docked = docked || item.title == QLatin1String("Compare Bench");
             EXPECT_TRUE(docked);
         }},
        {"selectionStart",
         [&] {
             select(0.2, 0.4);
             s.setPlayhead(1.0);
         },
         [&] { EXPECT_NEAR(s.playhead(), 0.2, 1e-9); }},
        {"selectionEnd", nullptr, [&] { EXPECT_NEAR(s.playhead(), 0.4, 1e-9); }},
        {"rewind", [&] { s.setPlayhead(0.3); },
         [&] { EXPECT_NEAR(s.playhead(), s.playbackRange().lower, 1e-9); }},
        {"stopPlayback", [&] { s.setPlayhead(0.35); },
         [&] { EXPECT_NEAR(s.playhead(), s.playbackRange().lower, 1e-9); }},
        {"nextMarker",
         [&] {
             s.setSelection(std::nullopt);
             s.setPlayhead(0);
             s.addMarker();
             s.setPlayhead(0.25);
             s.addMarker();
             s.setPlayhead(0.1);
         },
         [&] { EXPECT_NEAR(s.playhead(), 0.25, 1e-9); }},
        {"previousMarker", nullptr, [&] { EXPECT_NEAR(s.playhead(), 0.0, 1e-9); }},
        {"zoomToSelection", [&] { select(0.25, 0.5); },
         [&] { EXPECT_LT(s.viewport().upper - s.viewport().lower, 0.99); }},
        {"fit", nullptr,
         [&] {
             EXPECT_EQ(s.viewport().lower, 0);
             EXPECT_EQ(s.viewport().upper, 1);
         }},
        {"zoomIn", nullptr, [&] { EXPECT_LT(s.viewport().upper - s.viewport().lower, 1); }},
        {"zoomOut", nullptr, [&] { EXPECT_EQ(s.viewport().upper - s.viewport().lower, 1); }},
        {"switchZoom", [&] { select(0.25, 0.5); },
         [&] { EXPECT_LT(s.viewport().upper - s.viewport().lower, 1); }},
        {"toggleSidebar", nullptr, [&, was = s.sidebarVisible()] { EXPECT_NE(s.sidebarVisible(), was); }},
        {"focusEditor", nullptr, [&, was = s.focusEditor()] { EXPECT_NE(s.focusEditor(), was); }},
        {"spectral", nullptr, [&] { EXPECT_EQ(s.mode(), "Spectral"); }},
        {"hybrid", nullptr, [&] { EXPECT_EQ(s.mode(), "Hybrid"); }},
        {"wave", nullptr, [&] { EXPECT_EQ(s.mode(), "Waveform"); }},
        {"toggleDescriptions", nullptr,
         [&, was = tq::HoverDefinitions::shared().enabled()] {
             EXPECT_NE(tq::HoverDefinitions::shared().enabled(), was);
             tq::HoverDefinitions::shared().setEnabled(was);
         }},
        {"workspaceSettings", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Workspace customisation"}); }},
        {"shortcuts", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Keyboard shortcuts"}); }},
        {"stereoImage", nullptr, [&] { closeToolWindow("Stereo image"); }},
        {"correlation", nullptr, [&] { closeToolWindow("Correlation"); }},
        {"outputHistory", nullptr, [&] { closeToolWindow("Output level history"); }},
        {"audioDevices", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Audio devices & recording"}); }},
        {"browseComputer", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Browse computer"}); }},
        {"loopBuilder", [&] { tq::EmbeddedToolState::shared().clear(); },
         [&] {
             bool shown = false;
             for (const auto& [tab, item] : tq::EmbeddedToolState::shared().items())
                 shown = shown || item.title == "Loop Builder";
             EXPECT_TRUE(shown);
         }},
        {"waveAnalysis", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Wave analysis"}); }},
        {"repairMaster", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Restoration & Mastering"}); }},
        {"laboratory", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Audio laboratory"}); }},
        {"metadata", [&] { presented.clear(); },
         [&] { EXPECT_EQ(presented, std::vector<QString>{"Metadata studio"}); }},
        {"floatingEffects", [&] { s.setInspectorTab(QStringLiteral("Fades")); },
         [&] {
             EXPECT_EQ(s.inspectorTab(), "Effects");
             EXPECT_TRUE(s.rackDetached());
             s.detachedRack().dock();
             window()->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
         }},
        {"quickActions", [&] { tq::WorkspaceTools::shared().setTab(QStringLiteral("Library")); },
         [&] { EXPECT_EQ(tq::WorkspaceTools::shared().tab(), "Commands"); }},
        {"commandPalette", [&] { s.setQuickActionsVisible(false); },
         [&] {
             EXPECT_TRUE(s.quickActionsVisible());
             s.setQuickActionsVisible(false);
             QCoreApplication::processEvents();
         }},
        {"open", [&] { dialogs.panels.clear(); }, [&] { EXPECT_EQ(dialogs.panels.size(), 1u); }},
        {"openSession", [&] { dialogs.panels.clear(); }, [&] { EXPECT_EQ(dialogs.panels.size(), 1u); }},
        {"saveSession", [&] { dialogs.panels.clear(); }, [&] { EXPECT_EQ(dialogs.panels.size(), 1u); }},
        {"userManual",
         [&] {
             dialogs.alerts.clear();
             menus->dataFolder = QString::fromStdString(scratch.path());
         },
         [&] {
             ASSERT_EQ(dialogs.alerts.size(), 1u);
             EXPECT_EQ(dialogs.alerts[0].message, "User manual is unavailable");
         }},
        {"about", nullptr,
         [&] {
             QWidget* about = tq::ToolWindows::shared().window(QStringLiteral("About Lorvane Brindlewick"));
             ASSERT_TRUE(about);
             EXPECT_TRUE(about->isVisible());
             EXPECT_EQ(about->windowTitle(), "Lorvane Brindlewick · About Lorvane Brindlewick");
             about->close();
             window()->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
         }},
        {"quit", [&] { dialogs.alertAnswers = {0}; },
         [&] {
             EXPECT_EQ(terminated, 0);
             EXPECT_EQ(dialogs.alerts.back().message, "Close Lorvane Brindlewick?");
         }},
    };
    std::set<QString> covered;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QAction* item = action(c.name);
        if (!item) continue; // an operation this build does not have yet
        covered.insert(QString::fromLatin1(c.name));
        if (c.before) c.before();
        ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));
        QCoreApplication::processEvents();
        ASSERT_TRUE(item->isEnabled());
        run(window(), item);
        ASSERT_TRUE(waitUntil([&] { return !s.busy(); }));
        c.check();
        if (::testing::Test::HasFatalFailure()) break;
    }
    // Items whose operation needs an output device, a rack or a section arrangement are left to
    // their own suites' tests; every other item ran here.
    const std::set<QString> elsewhere = {"play",          "loopSelection",  "loopFile",    "previewCut",
                                         "auditionStart", "auditionEnd",    "previewRack", "applyRack",
                                         "bypassPreview", "envelope",       "snap",        "export",
                                         "batchExport",   "splitAtPlayhead"};
    for (const auto& [name, item] : menus->actions())
        EXPECT_TRUE(covered.count(name) || elsewhere.count(name)) << name.toStdString();
    tq::ToolWindows::shared().presentDocked = previousDocked;
}

// Compare Bench is disabled without a document and while the studio is busy; its keys stay with
// the computer browser.
TEST_F(Menus, CompareBenchFollowsTheDocumentAndBusy) {
    tq::Studio& s = studio();
    menus->validate();
    EXPECT_FALSE(action("compareBench")->isEnabled());
    load({wav("bench.wav")});
    EXPECT_TRUE(action("compareBench")->isEnabled());
    s.setBusy(true);
    EXPECT_FALSE(action("compareBench")->isEnabled());
    s.setBusy(false);
    EXPECT_TRUE(action("compareBench")->isEnabled());
    EXPECT_TRUE(action("compareBench")->shortcuts().isEmpty());
    EXPECT_EQ(action("browseComputer")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+B")));
}

TEST_F(Menus, UndoAndRedoNameTheirStepAndFollowTheFocusedHistory) {
    tq::Studio& s = studio();
    menus->validate();
    // No document and no tool window: plain titles, enabled as the studio can.
    EXPECT_EQ(action("undo")->text(), "Undo");
    EXPECT_EQ(action("undo")->isEnabled(), s.canUndo());
    EXPECT_EQ(action("redo")->text(), "Redo");

    load({wav("steps.wav")});
    s.setSelection(tq::TimeRange{0.1, 0.2});
    s.commit(QStringLiteral("Cut & paste"), s.active().clip.trim(tq::TimeRange{0, 0.5}));
    EXPECT_EQ(action("undo")->text(), "Undo Cut && paste");
    EXPECT_TRUE(action("undo")->isEnabled());
    EXPECT_FALSE(action("redo")->isEnabled());
    press(window(), QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(s.active().history.size(), 0u);
    EXPECT_EQ(action("redo")->text(), "Redo Cut && paste");
    EXPECT_EQ(action("undo")->text(), "Undo");

    // While busy, document undo and redo, the compare bench and the palette are off and nothing
    // else is.
    s.setBusy(true);
    EXPECT_FALSE(action("redo")->isEnabled());
    EXPECT_FALSE(action("compareBench")->isEnabled());
    EXPECT_FALSE(action("commandPalette")->isEnabled());
    for (const auto& [name, item] : menus->actions()) {
        if (name == "undo" || name == "redo" || name == "compareBench" || name == "commandPalette") continue;
        EXPECT_TRUE(item->isEnabled()) << name.toStdString();
    }
    s.setBusy(false);
    EXPECT_TRUE(action("redo")->isEnabled());

    // A tool window with its own settings history takes Undo over while it is key.
    tq::LocalSettingsHistory history;
    auto* tool = new QWidget;
    tool->setLayout(new QVBoxLayout);
    tq::ToolWindows::shared().setSettingsHistory(QStringLiteral("Menu probe"), &history);
    QWidget* probe = tq::ToolWindows::shared().show(QStringLiteral("Menu probe"), tool, 300, 200);
    ASSERT_TRUE(probe);
    // Asked again until it holds: on a loaded machine a late activation of the main window can
    // come after the first request.
    for (int tries = 0; tries < 60 && !probe->isActiveWindow(); ++tries) {
        probe->activateWindow();
        QTest::qWaitForWindowActive(probe, 250);
    }
    ASSERT_TRUE(probe->isActiveWindow());
    QCoreApplication::processEvents();
    // Empty history: Undo names the document's step but is off.
    s.commit(QStringLiteral("Trim"), s.active().clip.trim(tq::TimeRange{0, 0.4}));
    EXPECT_EQ(action("undo")->text(), "Undo Trim");
    EXPECT_FALSE(action("undo")->isEnabled());
    history.adopt(std::make_shared<tq::ParameterGroup>(QStringLiteral("Gain")));
    history.adopt(std::make_shared<tq::ParameterGroup>(QStringLiteral("Tone & EQ")));
    EXPECT_EQ(action("undo")->text(), "Undo Tone && EQ");
    EXPECT_TRUE(action("undo")->isEnabled());
    history.allowed = [] { return false; };
    menus->validate();
    EXPECT_FALSE(action("undo")->isEnabled());
    history.allowed = [] { return true; };
    menus->validate();
    // Ctrl+Z in the tool window undoes the tool's step, not the document's.
    QTest::keyClick(probe, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(history.past().size(), 1u);
    EXPECT_EQ(s.active().history.size(), 1u);
    tq::ToolWindows::shared().setSettingsHistory(QStringLiteral("Menu probe"), nullptr);
    probe->close();
}

TEST_F(Menus, OpenRecentListsBothKindsAndClears) {
    tq::RecentItems& recents = studio().recents();
    recents.clear();
    QMenu* recent = menus->openRecentMenu();
    const auto texts = [&] {
        emit recent->aboutToShow();
        QStringList list;
        for (QAction* item : recent->actions())
            list << (item->isSeparator() ? QStringLiteral("—") : shown(item));
        return list;
    };
    EXPECT_EQ(texts(), QStringList({"Audio files", "None yet", "—", "Projects", "None yet", "—",
                                    "Clear Recent History"}));
    EXPECT_FALSE(recent->actions()[0]->isEnabled());
    EXPECT_FALSE(recent->actions()[1]->isEnabled());
    EXPECT_TRUE(recent->actions().back()->isEnabled());

    // Two files of one name in different folders: two items of one title, told apart by hover.
    std::filesystem::create_directories(scratch.file("a"));
    std::filesystem::create_directories(scratch.file("b"));
    const std::string first = wav("a/take & mix.wav"), second = wav("b/take & mix.wav");
    recents.setItems({{QString::fromStdString(first), false}, {QString::fromStdString(second), false}});
    tq::HoverDefinitions::shared().setEnabled(true);
    EXPECT_EQ(texts(), QStringList({"Audio files", "take & mix.wav", "take & mix.wav", "—", "Projects",
                                    "None yet", "—", "Clear Recent History"}));
    EXPECT_TRUE(recent->toolTipsVisible());
    EXPECT_EQ(recent->actions()[1]->toolTip(), QString::fromStdString(first));
    EXPECT_EQ(recent->actions()[2]->toolTip(), QString::fromStdString(second));
    tq::HoverDefinitions::shared().setEnabled(false);
    texts();
    EXPECT_FALSE(recent->toolTipsVisible());
    tq::HoverDefinitions::shared().setEnabled(true);

    // Choosing the second opens that file.
    texts();
    recent->actions()[2]->trigger();
    ASSERT_TRUE(waitUntil([&] { return !studio().busy() && studio().sessions().size() == 1; }));
    EXPECT_EQ(studio().active().name, "take & mix.wav");

    menus->clearRecentItems();
    EXPECT_TRUE(recents.items().empty());
    EXPECT_EQ(texts().size(), 7);
}

TEST_F(Menus, KeysSharedWithFieldsAndButtons) {
    load({wav("keys.wav")});
    tq::Studio& s = studio();
    s.setSelection(tq::TimeRange{0.1, 0.3});
    const int64_t frames = s.active().clip.frames();

    // A focused text field keeps Backspace, Space and Ctrl+Z: no audio is deleted, nothing plays.
    auto* name = new QLineEdit(QStringLiteral("Verse"), window());
    name->setAccessibleName(QStringLiteral("Marker name"));
    name->setGeometry(20, 20, 200, 24);
    name->show();
    name->setFocus();
    name->end(false);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == name; }));
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Space);
    EXPECT_EQ(name->text(), "Vers ");
    EXPECT_EQ(s.active().clip.frames(), frames);
    EXPECT_FALSE(s.playing());
    EXPECT_FALSE(s.busy());
    delete name;

    // A button that binds a menu's key: the menu's command runs, once.
    auto* button = new QPushButton(QStringLiteral("Compare"), window());
    button->setShortcut(QKeySequence(QStringLiteral("Ctrl+B")));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    button->show();
    window()->setFocus();
    for (int round = 0; round < 3; ++round) {
        const bool before = s.compare();
        QTest::keyClick(window(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_NE(s.compare(), before) << round;
    }
    EXPECT_EQ(clicks, 0);
    delete button;
    if (s.compare()) s.toggleCompare();

    // Backspace outside a field deletes the selection.
    window()->setFocus();
    QTest::keyClick(window(), Qt::Key_Backspace);
    EXPECT_EQ(s.active().clip.frames(), frames - int64_t(0.2 * 48000));
}

TEST_F(Menus, StopDuringAPendingStartLeavesBusyClear) {
    load({wav("live.wav")});
    tq::Studio& s = studio();
    for (const char* stop : {"stopPlayback", "rewind"}) {
        SCOPED_TRACE(stop);
        s.setPlayhead(0.5);
        action("play")->trigger();
        action(stop)->trigger();
        EXPECT_FALSE(s.busy());
        EXPECT_FALSE(s.playing());
        QTest::qWait(300); // a start that was under way gives up without touching the studio
        EXPECT_FALSE(s.busy());
        EXPECT_FALSE(s.playing());
        EXPECT_EQ(s.playhead(), s.playbackRange().lower);
    }
    // And the quit that follows is not refused as "still running".
    dialogs.alerts.clear();
    action("quit")->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs.alerts.empty());
}

} // namespace

// The export tool opens from both menu keys, the palette's two commands, the custom key and the
// command bar's Export button, which follows the file and the rack preview.
TEST_F(Menus, ExportToolOpensFromEveryPlace) {
    load({wav("one.wav", 1.0)});
    tq::Studio& s = studio();
    tq::EmbeddedToolState& state = tq::EmbeddedToolState::shared();
    const auto opened = [&](bool batch) {
        bool shown = false;
        for (const auto& [tab, item] : state.items())
            shown = shown || item.title == QStringLiteral("Export audio");
        const bool result = shown && s.exportModel().batch() == batch;
        state.clear();
        return result;
    };
    state.clear();
    press(window(), QKeySequence(QStringLiteral("Ctrl+E")));
    EXPECT_TRUE(opened(false));
    press(window(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
    EXPECT_TRUE(opened(true));

    for (const auto& [id, batch] :
         std::vector<std::pair<QString, bool>>{{"export", false}, {"batch-export", true}}) {
        for (const tq::QuickAction& command : s.quickActionCatalog())
            if (command.id == id) {
                ASSERT_TRUE(command.run) << id.toStdString();
                command.run();
            }
        EXPECT_TRUE(opened(batch)) << id.toStdString();
    }

    tq::WorkspaceTools& tools = tq::WorkspaceTools::shared();
    const auto keys = tools.bindings();
    tools.setBindings({{QStringLiteral("Export"), QStringLiteral("e")}});
    QKeyEvent key(QEvent::KeyPress, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_TRUE(tools.handle(&key, s));
    EXPECT_TRUE(opened(false));
    tools.setBindings(keys);

    QAbstractButton* exporting = nullptr;
    for (QAbstractButton* button : window()->findChildren<QAbstractButton*>())
        if (button->toolTip() == QStringLiteral("Export")) exporting = button;
    ASSERT_TRUE(exporting);
    EXPECT_TRUE(exporting->isEnabled());
    exporting->click();
    EXPECT_TRUE(opened(false));
    s.setPreviewEnabled(true);
    EXPECT_FALSE(exporting->isEnabled());
    s.setPreviewEnabled(false);
    EXPECT_TRUE(exporting->isEnabled());
}
