// The command workspace: its row and width tables, the query it shares with the palette, the
// favourites switch, stars of unavailable commands, the strip's scrolling and the open files.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/commands/views/CommandWorkspace.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/StripButton.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>

namespace {

using namespace tq::commandstest;
namespace L = tq::CommandWorkspaceLayout;

TEST(CommandWorkspaceLayout, RowsColumnsAndWidthsFollowTheHeight) {
    struct Row {
        double height;
        int rows;
    };
    for (const Row& row :
         std::vector<Row>{{400, 4}, {200, 1}, {239, 1}, {0, 1}, {240, 2}, {600, 8}, {1000, 16}}) {
        SCOPED_TRACE(row.height);
        EXPECT_EQ(L::rowCount(row.height), row.rows);
    }
    // "Files" (5 commands) at 400 high: 2 columns, 492 wide; one row: as many columns as commands.
    EXPECT_EQ(L::columns(5, 4), 2);
    EXPECT_EQ(L::cardWidth(2), 492);
    EXPECT_EQ(L::columns(5, 1), 5);
    EXPECT_EQ(L::columns(0, 3), 1);
    EXPECT_EQ(L::columns(8, 4), 2);
    EXPECT_EQ(L::columns(9, 4), 3);
}

class WorkspacePage : public ::testing::Test {
  protected:
    void SetUp() override {
        studio->timer()->stop();
        studio->quickActions().setQuery({});
        state.setFavoritesOnly(false);
        view = std::make_unique<tq::CommandWorkspace>(*studio, studio->quickActions(), &state);
        view->resize(1200, 400);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->rebuild();
    }
    void TearDown() override {
        for (const QString& id : studio->quickActions().favorites())
            studio->quickActions().toggle(id);
        view.reset();
        studio.reset();
    }
    tq::CommandGroupPanel* card(const QString& title) {
        for (tq::CommandGroupPanel* panel : view->cards())
            if (panel->group().title == title) return panel;
        return nullptr;
    }
    void openDocuments(int count) {
        std::vector<tq::Session> sessions;
        for (int i = 0; i < count; ++i) {
            tq::Session session;
            session.name = QStringLiteral("take %1.wav").arg(i + 1);
            const tq::AudioClip audio = tq::AudioClip::fromSamples({std::vector<float>(4800, 0.1f)}, 48000);
            session.original = audio;
            session.clip = audio;
            sessions.push_back(session);
        }
        studio->setSessions(sessions);
        if (count) studio->setCurrent(0);
        view->rebuild();
    }

    std::unique_ptr<tq::Studio> studio = std::make_unique<tq::Studio>();
    tq::CommandWorkspaceState state;
    std::unique_ptr<tq::CommandWorkspace> view;
};

TEST_F(WorkspacePage, CardsFollowTheHeightAndRebuildOncePerPass) {
    EXPECT_EQ(view->rowCount(), 4);
    for (tq::CommandGroupPanel* panel : view->cards()) {
        SCOPED_TRACE(panel->group().title.toStdString());
        EXPECT_EQ(panel->rowCount(), 4);
        EXPECT_EQ(panel->width(), L::cardWidth(L::columns(int(panel->group().actions.size()), 4)));
    }
    EXPECT_EQ(view->stripButtons().size(), view->cards().size());
    view->resize(1200, 200);
    view->rebuild();
    EXPECT_EQ(view->rowCount(), 1);
    ASSERT_FALSE(view->cards().empty());
    EXPECT_EQ(view->cards()[0]->rowCount(), 1);

    // A burst of changes in one pass rebuilds once.
    const int before = view->rebuildCount();
    studio->quickActions().setQuery(QStringLiteral("f"));
    studio->quickActions().setQuery(QStringLiteral("fi"));
    studio->setMode(QStringLiteral("Hybrid"));
    studio->quickActions().setSelected(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->rebuildCount(), before + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->rebuildCount(), before + 1);
}

TEST_F(WorkspacePage, SharesTheQueryButNotTheHighlightAndCombinesItWithFavourites) {
    studio->quickActions().setSelected(3);
    QTest::keyClicks(view->searchField(), QStringLiteral("fade"));
    EXPECT_EQ(studio->quickActions().query(), "fade");
    EXPECT_EQ(studio->quickActions().selected(), 3);
    view->rebuild();
    for (const tq::CommandGroup& group : view->groups())
        for (const tq::QuickAction& action : group.actions)
            EXPECT_TRUE((action.title + action.category + action.hint).contains("fade", Qt::CaseInsensitive));
    // Return does nothing.
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    EXPECT_EQ(studio->quickActions().query(), "fade");

    // A query typed elsewhere reaches the field.
    studio->quickActions().setQuery(QStringLiteral(""));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->searchField()->text(), "");

    // "Favourites" with none stored: the empty text and an empty strip.
    click(view->favouritesSwitch());
    EXPECT_TRUE(state.favoritesOnly());
    view->rebuild();
    EXPECT_TRUE(view->groups().empty());
    EXPECT_TRUE(view->stripButtons().empty());
    EXPECT_TRUE(view->emptyLabel()->isVisible());
    EXPECT_EQ(view->emptyLabel()->text(), "No matching commands. Clear the search or turn off Favourites.");
    EXPECT_FALSE(view->cardScroll()->isVisible());
    review(*view, QStringLiteral("command-workspace-favourites-none"));

    // With the switch on, a favourite shows, and only if it matches the query too.
    studio->quickActions().toggle(QStringLiteral("open"));
    studio->quickActions().toggle(QStringLiteral("fitAll"));
    view->rebuild();
    int shown = 0;
    for (const tq::CommandGroup& group : view->groups())
        shown += int(group.actions.size());
    EXPECT_EQ(shown, 2);
    studio->quickActions().setQuery(QStringLiteral("entire"));
    view->rebuild();
    ASSERT_EQ(view->groups().size(), 1u);
    EXPECT_EQ(view->groups()[0].actions[0].id, "fitAll");
}

TEST_F(WorkspacePage, AnUnavailableCommandKeepsAWorkingStar) {
    // No document: "Fit entire file" is unavailable.
    tq::CommandCell* cell = nullptr;
    tq::StarButton* star = nullptr;
    for (tq::CommandCell* found : view->findChildren<tq::CommandCell*>())
        if (found->text() == "Fit entire file") cell = found;
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->isEnabled());
    EXPECT_EQ(cell->hint(), "Unavailable in this context");
    star = cell->parentWidget()->findChild<tq::StarButton*>();
    ASSERT_TRUE(star);
    view->cardScroll()->ensureWidgetVisible(cell);
    QCoreApplication::processEvents();
    click(star);
    EXPECT_TRUE(studio->quickActions().favorites().contains("fitAll"));
    view->rebuild();
    // It leads its group now, its star filled.
    bool leads = false;
    for (const tq::CommandGroup& group : view->groups())
        if (!group.actions.empty() && group.actions[0].id == "fitAll") leads = true;
    EXPECT_TRUE(leads);
    for (tq::CommandCell* found : view->findChildren<tq::CommandCell*>())
        if (found->text() == "Fit entire file") cell = found;
    star = cell->parentWidget()->findChild<tq::StarButton*>();
    EXPECT_TRUE(star->on());
    view->cardScroll()->ensureWidgetVisible(cell);
    QCoreApplication::processEvents();
    click(star);
    EXPECT_FALSE(studio->quickActions().favorites().contains("fitAll"));
}

TEST_F(WorkspacePage, StripButtonsScrollTheirCardToTheLeadingEdge) {
    view->resize(900, 400);
    view->rebuild();
    ASSERT_GE(view->cards().size(), 3u);
    tq::CommandGroupPanel* target = view->cards()[1];
    QScrollBar* bar = view->cardScroll()->horizontalScrollBar();
    // The card is visible but not at the edge.
    bar->setValue(std::max(0, target->x() - 60));
    ASSERT_LT(bar->value(), target->x());
    click(view->stripButtons()[1]);
    EXPECT_EQ(view->scrollAnimation()->state(), QAbstractAnimation::Running);
    ASSERT_TRUE(MenusFixture::waitUntil(
        [&] { return view->scrollAnimation()->state() == QAbstractAnimation::Stopped; }, 3000));
    EXPECT_EQ(bar->value(), std::min(target->x(), bar->maximum()));
}

TEST_F(WorkspacePage, OpenFilesFollowTheDocuments) {
    EXPECT_FALSE(card(QStringLiteral("Open files")));
    openDocuments(3);
    tq::CommandGroupPanel* files = card(QStringLiteral("Open files"));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->group().actions.size(), 3u);
    studio->setSessions({});
    studio->setCurrent(-1);
    view->rebuild();
    EXPECT_FALSE(card(QStringLiteral("Open files")));
}

TEST_F(WorkspacePage, Renders) {
    openDocuments(2);
    for (int height : {340, 600}) {
        view->resize(1400, height);
        view->rebuild();
        QCoreApplication::processEvents();
        review(*view, QStringLiteral("command-workspace-%1").arg(height));
    }
}

} // namespace
