// The Undo and Redo row of a local settings history on the offscreen platform: clicks, enabled
// states, the caption, accessible names, and a render for review.
#include "HistoryFixture.hpp"
#include "Knobs.hpp"

#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/views/SettingsHistoryButtons.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "tests/support/TestPaths.hpp"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

namespace {

using tq::InputEventType;

class SettingsHistoryButtons : public HistoryFixture {
  protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        history.tracker().watch(&knobs, &Knobs::aChanged, &Knobs::a, &Knobs::setA, "a", "Knob A");
        history.tracker().watch(&knobs, &Knobs::bChanged, &Knobs::b, &Knobs::setB, "b", "Knob B");
        buttons.resize(320, 32);
        buttons.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&buttons));
    }
    void turn(void (Knobs::*setter)(double), double value) {
        wait(1000);
        input(InputEventType::keyDown, [&] { (knobs.*setter)(value); });
    }
    void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    Knobs knobs;
    tq::LocalSettingsHistory history;
    tq::SettingsHistoryButtons buttons{history};
};

TEST_F(SettingsHistoryButtons, FollowTheHistoryThroughUndoAndRedo) {
    QPushButton* undo = buttons.undoButton();
    QPushButton* redo = buttons.redoButton();
    EXPECT_EQ(undo->text(), "Undo");
    EXPECT_EQ(redo->text(), "Redo");
    EXPECT_EQ(undo->accessibleName(), "Undo");
    EXPECT_EQ(redo->accessibleName(), "Redo");
    EXPECT_EQ(undo->property("symbol").toString(), "arrow.uturn.backward");
    EXPECT_EQ(redo->property("symbol").toString(), "arrow.uturn.forward");

    struct State {
        bool undo, redo;
        const char* caption;
    };
    const auto expect = [&](const State& state) {
        EXPECT_EQ(undo->isEnabled(), state.undo);
        EXPECT_EQ(redo->isEnabled(), state.redo);
        EXPECT_EQ(buttons.caption(), state.caption);
    };
    expect({false, false, "No setting changes"});

    turn(&Knobs::setA, 1);
    turn(&Knobs::setB, 2);
    expect({true, false, "Knob B"});

    click(undo);
    EXPECT_EQ(knobs.b(), 0);
    expect({true, true, "Knob A"});
    click(undo);
    EXPECT_EQ(knobs.a(), 0);
    expect({false, true, "No setting changes"});
    // A disabled button does nothing.
    click(undo);
    expect({false, true, "No setting changes"});

    click(redo);
    EXPECT_EQ(knobs.a(), 1);
    expect({true, true, "Knob A"});

    // A new change discards what was undone.
    turn(&Knobs::setA, 5);
    expect({true, false, "Knob A"});
    EXPECT_EQ(history.past().size(), 2u);
}

TEST_F(SettingsHistoryButtons, EnabledByTheListsAloneWhileTheHistoryRefusesThePress) {
    turn(&Knobs::setA, 1);
    bool allowed = false;
    history.allowed = [&allowed] { return allowed; };
    EXPECT_TRUE(buttons.undoButton()->isEnabled());
    click(buttons.undoButton());
    EXPECT_EQ(knobs.a(), 1);
    EXPECT_EQ(buttons.caption(), "Knob A");
    allowed = true;
    click(buttons.undoButton());
    EXPECT_EQ(knobs.a(), 0);
}

TEST_F(SettingsHistoryButtons, RenderForReview) {
    turn(&Knobs::setA, 1);
    turn(&Knobs::setB, 2);
    click(buttons.undoButton());

    // On a panel surface, as panels show it in their header.
    QWidget panel;
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, tq::panel());
    panel.setPalette(palette);
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(12, 10, 12, 10);
    tq::SettingsHistoryButtons shown(history, &panel);
    column->addWidget(&shown);
    panel.resize(340, 52);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage image = panel.grab().toImage();

    // The caption is drawn in the muted colour somewhere right of the Redo button.
    const QRect captionArea(shown.mapTo(&panel, shown.redoButton()->geometry().topRight()) + QPoint(10, 0),
                            QSize(120, shown.redoButton()->height()));
    bool mutedText = false;
    for (int x = captionArea.left(); x < captionArea.right() && !mutedText; ++x)
        for (int y = captionArea.top(); y < captionArea.bottom() && !mutedText; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            mutedText = std::abs(pixel.red() - tq::muted().red()) < 40 &&
                        std::abs(pixel.green() - tq::muted().green()) < 40 &&
                        std::abs(pixel.blue() - tq::muted().blue()) < 40 && pixel != tq::panel();
        }
    EXPECT_TRUE(mutedText);
    // Both buttons sit on one row, vertically centred, without overlapping.
    EXPECT_EQ(shown.undoButton()->geometry().center().y(), shown.redoButton()->geometry().center().y());
    EXPECT_LT(shown.undoButton()->geometry().right(), shown.redoButton()->geometry().left());

    const QString folder = QString::fromStdString(tq::testsupport::reviewDir());
    QDir().mkpath(folder);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/settings-history-buttons.png")));
}

} // namespace
