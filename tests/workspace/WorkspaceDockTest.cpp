// The workspace dock: tab labels and tints, the content of the selected tab, the move commands,
// tab drags (our own, and plain text from elsewhere), embedded tools with Back and Expand.
#include "main/app/ToolWindows.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/TabDrag.hpp"

#include "BarFixture.hpp"
#include "Pictures.hpp"

#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

using namespace tq;

namespace {

class Dock : public BarFixture {
  protected:
    static std::vector<QString> shown(const DynamicWorkspaceDock& dock) {
        std::vector<QString> names;
        for (StripToolButton* b : dock.tabButtons())
            names.push_back(b->objectName());
        return names;
    }
    static std::vector<std::string> stored() {
        // What a second reader of the settings sees.
        QSettings settings(applicationSettings().fileName(), applicationSettings().format());
        const auto read = WorkspaceLayout::decode(
            settings.value(WorkspacePreferences::workspaceKey).toByteArray().toStdString());
        return read && read->tabOrder ? *read->tabOrder : std::vector<std::string>{};
    }
    // Enters `target` with a drag carrying `data`; returns whether the tab accepted it.
    static bool enter(QWidget* target, QMimeData& data) {
        QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &event);
        return event.isAccepted();
    }
};

TEST_F(Dock, TabsShowTheirTitlesTintsAndSelection) {
    tools().setTab("Metadata");
    DynamicWorkspaceDock dock(*studio);
    EXPECT_EQ(shown(dock).size(), 11u);
    EXPECT_EQ(dock.tabButton("Effects")->glyph().title, "Rack effects");
    EXPECT_EQ(dock.tabButton("Direct")->color(), WorkbenchPalette::edit());
    EXPECT_EQ(dock.tabButton("Metadata")->color(), WorkbenchPalette::files());
    EXPECT_EQ(dock.tabButton("Loudness")->color(), WorkbenchPalette::analysis());
    EXPECT_TRUE(dock.tabButton("Metadata")->selected());
    QTest::mouseClick(dock.tabButton("Spectrum"), Qt::LeftButton);
    EXPECT_EQ(tools().tab(), "Spectrum");
    EXPECT_TRUE(dock.tabButton("Spectrum")->selected());
    EXPECT_FALSE(dock.tabButton("Metadata")->selected());
    // An unknown stored tab selects no button and shows the effects library's place.
    tools().setTab("Nonsense");
    for (StripToolButton* b : dock.tabButtons())
        EXPECT_FALSE(b->selected());
    EXPECT_EQ(DynamicWorkspaceDock::symbol("Nonsense"), "square.grid.2x2");
    dock.resize(900, 200);
    tools().setTab("Direct");
    pictures::grab(dock, workspaceColor(), "workspace-dock");
}

TEST_F(Dock, MoveCommandsCountHiddenTabs) {
    DynamicWorkspaceDock dock(*studio);
    const std::vector<std::string> initial = layout().orderedTabs();
    dock.moveLeft(QString::fromStdString(initial.front()));
    dock.moveRight(QString::fromStdString(initial.back()));
    EXPECT_EQ(layout().orderedTabs(), initial);
    EXPECT_FALSE(layout().tabOrder) << "nothing stored";

    preferences().update([](WorkspaceLayout& l) { l.hiddenTabs = std::vector<std::string>{"Metadata"}; });
    const std::vector<QString> before = shown(dock);
    dock.moveLeft("Loudness");
    std::vector<std::string> expected = initial;
    std::iter_swap(std::find(expected.begin(), expected.end(), "Loudness"),
                   std::find(expected.begin(), expected.end(), "Metadata"));
    EXPECT_EQ(layout().orderedTabs(), expected);
    EXPECT_EQ(shown(dock), before) << "the strip looks unchanged";
}

TEST_F(Dock, DraggingATabOverAnotherMovesItAtOnceAndStoresIt) {
    DynamicWorkspaceDock dock(*studio);
    QPointer<StripToolButton> direct = dock.tabButton("Direct");
    dock.dragState().tool = "Direct";
    std::unique_ptr<QMimeData> item(TabDrag::item(TabDrag::toolText("Direct")));
    EXPECT_TRUE(enter(dock.tabButton("Spectrum"), *item));
    EXPECT_EQ(shown(dock)[0], "Effects");
    EXPECT_EQ(shown(dock)[1], "Spectrum");
    EXPECT_EQ(shown(dock)[2], "Direct");
    ASSERT_EQ(stored().size(), 11u);
    EXPECT_EQ(stored()[2], "Direct");
    EXPECT_EQ(dock.tabButton("Direct"), direct.data()) << "the dragged button is moved, not rebuilt";

    // Plain text from another program, or our item naming another tab, changes nothing.
    const auto order = layout().orderedTabs();
    QMimeData foreign;
    foreign.setText(TabDrag::toolText("Direct"));
    EXPECT_FALSE(enter(dock.tabButton("Files"), foreign));
    std::unique_ptr<QMimeData> other(TabDrag::item(TabDrag::toolText("Files")));
    EXPECT_FALSE(enter(dock.tabButton("Timing"), *other));
    dock.dragState().tool.reset();
    EXPECT_FALSE(enter(dock.tabButton("Files"), *item)) << "no drag of this strip is recorded";
    EXPECT_EQ(layout().orderedTabs(), order);
    EXPECT_TRUE(item->hasText()) << "the plain-text item stays offered";
}

TEST_F(Dock, DocumentTabDropsKeepTheActiveDocument) {
    open(clip(1, 100, 0), "one.wav");
    open(clip(1, 100, 0), "two.wav");
    open(clip(1, 100, 0), "three.wav");
    studio->choose(1, true);
    const Uuid active = studio->active().id;
    TabDragState state;
    const Uuid third = studio->sessions()[2].id;
    state.file = third;
    FileTabDrop drop{studio->sessions()[0].id, *studio, state};
    std::unique_ptr<QMimeData> item(TabDrag::item(TabDrag::fileText(third)));
    ASSERT_TRUE(drop.validateDrop(item.get()));
    drop.dropEntered();
    EXPECT_EQ(studio->sessions()[0].name, "three.wav");
    EXPECT_EQ(studio->sessions()[1].name, "one.wav");
    EXPECT_EQ(studio->sessions()[2].name, "two.wav");
    EXPECT_EQ(studio->active().id, active);
    studio->setBusy(true);
    EXPECT_FALSE(drop.validateDrop(item.get()));
    studio->setBusy(false);
    QMimeData text;
    text.setText(TabDrag::fileText(third));
    EXPECT_FALSE(drop.validateDrop(&text));
    EXPECT_TRUE(drop.performDrop());
    EXPECT_FALSE(state.file);
}

TEST_F(Dock, EmbeddedToolsReplaceTheTabUntilBack) {
    DynamicWorkspaceDock dock(*studio);
    dock.resize(800, 300);
    QWidget* own = dock.content();
    ASSERT_NE(own, nullptr);
    int made = 0;
    EmbeddedToolState::shared().present(
        "File properties",
        [&made] {
            ++made;
            auto* view = new QLabel("properties");
            view->setObjectName("tool");
            return view;
        },
        400, 300);
    auto* panel = qobject_cast<EmbeddedToolPanel*>(dock.content());
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(compactTool(panel->body()));
    EXPECT_TRUE(toolHasHeader(panel->body()));
    EXPECT_NE(button(panel, EmbeddedToolPanel::backTitle("Effects")), nullptr);
    EXPECT_EQ(EmbeddedToolPanel::backTitle("Effects"), "← Back to Rack effects");
    pictures::grab(dock, workspaceColor(), "workspace-dock-embedded");

    // Expand opens the tool's own window over a new widget; the tool stays in the tab.
    QWidget* window = panel->expand();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · File properties");
    EXPECT_EQ(dock.content(), panel);
    EXPECT_EQ(panel->expand(), window) << "the window is reused";

    // Switching tabs and coming back keeps the same panel; Back brings the tab's own view.
    tools().setTab("Direct");
    tools().setTab("Effects");
    EXPECT_EQ(dock.content(), panel);
    QTest::mouseClick(button(panel, EmbeddedToolPanel::backTitle("Effects")), Qt::LeftButton);
    EXPECT_EQ(dock.content(), own);
    delete window;

    // A docked title shown through the tool-window registry lands in the dock.
    auto* view = new QLabel("channels");
    EXPECT_EQ(ToolWindows::shared().show("Channels & Ambisonics", view, 500, 400), nullptr);
    EXPECT_EQ(tools().tab(), "Spatial");
    ASSERT_NE(qobject_cast<EmbeddedToolPanel*>(dock.content()), nullptr);
    EXPECT_EQ(qobject_cast<EmbeddedToolPanel*>(dock.content())->body(), view);
}

} // namespace
