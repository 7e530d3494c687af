// The hover-definition panel: its delay, its owner rules, its placement and the accessible texts.
#include "main/workspace/DefinitionText.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/views/DefinitionsToggle.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using tq::FastDefinitionPresenter;

namespace {

void enter(QWidget& widget) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&widget, &event);
}

// Waits until the panel shows: at least the delay, and longer on a loaded machine.
bool shownAfterDelay() {
    QTest::qWait(FastDefinitionPresenter::delayMs);
    for (int waited = 0; waited < 10000 && !FastDefinitionPresenter::shared().showing(); waited += 10)
        QTest::qWait(10);
    return FastDefinitionPresenter::shared().showing();
}

void leave(QWidget& widget) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// The pointer comes to rest at `at`, as a motion of the platform's pointer reports it.
void movePointer(QWidget& over, QPoint at) {
    FastDefinitionPresenter::shared().pointer = [at] { return at; };
    QMouseEvent move(QEvent::MouseMove, QPointF(over.mapFromGlobal(at)), QPointF(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&over, &move);
}

class Hover : public ::testing::Test {
  protected:
    void SetUp() override {
        tq::HoverDefinitions::shared().setEnabled(true);
        // Away from the platform's pointer, which would send enter and leave events of its own.
        first.setGeometry(400, 400, 80, 30);
        second.setGeometry(600, 400, 80, 30);
        first.show();
        second.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
        QTest::qWait(50);
        // The windows appearing (and input of earlier tests) left the presenter waiting for the
        // pointer to move: it moves.
        movePointer(first, QPoint(101, 101));
        movePointer(first, QPoint(100, 100));
        ASSERT_FALSE(presenter.quiet());
    }
    void TearDown() override {
        presenter.leave(presenter.owner());
        tq::HoverDefinitions::shared().setEnabled(true);
    }

    FastDefinitionPresenter& presenter = FastDefinitionPresenter::shared();
    QPushButton first{QStringLiteral("Gain")};
    QPushButton second{QStringLiteral("Other")};
};

TEST_F(Hover, ShowsAfterAQuarterSecondAndOnlyForTheLastEnteredControl) {
    tq::defined(&first, "Gain");
    tq::definition(&second, QStringLiteral("Another explanation."));
    enter(first);
    EXPECT_TRUE(presenter.pending());
    EXPECT_FALSE(presenter.showing());
    ASSERT_TRUE(shownAfterDelay());
    QWidget* panel = presenter.panel();
    EXPECT_TRUE(panel->windowFlags() & Qt::ToolTip);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(panel->width(), 330);
    EXPECT_EQ(panel->geometry().topLeft(), QPoint(112, 115));

    // A leave from a control that does not own the panel changes nothing.
    leave(second);
    EXPECT_TRUE(presenter.showing());
    // Moving to another control hides at once and shows again after the delay, reusing the panel.
    enter(second);
    EXPECT_FALSE(presenter.showing());
    EXPECT_TRUE(shownAfterDelay());
    EXPECT_EQ(presenter.panel(), panel);
    leave(second);
    EXPECT_FALSE(presenter.showing());
}

TEST_F(Hover, LeavingBeforeTheDelayOrAnEmptyTextShowsNothing) {
    tq::definition(&first, QStringLiteral("Some text."));
    tq::definition(&second, QString());
    enter(first);
    leave(first);
    QTest::qWait(FastDefinitionPresenter::delayMs + 100);
    EXPECT_FALSE(presenter.showing());

    enter(first);
    ASSERT_TRUE(shownAfterDelay());
    enter(second); // nothing to explain: the other control's panel goes
    EXPECT_FALSE(presenter.showing());
    QTest::qWait(FastDefinitionPresenter::delayMs + 100);
    EXPECT_FALSE(presenter.showing());

    enter(first); // a control that disappears gives the panel up
    EXPECT_TRUE(presenter.pending());
    first.hide();
    EXPECT_FALSE(presenter.pending());
}

// One hover text at a time, gone at any key, click or wheel anywhere, and when the pointer is
// found outside its control although no leave came.
TEST_F(Hover, AnyKeyClickWheelOrThePointerElsewhereEndsIt) {
    tq::definition(&first, QStringLiteral("Some text."));
    presenter.pointer = [this] { return first.mapToGlobal(QPoint(10, 10)); };
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QWheelEvent wheel(QPointF(5, 5), QPointF(605, 405), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    const struct {
        const char* what;
        std::function<void()> act;
    } endings[] = {
        {"key", [&] { QApplication::sendEvent(&second, &key); }},
        {"click", [&] { QTest::mouseClick(&second, Qt::LeftButton); }},
        {"wheel", [&] { QApplication::sendEvent(&second, &wheel); }},
        {"pointer elsewhere",
         [&] {
             presenter.pointer = [] { return QPoint(900, 900); };
             QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(905, 905), Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
             QApplication::sendEvent(&second, &move);
         }},
    };
    int rest = 0;
    for (const auto& ending : endings) {
        SCOPED_TRACE(ending.what);
        movePointer(first, first.mapToGlobal(QPoint(11 + ++rest % 2, 10)));
        enter(first);
        ASSERT_TRUE(shownAfterDelay());
        ending.act();
        EXPECT_FALSE(presenter.showing());
        EXPECT_FALSE(presenter.owner());
        // Also before the delay: nothing shows afterwards.
        presenter.pointer = [this] { return first.mapToGlobal(QPoint(10, 10)); };
        enter(first);
        ending.act();
        QTest::qWait(FastDefinitionPresenter::delayMs + 100);
        EXPECT_FALSE(presenter.showing());
        presenter.pointer = [this] { return first.mapToGlobal(QPoint(10, 10)); };
    }
}

// After a menu choice, a window move or a focus change no text is left on screen, and the enter
// that a closing menu hands the control under the resting pointer shows none: it shows once the
// pointer moves again.
TEST_F(Hover, AMenuChoiceAWindowMoveOrAFocusChangeLeavesNoText) {
    tq::definition(&first, QStringLiteral("Some text."));
    movePointer(first, first.mapToGlobal(QPoint(10, 10)));
    enter(first);
    ASSERT_TRUE(shownAfterDelay());

    QMenu menu;
    bool chosen = false;
    QAction* item = menu.addAction(QStringLiteral("Open the Loop Builder"));
    QObject::connect(item, &QAction::triggered, &menu, [&] { chosen = true; });
    menu.popup(QPoint(700, 700));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_FALSE(presenter.showing()) << "a menu opening ends the text";
    item->trigger();
    menu.close();
    EXPECT_TRUE(chosen);
    // Qt hands the control under the pointer an enter as the menu goes.
    enter(first);
    QTest::qWait(FastDefinitionPresenter::delayMs + 150);
    EXPECT_FALSE(presenter.showing()) << "no text while the pointer rests where it was";
    movePointer(first, first.mapToGlobal(QPoint(12, 11)));
    EXPECT_TRUE(shownAfterDelay()) << "the pointer moved over the control: its text";

    first.move(first.pos() + QPoint(30, 0));
    for (int waited = 0; waited < 2000 && presenter.showing(); waited += 10)
        QTest::qWait(10);
    EXPECT_FALSE(presenter.showing()) << "a window move ends it";

    movePointer(first, first.mapToGlobal(QPoint(10, 10)));
    enter(first);
    ASSERT_TRUE(shownAfterDelay());
    second.activateWindow();
    second.setFocus(Qt::OtherFocusReason);
    QApplication::setActiveWindow(&second);
    EXPECT_FALSE(presenter.showing()) << "a focus change ends it";
}

// A control with a definition and a native tool tip shows only the definition; another control's
// native tool tip ends the definition panel.
TEST_F(Hover, NeverTwoHoverTextsAtOnce) {
    tq::definition(&first, QStringLiteral("Add a named marker at the playhead \u00b7 M"));
    first.setToolTip(QStringLiteral("Add a named marker at the playhead \u00b7 M"));
    presenter.pointer = [this] { return first.mapToGlobal(QPoint(10, 10)); };
    enter(first);
    ASSERT_TRUE(shownAfterDelay());
    QHelpEvent own(QEvent::ToolTip, QPoint(10, 10), first.mapToGlobal(QPoint(10, 10)));
    EXPECT_TRUE(QApplication::sendEvent(&first, &own));
    EXPECT_FALSE(QToolTip::isVisible());
    EXPECT_TRUE(presenter.showing());

    QPushButton plain(QStringLiteral("Plain"));
    plain.setToolTip(QStringLiteral("A native tool tip"));
    plain.setGeometry(800, 400, 80, 30);
    plain.show();
    QHelpEvent other(QEvent::ToolTip, QPoint(5, 5), plain.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&plain, &other);
    EXPECT_FALSE(presenter.showing());
    QToolTip::hideText();
}

TEST_F(Hover, SwitchedOffHidesThePanelAndEmptiesTheAccessibleTexts) {
    tq::defined(&first, "Threshold");
    EXPECT_EQ(first.accessibleDescription().toStdString(), tq::DefinitionText::lookup("Threshold"));
    enter(first);
    ASSERT_TRUE(shownAfterDelay());
    tq::DefinitionsToggle toggle;
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(toggle.text(), "Show definitions");
    toggle.click();
    EXPECT_FALSE(tq::HoverDefinitions::shared().enabled());
    EXPECT_FALSE(presenter.showing());
    EXPECT_TRUE(first.accessibleDescription().isEmpty());
    enter(first);
    EXPECT_FALSE(presenter.pending());
    toggle.click();
    EXPECT_FALSE(first.accessibleDescription().isEmpty());
}

TEST(HoverPlacement, StaysInsideTheAvailableAreaAtItsEdges) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize panel(330, 60);
    const std::pair<QPoint, QPoint> cases[] = {
        {{100, 100}, {112, 115}}, {{1270, 100}, {1280 - 330 - 4, 115}}, {{100, 1020}, {112, 1024 - 60 - 4}},
        {{-50, -50}, {4, 4}},     {{1279, 1023}, {946, 960}},
    };
    for (const auto& [pointer, origin] : cases)
        EXPECT_EQ(FastDefinitionPresenter::placement(pointer, panel, screen).topLeft(), origin)
            << pointer.x();
    const QRect offset(1280, 24, 1920, 1056); // a second screen below a panel bar
    EXPECT_EQ(FastDefinitionPresenter::placement({1300, 30}, panel, offset).topLeft(), QPoint(1312, 45));
    EXPECT_EQ(FastDefinitionPresenter::placement({1300, 30}, panel, offset).size(), panel);
}

} // namespace
