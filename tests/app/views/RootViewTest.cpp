// The real main window content on the offscreen platform: band geometry, the workspace mirror,
// drops, keys in text fields, the selection fields, the dock and the pictures for review.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/AppDelegate.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/EditorArea.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/app/views/RootView.hpp"
#include "main/app/views/TransportBar.hpp"
#include "main/devices/views/AudioDevicesView.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"

#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tq {
namespace {

using windowtest::stereoDocument;
using windowtest::Window;

TEST(RootView, BandsAndPanesSitAtTheirPaddingsSpacingsAndWidths) {
    Window w;
    const WorkspaceLayout& layout = w.preferences.value();
    const QRect bar = w.in(w.root->commandBar());
    EXPECT_EQ(bar.topLeft(), QPoint(7, 7));
    EXPECT_EQ(bar.width(), 1420 - 14);
    const QRect library = w.in(w.root->libraryPane());
    EXPECT_EQ(library.left(), 7);
    EXPECT_EQ(library.top(), bar.bottom() + 1 + 6);
    EXPECT_EQ(library.width(), int(layout.leftWidth));
    EXPECT_EQ(w.in(w.root->leftHandle()).width(), 6);
    EXPECT_EQ(w.in(w.root->centre()).left(), w.in(w.root->leftHandle()).right() + 1 + 7);
    EXPECT_EQ(w.root->rightPane()->width(), int(layout.rackWidth) + 7 + 5);
    EXPECT_EQ(w.in(w.root->rightPane()).right(), 1420 - 7 - 1);
    EXPECT_EQ(w.root->dock()->height(), int(w.root->dockHeight()));
    const QRect bottom = w.in(w.root->bottomBar());
    EXPECT_EQ(bottom.height(), 48);
    EXPECT_EQ(bottom.bottom(), 910 - 7 - 1);
    EXPECT_EQ(w.root->transport()->height(), 48);
    w.save("main-window-document.png");

    // Colours at known places: the workspace background and the play button in the accent.
    const QImage picture = w.root->grab().toImage();
    EXPECT_EQ(picture.pixelColor(3, 3).rgb(), workspaceColor().rgb());
    const QRect play = w.in(w.root->transport()->playButton());
    EXPECT_EQ(picture.pixelColor(play.left() + 3, play.center().y()).rgb(), accent().rgb());
}

TEST(RootView, EmptyWorkspaceShowsWithoutADocumentAndTheRackPaneHides) {
    Window w(false);
    EXPECT_FALSE(w.root->rightPane()->isVisible());
    EXPECT_FALSE(w.root->editorArea()->isVisible());
    EXPECT_FALSE(w.root->transport()->isEnabled());
    w.save("main-window-empty.png");
}

TEST(RootView, OnlyTheMainWindowsResizeRefitsTheSidePanes) {
    Window w;
    w.preferences.update([](WorkspaceLayout& l) {
        l.leftWidth = 340;
        l.rackWidth = 470;
    });
    QWidget tool;
    tool.setWindowTitle("Lorvane Brindlewick · Wave analysis");
    tool.installEventFilter(w.root);
    tool.resize(300, 300);
    tool.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.preferences.value().leftWidth, 340);
    w.window.resize(1100, 900);
    QCoreApplication::processEvents();
    EXPECT_LT(w.preferences.value().leftWidth + w.preferences.value().rackWidth, 1100 - 455 + 1);
}

TEST(RootView, ATabChosenBeforeTheRootViewIsKeptAndTheSpectrumTabHidesTheCompactSpectrum) {
    auto studio = std::make_unique<Studio>();
    studio->timer()->stop();
    studio->setSessions({stereoDocument("Take.wav", 48000)});
    studio->choose(0, true);
    WorkspaceTools tools(nullptr);
    WorkspacePreferences preferences(nullptr, &tools);
    preferences.update([](WorkspaceLayout& l) { l.toolTab = "Edit"; });
    tools.setTab("Spectrum");
    RootView root(*studio, &preferences, &tools);
    root.resize(1420, 910);
    root.show();
    EXPECT_EQ(tools.tab(), "Spectrum");
    EXPECT_EQ(preferences.value().toolTab, "Spectrum");
    EXPECT_FALSE(root.liveSpectrumPane()->isVisible());
    preferences.update([](WorkspaceLayout& l) { l.libraries = false; });
    EXPECT_TRUE(root.liveSpectrumPane()->isVisible());
    EXPECT_FALSE(root.dock()->isVisible());
    // The mirror writes live changes back into the layout.
    studio->setMode("Hybrid");
    EXPECT_EQ(preferences.value().waveMode, "Hybrid");
}

TEST(RootView, ABusyStudioRefusesDropsAndDisablesTheWindow) {
    Window w;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/a.wav")});
    w.studio->setBusy(true);
    EXPECT_FALSE(w.root->isEnabled());
    QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.root, &enter);
    EXPECT_FALSE(enter.isAccepted());
    w.studio->setBusy(false);
    QMimeData remote;
    remote.setUrls({QUrl("https://example.org/a.wav")});
    QDragEnterEvent remoteEnter(QPoint(600, 400), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.root, &remoteEnter);
    EXPECT_FALSE(remoteEnter.isAccepted());
}

// A take holds busy; the recording tool in the dock keeps its Stop reachable while the rest of
// the window is disabled, and everything comes back when busy ends.
TEST(RootView, BusyLeavesTheRecordingToolInTheDockEnabled) {
    Window w;
    w.studio->showAudioDevices();
    ASSERT_TRUE(windowtest::waitUntil([&] { return w.root->findChild<AudioDevicesView*>() != nullptr; }));
    auto* devices = w.root->findChild<AudioDevicesView*>();
    auto* editor = w.root->findChild<EditorArea*>();
    auto* transport = w.root->findChild<TransportBar*>();
    // The docked tool's strip of columns; Stop sits in its transport column.
    auto* strip = devices->findChild<QScrollArea*>();
    ASSERT_TRUE(strip);
    w.studio->setBusy(true);
    EXPECT_TRUE(devices->isEnabled());
    EXPECT_TRUE(strip->isEnabled());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_FALSE(transport->isEnabled());
    EXPECT_FALSE(w.root->findChild<LibraryPane*>()->isEnabled());
    w.studio->setBusy(false);
    EXPECT_TRUE(devices->isEnabled());
    EXPECT_TRUE(editor->isEnabled());
    EXPECT_TRUE(transport->isEnabled());
    EXPECT_TRUE(w.root->findChild<LibraryPane*>()->isEnabled());
}

// Opening a tool in the dock never squeezes the editor: the bands stay apart, the waveform keeps
// its lanes, and leaving the tool gives the editor its height back.
TEST(RootView, DockToolsLeaveTheEditorItsHeight) {
    Window w;
    auto* editor = w.root->findChild<EditorArea*>();
    auto* canvas = editor->findChild<WaveformSurface*>();
    auto* transport = w.root->findChild<TransportBar*>();
    const auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(20);
    };
    settle();
    const int before = canvas->height();
    const auto apart = [&](const char* when) {
        SCOPED_TRACE(when);
        const QRect editorBox = w.in(editor), dockBox = w.in(w.root->findChild<DynamicWorkspaceDock*>());
        // The waveform surface is at least 80 high; the editor ends above the dock, which ends above
        // the transport.
        EXPECT_GE(canvas->height(), 80);
        EXPECT_LE(editorBox.bottom(), dockBox.top());
        EXPECT_LE(dockBox.bottom(), w.in(transport).top());
        EXPECT_LE(w.in(transport).bottom(), w.root->height());
    };
    apart("at the start");
    for (const auto& show : std::vector<std::function<void()>>{[&] { w.studio->showComputerBrowser(); },
                                                               [&] { w.studio->showAudioDevices(); }}) {
        show();
        settle();
        apart("with the tool");
        EmbeddedToolState::shared().remove(w.tools.tab());
        settle();
        apart("after leaving it");
        EXPECT_EQ(canvas->height(), before);
    }
}

TEST(RootView, SelectionFieldsApplyParsedValuesAndIgnoreTheRest) {
    Window w;
    SelectionCard* card = w.root->editorArea()->selectionCard();
    struct Case {
        const char* field;
        QString text;
        std::optional<TimeRange> expected;
    };
    const QLocale locale;
    const Case cases[] = {
        {"End", locale.toString(2.5, 'f', 6), TimeRange{0, 2.5}},
        {"Start", locale.toString(3.0, 'f', 6), TimeRange{2.5 - 1 / 48000.0, 2.5}},
        {"Start", "-1", TimeRange{0, 2.5}},
        {"Duration", "0", TimeRange{0, 1 / 48000.0}},
        {"Duration", "not a number", TimeRange{0, 1 / 48000.0}},
        {"Duration", "99", TimeRange{0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text.toStdString());
        QLineEdit* edit = card->field(c.field);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, c.text);
        QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_TRUE(w.studio->selection().has_value());
        EXPECT_NEAR(w.studio->selection()->lower, c.expected->lower, 1e-9);
        EXPECT_NEAR(w.studio->selection()->upper, c.expected->upper, 1e-9);
    }
}

TEST(RootView, SpaceInATextFieldTypesASpaceAndNeverPlays) {
    Window w;
    QLineEdit* edit = w.root->editorArea()->selectionCard()->field("Start");
    edit->setFocus();
    // Typed, not set: text set from outside commits at once, typing waits for Return.
    edit->selectAll();
    QTest::keyClicks(edit, "1");
    QTest::keyClick(edit, Qt::Key_Space);
    EXPECT_EQ(edit->text(), "1 ");
    EXPECT_FALSE(w.studio->playing());
}

TEST(RootView, LibraryListsDocumentsAndHistoryAndTabsChooseDocuments) {
    Window w;
    auto* library = static_cast<LibraryPane*>(w.root->libraryPane());
    EXPECT_EQ(LibraryPane::durationText(75.5), "01:15.500");
    EXPECT_EQ(library->fileList()->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly).size(), 2);
    const auto heights = library->panelHeights();
    EXPECT_NEAR(heights[0] + heights[1] + heights[2] + 20, std::max(290, library->height()), 1);

    FileTabs* tabs = w.root->editorArea()->fileTabs();
    ASSERT_EQ(tabs->tabs().size(), 2u);
    EXPECT_EQ(tabs->height(), FileTabs::stripHeight);
    auto* second = tabs->tabs()[1]->findChild<QPushButton*>();
    QTest::mouseClick(second, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.studio->current(), 1);
}

TEST(RootView, SidebarToolsAndTheFormatButtonOpenTheAnalysisTools) {
    Window w;
    ToolWindows& windows = ToolWindows::shared();
    const auto previous = windows.presentDocked;
    std::vector<QString> presented;
    windows.presentDocked = [&](const QString& title, QWidget* content, int, int) {
        presented.push_back(title);
        delete content;
        return true;
    };
    auto* sidebar = w.root->findChild<SidebarTools*>();
    ASSERT_TRUE(sidebar);
    QTest::mouseClick(sidebar->button(QStringLiteral("Analyse")), Qt::LeftButton);
    QTest::mouseClick(sidebar->button(QStringLiteral("Spatial")), Qt::LeftButton);
    QTest::mouseClick(w.root->editorArea()->formatButton(), Qt::LeftButton);
    // The files panel's folder button opens the computer browser, as File ▸ Browse Computer… does.
    QToolButton* browse = nullptr;
    for (auto* button : w.root->libraryPane()->findChildren<QToolButton*>())
        if (button->accessibleName() == QStringLiteral("Browse computer")) browse = button;
    ASSERT_TRUE(browse);
    EXPECT_TRUE(browse->isEnabled());
    QTest::mouseClick(browse, Qt::LeftButton);
    EXPECT_EQ(presented, (std::vector<QString>{"Wave analysis", "Channels & Ambisonics", "File properties",
                                               "Browse computer"}));
    windows.presentDocked = previous;
}

TEST(RootView, RulerMarksAndPlayHeadTicksRepaintOnlyTheRulerAndReadout) {
    Window w;
    PlaybackRuler* ruler = w.root->editorArea()->ruler();
    const auto marks = ruler->timeMarks();
    ASSERT_EQ(marks.size(), 7u);
    EXPECT_EQ(marks.front().label, "00:00.00");
    EXPECT_EQ(marks[3].label, "00:05.00");
    EXPECT_EQ(marks.back().label, "00:10.00");
    EXPECT_DOUBLE_EQ(ruler->timeAt(ruler->width()), 10.0);
    EXPECT_DOUBLE_EQ(ruler->timeAt(ruler->width() * 2), 10.0);

    // A tick publishes only the play head: the readout follows, the file list is not rebuilt.
    QWidget* firstRow =
        static_cast<LibraryPane*>(w.root->libraryPane())->fileList()->findChild<QPushButton*>();
    w.studio->setPlayhead(75.5);
    EXPECT_EQ(w.root->transport()->readout()->timeText(), "01:15.500");
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<LibraryPane*>(w.root->libraryPane())->fileList()->findChild<QPushButton*>(),
              firstRow);
}

} // namespace
} // namespace tq
