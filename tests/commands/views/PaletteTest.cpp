// The command palette on the real main window: opening from the menu's keys, typing and the
// highlight, Return and Escape, the 0.2 s pause before a command runs, stars and scrolling.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/commands/views/QuickActionsView.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ThemeColors.hpp"

#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>

namespace {

using namespace tq::commandstest;

class Palette : public MenusFixture {
  protected:
    void SetUp() override {
        MenusFixture::SetUp();
        model().setQuery({});
        model().setSelected(0);
    }
    void TearDown() override {
        studio().setQuickActionsVisible(false);
        QCoreApplication::processEvents();
        MenusFixture::TearDown();
    }
    tq::QuickActionModel& model() { return studio().quickActions(); }
    tq::QuickActionsView* sheet() { return tq::QuickActionsView::shown(window()); }
    // Opens the palette with its keys and waits for the sheet.
    tq::QuickActionsView* open() {
        window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window()));
        EXPECT_TRUE(action("commandPalette")->isEnabled());
        QTest::keyClick(window(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        return sheet();
    }
    void key(Qt::Key k) {
        QTest::keyClick(sheet()->search(), k);
        QCoreApplication::processEvents();
    }
    void type(const QString& text) {
        sheet()->search()->selectAll();
        QTest::keyClick(sheet()->search(), Qt::Key_Backspace);
        for (const QChar c : text) {
            model().setSelected(3);
            QTest::keyClicks(sheet()->search(), QString(c));
            EXPECT_EQ(model().query(), sheet()->search()->text());
            EXPECT_EQ(model().selected(), 0);
        }
        sheet()->rebuild();
    }
    int rowOf(const QString& id) {
        const auto& rows = sheet()->rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == id) return int(i);
        return -1;
    }
};

TEST_F(Palette, KeysOpenTypeMoveAndClose) {
    tq::QuickActionsView* palette = open();
    ASSERT_TRUE(palette);
    EXPECT_TRUE(studio().quickActionsVisible());
    EXPECT_TRUE(palette->isVisible());
    EXPECT_EQ(palette->size(), QSize(644, 500));
    EXPECT_EQ(palette->windowModality(), Qt::WindowModal);
    EXPECT_EQ(palette->search()->height(), 30);
    ASSERT_TRUE(waitUntil([&] { return palette->search()->hasFocus(); }, 2000));

    // Every keystroke sets the query and highlights the first row.
    type(QStringLiteral("selection"));
    EXPECT_EQ(model().query(), "selection");
    const int count = int(palette->rows().size());
    ASSERT_GE(count, 2);
    // Down on the last row and Up on the first stay.
    for (int i = 0; i < count + 2; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(model().selected(), count - 1);
    for (int i = 0; i < count + 2; ++i)
        key(Qt::Key_Up);
    EXPECT_EQ(model().selected(), 0);
    // Other keys stay the field's: Left moves the caret, Backspace deletes.
    key(Qt::Key_Left);
    EXPECT_EQ(palette->search()->cursorPosition(), 8);
    key(Qt::Key_Backspace);
    EXPECT_EQ(model().query(), "selectin");

    // An empty list: Down sets 0, Return leaves the palette open.
    type(QStringLiteral("qqqqzz"));
    EXPECT_TRUE(palette->rows().empty());
    EXPECT_TRUE(palette->emptyLabel()->isVisible());
    model().setSelected(5);
    key(Qt::Key_Down);
    EXPECT_EQ(model().selected(), 0);
    key(Qt::Key_Return);
    EXPECT_TRUE(studio().quickActionsVisible());

    // A query set elsewhere shows in the field.
    model().setQuery(QStringLiteral("fit"));
    QCoreApplication::processEvents();
    EXPECT_EQ(palette->search()->text(), "fit");

    // Escape closes.
    key(Qt::Key_Escape);
    EXPECT_FALSE(studio().quickActionsVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet());

    // Opened again, the field shows the last query selected: typing replaces it.
    palette = open();
    ASSERT_TRUE(palette);
    ASSERT_TRUE(waitUntil([&] { return palette->search()->hasFocus(); }, 2000));
    EXPECT_EQ(palette->search()->text(), "fit");
    EXPECT_EQ(palette->search()->selectedText(), "fit");
    QTest::keyClicks(palette->search(), QStringLiteral("mar"));
    EXPECT_EQ(model().query(), "mar");
}

TEST_F(Palette, ReturnRunsOnlyAvailableCommandsAfterThePause) {
    ASSERT_TRUE(open());
    // No document: "Fit entire file" is unavailable, and Return leaves the palette open.
    type(QStringLiteral("fit entire"));
    ASSERT_EQ(rowOf(QStringLiteral("fitAll")), 0);
    EXPECT_FALSE(sheet()->rows()[0].available);
    key(Qt::Key_Return);
    EXPECT_TRUE(studio().quickActionsVisible());
    // Out of range: nothing either.
    model().setSelected(7);
    key(Qt::Key_Return);
    EXPECT_TRUE(studio().quickActionsVisible());

    studio().setQuickActionsVisible(false);
    load({wav("fit.wav", 2.0)});
    const tq::TimeRange zoomed{0.2, 0.4};
    studio().setViewport(zoomed);
    ASSERT_TRUE(open());
    type(QStringLiteral("fit entire"));
    ASSERT_TRUE(sheet()->rows()[0].available);
    QElapsedTimer sinceReturn;
    sinceReturn.start();
    key(Qt::Key_Return);
    // Closed at once; the viewport changes only after the pause.
    EXPECT_FALSE(studio().quickActionsVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet());
    EXPECT_DOUBLE_EQ(studio().viewport().lower, 0.2);
    QTest::qWait(120);
    // Still the old view while the pause lasts (a loaded machine may have let it pass meanwhile).
    if (sinceReturn.elapsed() < tq::QuickActionsView::runDelay) {
        EXPECT_DOUBLE_EQ(studio().viewport().lower, 0.2);
    }
    ASSERT_TRUE(
        waitUntil([&] { return studio().viewport().lower == 0 && studio().viewport().upper == 1; }, 2000));

    // A job started during the pause drops the command.
    studio().setViewport(zoomed);
    ASSERT_TRUE(open());
    key(Qt::Key_Return);
    EXPECT_FALSE(studio().quickActionsVisible());
    studio().setBusy(true);
    QTest::qWait(350);
    studio().setBusy(false);
    EXPECT_DOUBLE_EQ(studio().viewport().lower, 0.2);
}

TEST_F(Palette, StarsMoveToTheTopAndAreStoredAndTheHighlightScrollsIntoView) {
    tq::QuickActionsView* palette = open();
    ASSERT_TRUE(palette);
    palette->rebuild();
    const int count = int(palette->rows().size());
    ASSERT_GT(count, 20);
    // The last row starts unseen; moving the highlight there scrolls it into view.
    tq::QuickActionList* list = palette->list();
    EXPECT_FALSE(list->viewport()->rect().contains(list->visualRect(list->model()->index(count - 1, 0))));
    for (int i = 0; i < count; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(model().selected(), count - 1);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualRect(list->model()->index(count - 1, 0))));

    // Starring an unavailable command (nothing is open) works and moves it to the top at once,
    // its star filled in the accent.
    const int fit = rowOf(QStringLiteral("fitAll"));
    ASSERT_GT(fit, 0);
    EXPECT_FALSE(palette->rows()[std::size_t(fit)].available);
    list->scrollTo(list->model()->index(fit, 0));
    QCoreApplication::processEvents();
    const QRect star = list->starRect(fit);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, star.center());
    EXPECT_TRUE(model().favorites().contains("fitAll"));
    palette->rebuild();
    EXPECT_EQ(palette->rows()[0].id, "fitAll");
    EXPECT_TRUE(tq::applicationSettings()
                    .value(tq::QuickActionModel::favoritesKey)
                    .toStringList()
                    .contains("fitAll"));
    list->scrollToTop();
    QCoreApplication::processEvents();
    const QImage image = list->viewport()->grab().toImage();
    const QRect filled = list->starRect(0);
    // The star's middle, 10 points in plus half the 14-point symbol.
    const qreal ratio = image.devicePixelRatio();
    const QColor middle = image.pixelColor(int((10 + 7) * ratio), int(filled.center().y() * ratio));
    EXPECT_LT(colourDistance(middle, tq::accent()), 40) << middle.name().toStdString();
    // A click on an unavailable command's body runs nothing and keeps the palette.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->commandRect(0).center());
    EXPECT_TRUE(studio().quickActionsVisible());
    model().toggle(QStringLiteral("fitAll"));

    type(QStringLiteral("open"));
    review(*palette, QStringLiteral("palette-query"));
}

} // namespace
