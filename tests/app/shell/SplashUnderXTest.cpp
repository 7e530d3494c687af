// Under a private X server with real pointer events (xdotool): a click on the splash reaches the
// window beneath it. The test runs its own program again on the X server (Qt's platform cannot
// change inside one process).
#include "main/app/BrindlewickStartupController.hpp"

#include "tests/support/TestSupport.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace support = tq::testsupport;

TEST(SplashUnderX, ClicksPassThroughToTheWindowBeneath) {
    const pid_t server = support::startVirtualDisplay();
    if (server <= 0) GTEST_SKIP() << "no Xvfb";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("TQ_SPLASH_CHILD", "1", 1);
    const auto result =
        support::runProcess({"/proc/self/exe", "--gtest_filter=SplashUnderX.ChildClicksThroughTheSplash"},
                            support::ErrorStream::merged);
    unsetenv("TQ_SPLASH_CHILD");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    support::stopVirtualDisplay(server);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(SplashUnderX, ChildClicksThroughTheSplash) {
    if (!std::getenv("TQ_SPLASH_CHILD")) GTEST_SKIP() << "runs inside the X server test";
    QPushButton beneath(QStringLiteral("Beneath the splash"));
    beneath.setGeometry(0, 0, 1280, 1024); // the whole screen: the splash lies over it
    int clicks = 0;
    QObject::connect(&beneath, &QPushButton::clicked, [&] { ++clicks; });
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
    tq::BrindlewickStartupController startup;
    startup.show(&beneath);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.panel()));
    QTest::qWait(300);
    const QPoint centre = startup.panel()->geometry().center();
    const auto move = support::runProcess(
        {"xdotool", "mousemove", std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"});
    ASSERT_EQ(move.exitCode, 0) << move.error;
    QTest::qWait(500);
    EXPECT_TRUE(startup.panel()); // still shown: the click went through it
    EXPECT_EQ(clicks, 1);
}

} // namespace
