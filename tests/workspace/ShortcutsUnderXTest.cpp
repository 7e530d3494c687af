// Custom shortcut keys from real X key events (xdotool) through the event monitor: Ctrl+Alt+Meta
// with the bound letter runs the action; Ctrl+Alt alone, or with Shift added, does not. The test
// runs its own program again on a private X server (Qt's platform cannot change inside one
// process); the child runs only there.
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace support = tq::testsupport;

TEST(ShortcutsUnderX, RealKeyEvents) {
    const pid_t server = support::startVirtualDisplay();
    if (server <= 0) GTEST_SKIP() << "no Xvfb";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("TQ_SHORTCUTS_CHILD", "1", 1);
    const auto result = support::runProcess({"/proc/self/exe", "--gtest_filter=ShortcutsUnderXChild.*"},
                                            support::ErrorStream::merged);
    unsetenv("TQ_SHORTCUTS_CHILD");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    support::stopVirtualDisplay(server);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(ShortcutsUnderXChild, CtrlAltMetaLetterRunsTheBoundAction) {
    if (!std::getenv("TQ_SHORTCUTS_CHILD")) GTEST_SKIP() << "runs inside the X server test";
    tq::Studio studio;
    studio.timer()->stop();
    tq::WorkspaceTools::shared().setBindings({{"Focus waveform", "f"}});
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    tq::EventMonitor::Routes routes;
    routes.owner = &window;
    routes.mainWindow = [&window]() -> QWidget* { return &window; };
    routes.customShortcuts = [&studio](QKeyEvent* event) {
        return tq::WorkspaceTools::shared().handle(event, studio);
    };
    tq::EventMonitor monitor(std::move(routes), &tq::ToolWindows::shared());
    qApp->installEventFilter(&monitor);
    const auto press = [](const std::string& keys) {
        ASSERT_EQ(support::runProcess({"xdotool", "key", keys}).exitCode, 0);
        QTest::qWait(300);
    };
    press("ctrl+alt+super+f");
    EXPECT_TRUE(studio.focusEditor());
    press("ctrl+alt+f");
    EXPECT_TRUE(studio.focusEditor());
    press("ctrl+alt+super+shift+f");
    EXPECT_TRUE(studio.focusEditor());
    press("ctrl+alt+super+f");
    EXPECT_FALSE(studio.focusEditor());
    qApp->removeEventFilter(&monitor);
}

} // namespace
