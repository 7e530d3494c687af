// The file tab strip of the real main window: tab drags between tabs (our own drag item, foreign
// text, busy), the context menu's moves at the ends, the edited marker and closing a tab.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/views/EditorArea.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/views/TabDrag.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>

namespace tq {
namespace {

using windowtest::stereoDocument;
using windowtest::Window;

std::vector<Session> threeDocuments() {
    return {stereoDocument("One.wav", 4800), stereoDocument("Two.wav", 4800),
            stereoDocument("Three.wav", 4800)};
}

QStringList order(const Studio& studio) {
    QStringList names;
    for (const Session& session : studio.sessions())
        names << session.name;
    return names;
}

// Enters `tab` with a drag carrying `data`; whether the tab took it.
bool enter(QWidget* tab, const QMimeData& data) {
    QDragEnterEvent event(QPoint(5, 5), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab, &event);
    return event.isAccepted();
}

TEST(FileTabs, DraggingATabOverAnotherMovesItThereAsThePointerEnters) {
    Window w(threeDocuments());
    FileTabs* strip = w.root->editorArea()->fileTabs();
    const std::vector<QWidget*> before = strip->tabs();
    ASSERT_EQ(before.size(), 3u);
    const Uuid one = w.studio->sessions()[0].id;
    strip->dragState().file = one;
    std::unique_ptr<QMimeData> item(TabDrag::item(TabDrag::fileText(one)));

    enter(before[0], *item);
    EXPECT_EQ(order(*w.studio), QStringList({"One.wav", "Two.wav", "Three.wav"})) << "over itself";
    EXPECT_TRUE(enter(before[2], *item));
    EXPECT_EQ(order(*w.studio), QStringList({"Two.wav", "Three.wav", "One.wav"}));
    EXPECT_EQ(w.studio->active().id, one) << "the active document stays";
    // The same tab widgets, moved: a running drag keeps its source.
    EXPECT_EQ(strip->tabs(), (std::vector<QWidget*>{before[1], before[2], before[0]}));
    QCoreApplication::processEvents();
    EXPECT_LT(before[1]->x(), before[2]->x());
    EXPECT_LT(before[2]->x(), before[0]->x());

    QDropEvent drop(QPointF(5, 5), Qt::MoveAction, item.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(before[0], &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(strip->dragState().file) << "the drop ends the drag";
}

TEST(FileTabs, ForeignTextAStaleRecordOrABusyStudioMoveNothing) {
    Window w(threeDocuments());
    FileTabs* strip = w.root->editorArea()->fileTabs();
    const Uuid one = w.studio->sessions()[0].id;
    QWidget* third = strip->tabs()[2];
    std::unique_ptr<QMimeData> ours(TabDrag::item(TabDrag::fileText(one)));
    QMimeData foreign;
    foreign.setText(TabDrag::fileText(one));

    EXPECT_FALSE(enter(third, *ours)) << "no drag of this strip is recorded";
    strip->dragState().file = one;
    EXPECT_FALSE(enter(third, foreign)) << "the same text from another program";
    w.studio->setBusy(true);
    EXPECT_FALSE(enter(third, *ours));
    w.studio->setBusy(false);
    EXPECT_EQ(order(*w.studio), QStringList({"One.wav", "Two.wav", "Three.wav"}));
}

TEST(FileTabs, TheContextMenuMovesATabOnePlaceAndNothingAtTheEnds) {
    struct Case {
        int tab;
        int item; // 0 "Move tab left", 1 "Move tab right"
        QStringList expected;
    };
    const Case cases[] = {
        {0, 0, {"One.wav", "Two.wav", "Three.wav"}},
        {2, 1, {"One.wav", "Two.wav", "Three.wav"}},
        {0, 1, {"Two.wav", "One.wav", "Three.wav"}},
        {2, 0, {"One.wav", "Three.wav", "Two.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + " " + std::to_string(c.item));
        Window w(threeDocuments());
        QPushButton* select = w.root->editorArea()->fileTabs()->selectButton(size_t(c.tab));
        ASSERT_NE(select, nullptr);
        QString chosen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            QAction* action = menu->actions().value(c.item);
            chosen = action->text();
            action->trigger();
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), select->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(select, &event);
        EXPECT_EQ(chosen, c.item == 0 ? "Move tab left" : "Move tab right");
        EXPECT_EQ(order(*w.studio), c.expected);
    }
}

TEST(FileTabs, TheEditedMarkerFollowsTheHistoryAndTheCrossAsksBeforeClosingWork) {
    Window w(threeDocuments());
    FileTabs* strip = w.root->editorArea()->fileTabs();
    QWidget* first = strip->tabs()[0];
    const auto marker = [&] {
        for (QLabel* label : first->findChildren<QLabel*>())
            if (label->text() == "•") return label->isVisible();
        return false;
    };
    EXPECT_FALSE(marker());
    w.studio->setSelection(TimeRange{0, 0.01});
    w.studio->deleteSelection();
    QCoreApplication::processEvents();
    EXPECT_TRUE(marker());
    EXPECT_EQ(strip->tabs()[0], first) << "an edit updates the tab, it does not rebuild it";
    w.studio->undo();
    QCoreApplication::processEvents();
    EXPECT_FALSE(marker());

    // Audio that exists only in memory is work: the cross asks, "Keep Open" keeps it.
    ScriptedDialogs dialogs;
    DialogsScope scope(dialogs);
    dialogs.alertAnswers = {0, 1};
    QWidget* second = strip->tabs()[1];
    auto* cross = second->findChild<QToolButton*>();
    ASSERT_NE(cross, nullptr);
    EXPECT_EQ(cross->accessibleName(), "Close Two.wav");
    QTest::mouseClick(cross, Qt::LeftButton);
    ASSERT_EQ(dialogs.alerts.size(), 1u);
    EXPECT_EQ(dialogs.alerts[0].message, "Close Two.wav?");
    EXPECT_EQ(order(*w.studio).size(), 3);
    QTest::mouseClick(cross, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(order(*w.studio), QStringList({"One.wav", "Three.wav"}));
    ASSERT_EQ(strip->tabs().size(), 2u);
    EXPECT_EQ(strip->tabs()[0], first);
}

} // namespace
} // namespace tq
