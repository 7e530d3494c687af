// The real main window from the keyboard, on the offscreen platform: every stop of the Tab chain,
// with the dock on each of its tabs, is drawn differently while it holds the focus; Space on the
// waveform plays and pauses with the focus kept; a tool opened from its menu item takes the focus
// and hands it back when it closes.
#include "tests/app/menus/MenusFixture.hpp"
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/WaveView/AudioCanvas.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/EditorArea.hpp"
#include "main/app/views/RootView.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FocusRing.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QApplication>
#include <QImage>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace tq::keyboardfocus {
namespace {

using windowtest::waitUntil;
using windowtest::Window;

void settleFocus() {
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

QString describeStop(const QWidget* widget) {
    if (!widget) return QStringLiteral("(none)");
    QString name = widget->accessibleName();
    if (name.isEmpty()) name = widget->objectName();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

void activate(QWidget& window) {
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void tab(QWidget& window) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : &window, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

TEST(KeyboardFocus, EveryTabStopIsDrawnDifferentlyWhileFocused) {
    FocusRing::install();
    Window w;
    activate(w.window);
    QStringList unchanged;
    QSet<QString> reached;
    int stops = 0;
    for (StripToolButton* page : w.root->findChild<DynamicWorkspaceDock*>()->tabButtons()) {
        w.tools.setTab(page->objectName());
        settleFocus();
        w.window.setFocus(Qt::OtherFocusReason);
        QWidget* first = nullptr;
        QWidget* previous = nullptr;
        QImage focused;
        for (int step = 0; step < 400; ++step) {
            tab(w.window);
            QWidget* focus = QApplication::focusWidget();
            if (previous && previous->isVisible() &&
                previous->size() == QSize(focused.size() / focused.devicePixelRatio())) {
                if (previous->grab().toImage() == focused)
                    unchanged << page->objectName() + QStringLiteral(": ") + describeStop(previous);
            }
            if (!focus || focus == first) break;
            if (!first) first = focus;
            ++stops;
            reached.insert(focus->accessibleName());
            previous = focus;
            focused = focus->grab().toImage();
        }
    }
    unchanged.removeDuplicates();
    EXPECT_GT(stops, 100);
    // The bars and strips are in the chain: the command bar, the dock's tabs, the wave strip and
    // its gain dial.
    for (const char* name : {"Undo", "Open", "Export", "Rack effects", "Commands", "Show or hide fade curve",
                             "Gain preview", "Apply gain", "Snap to zero crossings"})
        EXPECT_TRUE(reached.contains(QString::fromUtf8(name))) << name;
    EXPECT_TRUE(unchanged.isEmpty()) << unchanged.join(QLatin1Char('\n')).toStdString();
}

// Space on the waveform plays and pauses; the focus stays on the waveform, so the next Tab goes
// on from there.
TEST(KeyboardFocusOnJack, SpaceOnTheWaveformKeepsTheFocus) {
    FocusRing::install();
    Window w;
    w.studio->timer()->start();
    activate(w.window);
    WaveNSView* wave = w.root->findChild<WaveformSurface*>()->canvas()->canvas();
    wave->setFocus(Qt::TabFocusReason);
    tab(w.window);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, wave);
    wave->setFocus(Qt::TabFocusReason);
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return w.studio->playing() == playing; }))
            << w.studio->status().toStdString();
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), wave) << describeStop(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), wave);
    }
    tab(w.window);
    EXPECT_EQ(QApplication::focusWidget(), after) << describeStop(QApplication::focusWidget()).toStdString();
}

// Each tool of the menu bar, opened from its menu item while the waveform has the focus: the focus
// moves into the tool (its window, its sheet or its panel in the dock), and closing the tool gives
// it back to the waveform.
class KeyboardFocusMenus : public MenusFixture {};

TEST_F(KeyboardFocusMenus, AToolOpenedFromItsMenuItemTakesTheFocusAndGivesItBack) {
    FocusRing::install();
    installPluginViews();
    installComparisonBenchView();
    studio().setSessions({windowtest::stereoDocument("Take 1.wav", 10 * 48000)});
    studio().choose(0, true);
    settleFocus();
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    auto* dock = window()->findChild<DynamicWorkspaceDock*>();
    ASSERT_TRUE(wave && dock);
    for (const char* name :
         {"export", "batchExport", "quickActions", "shortcuts", "audioDevices", "compareBench",
          "repairMaster", "loopBuilder", "waveAnalysis", "laboratory", "metadata"}) {
        SCOPED_TRACE(name);
        activate(*window());
        wave->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), wave);
        QAction* item = action(name);
        ASSERT_TRUE(item);
        menus->validate();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settleFocus();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(waitUntil([&] { return (focus = QApplication::focusWidget()) && focus != wave; }, 3000))
            << describeStop(focus).toStdString();
        auto* panel = qobject_cast<EmbeddedToolPanel*>(dock->content());
        if (focus->window() == window()) {
            // In the dock: the tool's panel, or the page the command opened.
            QWidget* scope = panel ? panel->body() : dock->content();
            EXPECT_TRUE(scope->isAncestorOf(focus)) << describeStop(focus).toStdString();
            EXPECT_EQ(FocusRing::shared().ringed(), focus);
            if (panel)
                panel->back();
            else
                dock->tabButtons().front()->click();
        } else {
            focus->window()->close();
        }
        settleFocus();
        EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == wave; }, 3000))
            << describeStop(QApplication::focusWidget()).toStdString();
        EmbeddedToolState::shared().clear();
    }
}

// The same with the menu bar, whose Play / Pause item shares Space with the transport's button: the
// waveform keeps the focus, and a second Space pauses.
TEST_F(KeyboardFocusMenus, SpaceOnTheWaveformPlaysAndPausesWithTheMenuBarToo) {
    studio().setSessions({windowtest::stereoDocument("Take 1.wav", 10 * 48000)});
    studio().choose(0, true);
    settleFocus();
    WaveNSView* wave = window()->findChild<WaveformSurface*>()->canvas()->canvas();
    ASSERT_TRUE(wave);
    wave->setFocus(Qt::TabFocusReason);
    for (bool playing : {true, false}) {
        SCOPED_TRACE(playing);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        ASSERT_TRUE(waitUntil([&] { return studio().playing() == playing; }, 10000))
            << studio().status().toStdString();
        settleFocus();
        EXPECT_EQ(QApplication::focusWidget(), wave) << describeStop(QApplication::focusWidget()).toStdString();
    }
}

} // namespace
} // namespace tq::keyboardfocus
