// The panel kit's input rules on real widgets: the wheel over value controls in a scrolling page,
// the way out of a field back to the editor (Return, Escape, a press on a button), and a row of
// controls in a scroll area that is no Tab stop of its own.
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/ValueSlider.hpp"
#include "main/workspace/views/WheelFocus.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <functional>

#include <gtest/gtest.h>

namespace tq {
namespace {

// A painted control that reads the wheel itself: one step per notch.
class PaintedDial : public QWidget {
  public:
    int value = 0;
    QSize sizeHint() const override { return {80, 40}; }

  protected:
    void wheelEvent(QWheelEvent* event) override {
        value += event->angleDelta().y() > 0 ? 1 : -1;
        event->accept();
    }
};

// One notch turned over `widget`'s centre, as the platform delivers it: to the window first, and
// spontaneous, so it passes to parents that a control leaves it to.
void turnWheel(QWidget* widget, int notches = -1) {
    QWidget* window = widget->window();
    const QPoint global = widget->mapToGlobal(widget->rect().center());
    QWheelEvent wheel(QPointF(window->mapFromGlobal(global)), QPointF(global), QPoint(),
                      QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(window->windowHandle(), &wheel);
}

class WheelInPage : public ::testing::Test {
  protected:
    void SetUp() override {
        WheelFocus::install();
        page.setGeometry(100, 100, 300, 200);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        slider = new ValueSlider(0, 10);
        slider->setValue(5);
        spin = new QDoubleSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        whole = new QSpinBox;
        whole->setRange(0, 100);
        whole->setValue(50);
        combo = new QComboBox;
        combo->addItems({"One", "Two", "Three"});
        combo->setCurrentIndex(1);
        dial = new PaintedDial;
        dial->setMinimumHeight(40);
        WheelFocus::markWheelControl(dial);
        for (QWidget* control : std::initializer_list<QWidget*>{slider, spin, whole, combo, dial}) {
            column->addWidget(control);
            column->addSpacing(150);
        }
        page.setWidget(content);
        page.setWidgetResizable(true);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        QApplication::setActiveWindow(&page);
    }

    QScrollArea page;
    ValueSlider* slider = nullptr;
    QDoubleSpinBox* spin = nullptr;
    QSpinBox* whole = nullptr;
    QComboBox* combo = nullptr;
    PaintedDial* dial = nullptr;
};

// Over every kind of value control: unfocused, the wheel scrolls the page and changes nothing;
// focused (by a click or Tab), the control takes it and the page stays. The wheel gives no focus.
TEST_F(WheelInPage, ControlsTakeTheWheelOnlyWithTheFocus) {
    const struct {
        const char* kind;
        QWidget* control;
        std::function<double()> value;
    } cases[] = {
        {"slider", slider, [this] { return slider->value(); }},
        {"spin box", spin, [this] { return spin->value(); }},
        {"whole-number spin box", whole, [this] { return double(whole->value()); }},
        {"picker", combo, [this] { return double(combo->currentIndex()); }},
        {"painted control", dial, [this] { return double(dial->value); }},
    };
    QScrollBar* bar = page.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 400);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        page.setFocus();
        page.ensureWidgetVisible(c.control, 0, 40);
        QCoreApplication::processEvents();
        const int scrolled = bar->value();
        const double before = c.value();
        // Down unless the page is at its end already.
        const int notches = scrolled < bar->maximum() ? -1 : 1;
        turnWheel(c.control, notches);
        EXPECT_NE(bar->value(), scrolled) << "the page scrolls";
        EXPECT_EQ(c.value(), before) << "the setting stays";
        EXPECT_FALSE(c.control->hasFocus());

        page.ensureWidgetVisible(c.control, 0, 40);
        c.control->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        const int held = bar->value();
        turnWheel(c.control, 1);
        EXPECT_NE(c.value(), before) << "the focused control takes the wheel";
        EXPECT_EQ(bar->value(), held);
    }
}

// Outside a scrolling page a control keeps the wheel as Qt gives it.
TEST(WheelOutsideAPage, AControlKeepsTheWheel) {
    WheelFocus::install();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* combo = new QComboBox;
    combo->addItems({"One", "Two", "Three"});
    column->addWidget(combo);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    turnWheel(combo, -1);
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(WheelFocus::takesWheel(combo));
    EXPECT_FALSE(WheelFocus::isWheelControl(new QScrollBar(&window)));
}

// The editor (a stand-in with the waveform's focus policy) and, in the same window, fields of two
// kinds and two buttons: one that takes no focus, one that takes it by a click.
class FieldWayOut : public ::testing::Test {
  protected:
    class Editor : public QWidget {
      public:
        QList<int> keys;

      protected:
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    };

    void SetUp() override {
        FieldFocus::install();
        auto* column = new QVBoxLayout(&window);
        editor = new Editor;
        editor->setFocusPolicy(Qt::StrongFocus);
        editor->setMinimumSize(200, 60);
        column->addWidget(editor);
        number = new NumberField([this] { return gain; }, [this](double v) { gain = v; });
        number->setDecimals(2);
        column->addWidget(number);
        // A field that commits at every end of editing, typed or not.
        plain = new QLineEdit(QStringLiteral("1.00"));
        QObject::connect(plain, &QLineEdit::editingFinished, plain, [this] {
            bool ok = false;
            const double typed = plain->text().toDouble(&ok);
            if (ok) q = typed;
            plain->setText(QString::number(q, 'f', 2));
        });
        column->addWidget(plain);
        flat = new QPushButton(QStringLiteral("Apply"));
        flat->setFocusPolicy(Qt::NoFocus);
        QObject::connect(flat, &QPushButton::clicked, flat, [this] { appliedGain = gain; });
        column->addWidget(flat);
        focusing = new QPushButton(QStringLiteral("Reset"));
        focusing->setFocusPolicy(Qt::StrongFocus);
        column->addWidget(focusing);
        window.setGeometry(100, 100, 300, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        FieldFocus::shared().setEditor(editor);
    }
    void TearDown() override { FieldFocus::shared().setEditor(nullptr); }

    void typeInto(QLineEdit* field, const char* text) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    QWidget window;
    Editor* editor = nullptr;
    NumberField* number = nullptr;
    QLineEdit* plain = nullptr;
    QPushButton* flat = nullptr;
    QPushButton* focusing = nullptr;
    double gain = -3.14159;
    double q = 1;
    double appliedGain = 0;
};

TEST_F(FieldWayOut, ReturnCommitsEscapeRevertsAndBothHandTheKeysBack) {
    const struct {
        const char* what;
        QLineEdit* field;
        Qt::Key key;
        std::function<double()> value;
        double expected;
        QString shown;
    } cases[] = {
        {"Return in a number field", number, Qt::Key_Return, [this] { return gain; }, -24, "-24.00"},
        {"Enter in a field committing at every end", plain, Qt::Key_Enter, [this] { return q; }, 4.5, "4.50"},
        {"Escape in a number field", number, Qt::Key_Escape, [this] { return gain; }, -24, "-24.00"},
        // The value shown rounded (-3.14) is not written back: the model keeps its own.
        {"Escape in a field committing at every end", plain, Qt::Key_Escape, [this] { return q; }, 4.5,
         "4.50"},
    };
    gain = -3.14159;
    number->refresh();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        typeInto(c.field, c.key == Qt::Key_Escape ? "7" : (c.field == number ? "-24" : "4.5"));
        ASSERT_TRUE(c.field->hasFocus());
        QTest::keyClick(c.field, c.key);
        EXPECT_EQ(c.value(), c.expected);
        EXPECT_EQ(c.field->text(), c.shown);
        EXPECT_TRUE(editor->hasFocus()) << "the editor has the keys again";
        // Space now reaches the editor, not the field.
        editor->keys.clear();
        QTest::keyClick(window.windowHandle(), Qt::Key_Space);
        EXPECT_EQ(editor->keys, QList<int>{Qt::Key_Space});
        EXPECT_EQ(c.field->text(), c.shown);
    }

    // Escape before any Return: the rounded text shown never reaches the model.
    gain = -3.14159;
    number->refresh();
    typeInto(number, "9");
    QTest::keyClick(number, Qt::Key_Escape);
    EXPECT_EQ(gain, -3.14159);
    EXPECT_EQ(number->text(), "-3.14");
}

TEST_F(FieldWayOut, APressOnAButtonCommitsFirstAndLeavesTheKeysWithTheEditor) {
    typeInto(number, "-6");
    // The button takes no focus: the field still loses it, and commits before the button acts.
    QTest::mouseClick(flat, Qt::LeftButton);
    EXPECT_EQ(gain, -6);
    EXPECT_EQ(appliedGain, -6);
    EXPECT_TRUE(editor->hasFocus());

    // A button that takes the focus by a click gives it back at once.
    typeInto(plain, "2");
    QTest::mouseClick(focusing, Qt::LeftButton);
    EXPECT_EQ(q, 2);
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_FALSE(focusing->hasFocus());

    // In a window without the editor the focus is only cleared: the window's keys reach its
    // shortcuts again.
    QWidget tool;
    auto* field = new QLineEdit(&tool);
    auto* button = new QPushButton(QStringLiteral("Go"), &tool);
    button->move(0, 40);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    QApplication::setActiveWindow(&tool);
    field->setFocus();
    QTest::keyClicks(field, "abc");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->hasFocus());
    EXPECT_EQ(tool.focusWidget(), nullptr);
}

// A dialog's Return and Escape stay its own (accept, reject); a field with its own Escape keeps it.
TEST_F(FieldWayOut, DialogsAndFieldsWithTheirOwnKeysKeepThem) {
    QDialog dialog(&window);
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    field->setFocus();
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(field->text(), "x");

    QApplication::setActiveWindow(&window);
    class OwnEscape : public QLineEdit {
      public:
        int escapes = 0;

      protected:
        void keyPressEvent(QKeyEvent* event) override {
            if (event->key() == Qt::Key_Escape) {
                ++escapes;
                return;
            }
            QLineEdit::keyPressEvent(event);
        }
    };
    auto* search = new OwnEscape;
    window.layout()->addWidget(search);
    search->show();
    search->setFocus();
    QTest::keyClicks(search, "query");
    QTest::keyClick(search, Qt::Key_Escape);
    EXPECT_EQ(search->escapes, 1);
    EXPECT_EQ(search->text(), "query");
    EXPECT_TRUE(search->hasFocus());
}

// A row of buttons wider than its scroll area: Tab goes from the button before the area to the
// row's first button (not the area), and whichever button Tab reaches is scrolled into view, from
// inside the row or from outside it.
TEST(ControlsOnlyArea, TabSkipsTheAreaAndBringsTheReachedControlIntoView) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* before = new QPushButton(QStringLiteral("Before"), &window);
    column->addWidget(before);
    auto* area = new QScrollArea(&window);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFixedSize(120, 50);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    std::vector<QPushButton*> buttons;
    for (int i = 0; i < 8; ++i) {
        buttons.push_back(new QPushButton(QStringLiteral("Button %1").arg(i), row));
        buttons.back()->setFixedWidth(80);
        line->addWidget(buttons.back());
    }
    area->setWidget(row);
    holdControlsOnly(area);
    column->addWidget(area);
    auto* after = new QPushButton(QStringLiteral("After"), &window);
    column->addWidget(after);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QScrollBar* bar = area->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const auto inView = [area](QWidget* button) {
        const QRect place(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        return area->viewport()->rect().contains(place);
    };
    bar->setValue(bar->maximum());
    before->setFocus(Qt::TabFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons.front()) << "the area is no stop";
    EXPECT_TRUE(inView(buttons.front()));
    for (std::size_t i = 1; i < buttons.size(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), buttons.back());
    EXPECT_TRUE(inView(buttons.back()));
    // From after the row, backwards: the last button again, shown.
    bar->setValue(0);
    after->setFocus(Qt::TabFocusReason);
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), buttons.back());
    EXPECT_TRUE(inView(buttons.back()));
}

} // namespace
} // namespace tq
