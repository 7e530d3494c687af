// A spectrum setting changed in the "Live spectrum" window is one settings step that Ctrl+Z undoes
// whether that window or the main window is key.
#include "main/workspace/WorkspacePreferences.hpp"
#include "tests/app/menus/MenusFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"

#include <QPushButton>

namespace {

// Presses `widget` through its window, as the pointer does.
void click(QWidget* widget) {
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
    QCoreApplication::processEvents();
}

// Ctrl+Z as the keyboard gives it to `window`'s focus widget.
void undoKey(QWidget* window) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
}

using SpectrumUndo = MenusFixture;

TEST_F(SpectrumUndo, CtrlZUndoesALiveSpectrumStepFromEitherWindow) {
    load({wav("tone.wav", 1.0)});
    // The compact strip shows beside the effects dock when the tool dock leaves it room.
    tq::WorkspacePreferences::shared().update([](tq::WorkspaceLayout& l) { l.libraries = false; });
    QTest::qWait(20);
    tq::LiveSpectrumModel& model = studio().liveSpectrum();
    auto* strip = window()->findChild<tq::LiveSpectrumView*>();
    ASSERT_TRUE(strip);
    click(strip->largerButton());
    QWidget* larger =
        tq::ToolWindows::shared().window(QString::fromLatin1(tq::LiveSpectrumView::largerTitle));
    ASSERT_TRUE(larger);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(larger));
    auto* view = larger->findChild<tq::LiveSpectrumView*>();
    ASSERT_TRUE(view);

    // Changed and undone in the Live spectrum window.
    larger->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(larger));
    ASSERT_TRUE(model.showBefore());
    click(view->beforeSwitch());
    EXPECT_FALSE(model.showBefore());
    EXPECT_EQ(studio().active().history.back().label, "Spectrum: showBefore");
    undoKey(larger);
    EXPECT_TRUE(model.showBefore());
    EXPECT_TRUE(view->beforeSwitch()->isChecked());

    // Changed there, undone with the main window key.
    click(view->holdSwitch());
    EXPECT_TRUE(model.showPeaks());
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    undoKey(window());
    EXPECT_FALSE(model.showPeaks());
    larger->close();
}

} // namespace
