// Where the keyboard focus goes when the control holding it goes while a command runs: a panel of
// named buttons in a window of its own, the control disabled, hidden or deleted and made anew as a
// command does to it. Each path of the return is seen from the focus and the ring: back at once on
// enable or show, to the same-name successor, to the nearest control in its place once waiting
// is over, with the ring as it was; and the search ends.
#include "main/workspace/views/FocusRing.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tq::FocusRing;

QString nameOf(const QWidget* widget) {
    return widget ? widget->accessibleName() : QStringLiteral("(none)");
}

// A window with a heading button, and a panel holding "Preview" and "Apply" the way a tool's
// command row does.
struct CommandRow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QPushButton* heading = nullptr;
    QWidget* panel = nullptr;
    QPushButton* preview = nullptr;
    QPushButton* apply = nullptr;

    CommandRow() {
        FocusRing::install();
        auto* column = new QVBoxLayout(window.get());
        heading = button(QStringLiteral("Heading"), window.get());
        column->addWidget(heading);
        panel = new QWidget(window.get());
        auto* row = new QVBoxLayout(panel);
        preview = button(QStringLiteral("Preview"), panel);
        apply = button(QStringLiteral("Apply"), panel);
        row->addWidget(preview);
        row->addWidget(apply);
        column->addWidget(panel);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    static QPushButton* button(const QString& name, QWidget* parent) {
        auto* made = new QPushButton(name, parent);
        made->setAccessibleName(name);
        made->setFocusPolicy(Qt::StrongFocus);
        return made;
    }

    // Focuses `control` as a Tab (ring shown) or a click (no ring) does.
    void focus(QWidget* control, bool byKeys) {
        if (byKeys) {
            control->setFocus(Qt::TabFocusReason);
        } else {
            QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(2, 2));
            control->setFocus(Qt::MouseFocusReason);
        }
        QCoreApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), control);
        ASSERT_EQ(FocusRing::shared().ringed() != nullptr, byKeys);
    }

    // `control` made anew in the panel with the same kind and name, after a sibling it did not
    // have before, as a panel rebuilt by a command.
    QPushButton* rebuild(QPushButton*& control) {
        const QString name = control->accessibleName();
        delete control;
        control = nullptr;
        auto* row = static_cast<QVBoxLayout*>(panel->layout());
        row->insertWidget(0, button(QStringLiteral("Reset"), panel));
        control = button(name, panel);
        row->addWidget(control);
        control->show();
        return control;
    }
};

// Events only, with no time passing for the ring's own look round.
void deliverNow() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

void settle(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(ms))
        QTest::qWait(10);
}

// The control the command disabled or hid gets the focus back the moment it is enabled or shown
// again, with the ring as it was: from the keys, and from a click.
TEST(FocusReturn, TheControlComesBackAtOnceWhenEnabledOrShownAgainWithItsRingAsItWas) {
    for (const bool hide : {false, true})
        for (const bool byKeys : {true, false}) {
            SCOPED_TRACE(std::string(hide ? "hidden" : "disabled") + (byKeys ? " after a Tab" : " after a click"));
            CommandRow row;
            row.focus(row.apply, byKeys);
            if (hide)
                row.apply->hide();
            else
                row.apply->setEnabled(false);
            deliverNow();
            EXPECT_NE(QApplication::focusWidget(), row.heading) << "never the window's first control";
            if (hide)
                row.apply->show();
            else
                row.apply->setEnabled(true);
            deliverNow();
            EXPECT_EQ(nameOf(QApplication::focusWidget()), QStringLiteral("Apply"));
            EXPECT_EQ(FocusRing::shared().ringed() == row.apply, byKeys);
        }
}

// Deleted and made anew (the panel built again): the focus goes to the control of the same kind
// and name, not to the first control of the panel, with the ring as it was.
TEST(FocusReturn, ARebuiltControlHandsTheFocusToItsSameNameSuccessor) {
    for (const bool byKeys : {true, false}) {
        SCOPED_TRACE(byKeys ? "after a Tab" : "after a click");
        CommandRow row;
        row.focus(row.apply, byKeys);
        QPushButton* successor = row.rebuild(row.apply);
        settle(300);
        EXPECT_EQ(QApplication::focusWidget(), successor) << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed() == successor, byKeys);
    }
}

// Deleted with its whole panel, the panel made again a moment later: the successor is found while
// the search lasts, and a panel made after the give-up time takes nothing.
TEST(FocusReturn, ASuccessorIsLookedForForAFewSecondsOnly) {
    for (const int later : {1000, 6500}) {
        SCOPED_TRACE(later);
        CommandRow row;
        row.focus(row.apply, true);
        // Nothing to give the focus to meanwhile: the window's other controls take none.
        row.heading->setFocusPolicy(Qt::NoFocus);
        delete row.panel;
        row.panel = nullptr;
        deliverNow();
        EXPECT_EQ(QApplication::focusWidget(), nullptr);
        settle(later);
        auto* panel = new QWidget(row.window.get());
        row.window->layout()->addWidget(panel);
        auto* apply = CommandRow::button(QStringLiteral("Apply"), panel);
        panel->show();
        settle(300);
        if (later < 5000)
            EXPECT_EQ(QApplication::focusWidget(), apply) << nameOf(QApplication::focusWidget()).toStdString();
        else
            EXPECT_EQ(QApplication::focusWidget(), nullptr) << nameOf(QApplication::focusWidget()).toStdString();
    }
}

// A control that stays disabled: its neighbour holds the focus (with the ring as it was) for as
// long as it takes, and the control takes it back when enabled, unless the user moved it on.
// With no neighbour to hold it, the look round ends after the give-up time, and the control
// enabled later still takes the focus back.
TEST(FocusReturn, AControlThatStaysDisabledLendsTheFocusToItsNeighbourAndTheSearchEnds) {
    {
        CommandRow row;
        row.focus(row.apply, true);
        row.apply->setEnabled(false);
        deliverNow();
        EXPECT_EQ(QApplication::focusWidget(), row.preview) << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), row.preview);
        settle(5600);
        EXPECT_FALSE(FocusRing::shared().searching());
        EXPECT_EQ(QApplication::focusWidget(), row.preview) << nameOf(QApplication::focusWidget()).toStdString();
        row.apply->setEnabled(true);
        deliverNow();
        EXPECT_EQ(QApplication::focusWidget(), row.apply) << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(FocusRing::shared().ringed(), row.apply);
        // Moved on by the user while it was disabled: enabling it moves nothing.
        row.apply->setEnabled(false);
        deliverNow();
        row.heading->setFocus(Qt::TabFocusReason);
        row.apply->setEnabled(true);
        deliverNow();
        EXPECT_EQ(QApplication::focusWidget(), row.heading) << nameOf(QApplication::focusWidget()).toStdString();
    }
    CommandRow row;
    row.heading->setFocusPolicy(Qt::NoFocus);
    row.preview->setFocusPolicy(Qt::NoFocus);
    row.focus(row.apply, false);
    row.apply->setEnabled(false);
    deliverNow();
    EXPECT_EQ(QApplication::focusWidget(), nullptr) << nameOf(QApplication::focusWidget()).toStdString();
    settle(5600);
    EXPECT_FALSE(FocusRing::shared().searching()) << "the look round ends while the control stays disabled";
    row.apply->setEnabled(true);
    deliverNow();
    EXPECT_EQ(QApplication::focusWidget(), row.apply) << nameOf(QApplication::focusWidget()).toStdString();
    EXPECT_EQ(FocusRing::shared().ringed(), nullptr);
}

} // namespace
