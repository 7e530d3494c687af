// Every window the menu bar opens, opened through its menu item in the real main window: a tool
// that opens a window of its own shows whole in it, at the size it opens with and at the least size
// the window allows; a tool that opens in the dock shows whole in the main window at its default
// and its least size. Nothing is cut, no scroll area sits inside another, and the tool's primary
// actions lie whole where a user reaches them.
#include "tests/app/menus/MenusFixture.hpp"
#include "tests/app/views/GeometryChecks.hpp"
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/bench/views/ComparisonBenchView.hpp"
#include "main/plugins/views/PluginViews.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

#include <set>
#include <vector>

namespace tq {
namespace {

using namespace geometry;

struct MenuWindowCase {
    // The menu item's action and the title of the tool it opens.
    const char* action;
    const char* title;
    std::vector<QString> primary;
};

// The menu bar's tools and windows.
const std::vector<MenuWindowCase>& menuCases() {
    static const std::vector<MenuWindowCase> cases{
        {"about", "About Lorvane Brindlewick", {"Help · User Manual"}},
        {"audioDevices", "Audio devices & recording", {"Refresh devices", "Record"}},
        {"browseComputer", "Browse computer", {"Choose folder…", "Preview audio", "Open selected"}},
        {"workspaceSettings", "Workspace customisation", {"Save workspace…"}},
        {"shortcuts", "Keyboard shortcuts", {}},
        {"stereoImage", "Stereo image", {}},
        {"correlation", "Correlation", {}},
        {"outputHistory", "Output level history", {"Clear"}},
        {"batchExport", "Export audio", {"Output folder…", "All 9 formats"}},
        {"compareBench", "Compare Bench", {"Capture chain", "Build comparisons"}},
        {"waveAnalysis", "Wave analysis", {"Measure selection / file", "Export CSV…"}},
        {"laboratory", "Audio laboratory", {"Analyse", "Apply loudness"}},
        {"metadata", "Metadata studio", {"Add WAV files…", "Save tagged copies…"}},
    };
    return cases;
}

// A label that shortens its text (the whole text in its tooltip) shortens it only where its line
// lacks the room.
void expectNoNeedlessEliding(QWidget* scope) {
    for (QLabel* label : scope->findChildren<QLabel*>()) {
        const QString whole = label->toolTip();
        if (!label->isVisible() || whole.isEmpty() || label->text() == whole ||
            !label->text().endsWith(QChar(0x2026)))
            continue;
        EXPECT_LT(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(whole))
            << "“" << label->text().toStdString() << "” is shortened in a line of "
            << label->contentsRect().width() << " px";
    }
}

class MenuWindowGeometry : public MenusFixture {
  protected:
    // The shown top-level windows but the main window and its menus.
    std::set<QWidget*> shownWindows() {
        std::set<QWidget*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != window() && !qobject_cast<QMenu*>(widget) &&
                widget->windowType() != Qt::ToolTip)
                shown.insert(widget);
        return shown;
    }

    // Nothing cut in `scope`'s window, no nested scrolling, the primary actions in reach; a picture.
    void check(QWidget* scope, const MenuWindowCase& tool, const QString& picture) {
        for (const QString& name : tool.primary) {
            QWidget* control = shownControl(scope, name);
            EXPECT_TRUE(control) << name.toStdString() << " is not shown";
            if (control) expectInReach(control);
        }
        expectNothingCut(scope->window());
        expectNoNestedScrolling(scope->window());
        expectNoNeedlessEliding(scope->window());
        QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
        scope->window()->grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/" + picture);
    }
};

TEST_F(MenuWindowGeometry, EveryWindowOfTheMenuBarFitsAtItsOpeningAndItsLeastSize) {
    // The tool views the program installs at its start.
    installPluginViews();
    installComparisonBenchView();
    studio().setSessions({windowtest::stereoDocument("Take 1.wav", 30 * 48000),
                          windowtest::stereoDocument("Take 2.wav", 96000)});
    studio().choose(0, true);
    const QSize mainSize = window()->size();
    // The least size of the main window leaves its content (under the menu bar) the least it needs.
    EXPECT_GE(window()->minimumHeight(), window()->minimumSizeHint().height());
    EXPECT_GE(window()->minimumWidth(), window()->minimumSizeHint().width());
    for (const MenuWindowCase& tool : menuCases()) {
        SCOPED_TRACE(tool.action);
        const QString title = QString::fromUtf8(tool.title);
        window()->resize(mainSize);
        settleLayout();
        const std::set<QWidget*> before = shownWindows();
        QAction* item = action(tool.action);
        ASSERT_TRUE(item);
        // The pictures are named after the menu item.
        QString slug = item->text().section(QLatin1Char('\t'), 0, 0).toLower();
        slug = slug.replace(QRegularExpression("[^a-z]+"), "-").remove(QRegularExpression("^-+|-+$"));
        menus->validate();
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        settleLayout();
        std::vector<QWidget*> opened;
        for (QWidget* shown : shownWindows())
            if (!before.count(shown)) opened.push_back(shown);
        if (QWidget* own = ToolWindows::shared().window(title); own && own->isVisible()) {
            // A window of its own (the one new window, unless it showed already).
            EXPECT_TRUE(opened.empty() ? before.count(own) : opened == std::vector<QWidget*>{own});
            EXPECT_GE(own->width(), own->minimumSizeHint().width());
            EXPECT_GE(own->height(), own->minimumSizeHint().height());
            {
                SCOPED_TRACE("as it opens");
                check(own, tool, QStringLiteral("menu-window-%1.png").arg(slug));
            }
            own->resize(1, 1);
            settleLayout();
            EXPECT_GT(own->width(), 1);
            {
                SCOPED_TRACE("at its least size " + std::to_string(own->width()) + "×" +
                             std::to_string(own->height()));
                check(own, tool, QStringLiteral("menu-window-%1-least.png").arg(slug));
            }
            ToolWindows::shared().forget(title);
        } else {
            // In the dock of the main window.
            EXPECT_TRUE(opened.empty());
            const EmbeddedToolState::Item* docked =
                EmbeddedToolState::shared().item(WorkspaceTools::shared().tab());
            ASSERT_TRUE(docked) << "the tool opened neither a window nor in the dock";
            EXPECT_EQ(docked->title, title);
            QWidget* dock = window()->findChild<RootView*>()->dock();
            ASSERT_TRUE(dock->isVisible());
            {
                SCOPED_TRACE("in the dock at the window's default size");
                check(dock, tool, QStringLiteral("menu-window-%1.png").arg(slug));
            }
            window()->resize(window()->minimumSize());
            settleLayout();
            {
                SCOPED_TRACE("in the dock at the window's least size");
                check(dock, tool, QStringLiteral("menu-window-%1-least.png").arg(slug));
            }
            EmbeddedToolState::shared().clear();
        }
    }
}

} // namespace
} // namespace tq
