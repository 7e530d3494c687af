// The ways to the metadata studio on the real main window: Ctrl+Shift+M, the sidebar's "Metadata",
// the waveform's context menu and the palette command all show it in the dock; the dock's
// "Metadata" tab holds the metadata dock; Expand opens the studio in a window, where Ctrl+Z undoes
// the tagging model's settings while the main window's Ctrl+Z undoes the document.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/WaveView/WaveNSView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/MetadataDock.hpp"
#include "main/metadata/views/MetadataView.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>

namespace {

using namespace tq;

class MetadataWiring : public MenusFixture {
  protected:
    void TearDown() override {
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        delete ToolWindows::shared().window(QString::fromLatin1(MetadataView::toolTitle));
        ToolWindows::shared().setSettingsHistory(QString::fromLatin1(MetadataView::toolTitle), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MenusFixture::TearDown();
    }
    DynamicWorkspaceDock* dock() { return window()->findChild<DynamicWorkspaceDock*>(); }
    MetadataView* docked() {
        auto* frame = qobject_cast<EmbeddedToolPanel*>(dock()->content());
        return frame ? qobject_cast<MetadataView*>(frame->body()) : nullptr;
    }
    void reaches(const std::function<void()>& opener, const char* name) {
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        ASSERT_EQ(docked(), nullptr) << name;
        opener();
        QCoreApplication::processEvents();
        MetadataView* view = docked();
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(&view->model(), &ToolWindows::shared().metadata()) << name;
        EXPECT_TRUE(view->compact()) << name;
        // One settings undo row: the dock's header carries it.
        int undoRows = 0;
        for (QPushButton* button : view->findChildren<QPushButton*>())
            undoRows += button->accessibleName() == "Undo" && button->isVisibleTo(view);
        EXPECT_EQ(undoRows, 0) << name;
        EXPECT_EQ(ToolWindows::shared().settingsHistory(QString::fromLatin1(MetadataView::toolTitle)),
                  &ToolWindows::shared().metadata().settingsHistory())
            << name;
    }
};

TEST_F(MetadataWiring, EveryOpenerShowsTheStudioInTheDock) {
    load({wav("tone.wav", 0.5)});
    ASSERT_NE(dock(), nullptr);
    reaches([&] { QTest::keyClick(window(), Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier); },
            "Ctrl+Shift+M");
    EXPECT_EQ(action("metadata")->text(), "Batch Metadata…");

    auto* sidebar = window()->findChild<SidebarTools*>();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_NE(sidebar->button("Metadata"), nullptr);
    reaches([&] { sidebar->button("Metadata")->click(); }, "sidebar");

    QAction* item = nullptr;
    for (WaveNSView* canvas : window()->findChildren<WaveNSView*>()) {
        if (QMenu* menu = canvas->menu()) {
            menu->deleteLater();
            for (QAction* action : menu->actions())
                if (action->text() == "Batch metadata…") item = action;
            if (item) {
                ASSERT_TRUE(item->isEnabled());
                reaches([&] { item->trigger(); }, "context menu");
                break;
            }
        }
    }
    EXPECT_NE(item, nullptr);

    const std::vector<QuickAction> catalogue = studio().quickActionCatalog();
    const auto command = std::find_if(catalogue.begin(), catalogue.end(),
                                      [](const QuickAction& a) { return a.id == "metadata"; });
    ASSERT_NE(command, catalogue.end());
    ASSERT_TRUE(command->run);
    EXPECT_TRUE(command->available);
    reaches(command->run, "palette");
    // The studio as the dock shows it, compact under the dock's header.
    pictures::grab(*dock(), tq::panel(), "metadata-studio-docked");

    // The dock's own tab shows the metadata dock; its "Full editor…" opens the studio too.
    EmbeddedToolState::shared().clear();
    WorkspaceTools::shared().setTab(QStringLiteral("Metadata"));
    QCoreApplication::processEvents();
    auto* panel = qobject_cast<MetadataDock*>(dock()->content());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(&panel->model(), &ToolWindows::shared().metadata());
    reaches(
        [&] {
            for (QPushButton* button : panel->findChildren<QPushButton*>())
                if (button->text() == "Full editor…") button->click();
        },
        "Full editor…");
}

TEST_F(MetadataWiring, ExpandedStudioUndoesTheModelWhileTheMainWindowUndoesTheDocument) {
    load({wav("tone.wav", 0.5)});
    MetadataModel& model = ToolWindows::shared().metadata();
    model.resetTemplate();
    ToolWindows::shared().metadataWindow();
    QCoreApplication::processEvents();
    auto* frame = qobject_cast<EmbeddedToolPanel*>(dock()->content());
    ASSERT_NE(frame, nullptr);
    // The docked header carries the model's undo.
    bool undoInHeader = false;
    for (QPushButton* button : frame->findChildren<QPushButton*>())
        undoInHeader |= button->accessibleName() == "Undo" && !frame->body()->isAncestorOf(button);
    EXPECT_TRUE(undoInHeader);
    QWidget* studioWindow = frame->expand();
    ASSERT_NE(studioWindow, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(studioWindow));
    auto* view = studioWindow->findChild<MetadataView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->compact());
    studioWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(studioWindow));

    QCheckBox* title = nullptr;
    for (QCheckBox* box : view->findChildren<QCheckBox*>())
        if (box->accessibleName() == "Apply Title") title = box;
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(studioWindow->windowHandle(), Qt::LeftButton, {},
                      title->mapTo(studioWindow, title->rect().center()));
    QCoreApplication::processEvents();
    ASSERT_EQ(model.enabled(), std::set<std::string>{"INAM"});

    // A document edit to undo with the main window key.
    const std::size_t edits = studio().active().history.size();
    studio().commit(QStringLiteral("Test edit"), studio().clip());
    ASSERT_EQ(studio().active().history.size(), edits + 1);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : studioWindow, Qt::Key_Z,
                    Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.enabled().empty());
    EXPECT_FALSE(title->isChecked());
    EXPECT_EQ(studio().active().history.size(), edits + 1);

    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window(), Qt::Key_Z,
                    Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(studio().active().history.size(), edits);
    EXPECT_TRUE(model.enabled().empty());
    studioWindow->close();
}

} // namespace
