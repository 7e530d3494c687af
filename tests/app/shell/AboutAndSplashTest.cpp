// The About box and the splash on the offscreen platform.
#include "main/app/BrindlewickAboutView.hpp"
#include "main/app/BrindlewickProductMark.hpp"
#include "main/app/BrindlewickStartupController.hpp"
#include "main/workspace/ThemeColors.hpp"

#include "../../workspace/Pictures.hpp"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

namespace {

TEST(About, VersionLineNamesVersionBuildAndMachine) {
    EXPECT_EQ(tq::BrindlewickAboutView::versionLine("2.1", "417", "x86_64"),
              "Version 2.1 · Build 417 · Linux · running x86_64");
    EXPECT_EQ(tq::BrindlewickAboutView::versionLine("", "", "x86_64"),
              "Version Unknown · Build Unknown · Linux · running x86_64");
    tq::BrindlewickAboutView view([] {}, "2.1", "417");
    EXPECT_EQ(view.versionLabel()->text(),
              "Version 2.1 · Build 417 · Linux · running " + QSysInfo::currentCpuArchitecture());
    EXPECT_EQ(view.width(), 610);
    // The program's own version and build number are filled in when it is configured.
    EXPECT_TRUE(
        QRegularExpression("^[0-9]+(\\.[0-9]+)*$").match(tq::BrindlewickAboutView::builtVersion()).hasMatch())
        << tq::BrindlewickAboutView::builtVersion().toStdString();
    EXPECT_TRUE(
        QRegularExpression("^[0-9]+(\\.[0-9]+)*$").match(tq::BrindlewickAboutView::builtBuild()).hasMatch())
        << tq::BrindlewickAboutView::builtBuild().toStdString();
    EXPECT_EQ(tq::BrindlewickAboutView([] {}).versionLabel()->text(),
              tq::BrindlewickAboutView::versionLine(tq::BrindlewickAboutView::builtVersion(),
                                                    tq::BrindlewickAboutView::builtBuild(),
                                                    QSysInfo::currentCpuArchitecture()));
    EXPECT_DOUBLE_EQ(tq::BrindlewickProductMark::nameSize(64), 21.76);
    EXPECT_DOUBLE_EQ(tq::BrindlewickProductMark::nameSize(68), 23.12);
    pictures::grab(view, tq::panel(), "about");
}

TEST(About, QuestionMarkAndTheButtonOpenTheManual) {
    int opened = 0;
    tq::BrindlewickAboutView view([&] { ++opened; }, "2.1", "417");
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::keyClick(&view, Qt::Key_Question);
    EXPECT_EQ(opened, 1);
    QTest::mouseClick(view.manualButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(view.manualButton()->text(), "Help · User Manual");
    EXPECT_FALSE(view.manualButton()->accessibleDescription().isEmpty());
}

TEST(Splash, FloatsWithoutInputForTwoAndAHalfSecondsThenBringsTheWindowForward) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    tq::BrindlewickStartupController startup;
    startup.show(&main);
    QWidget* panel = startup.panel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), QSize(680, 340));
    EXPECT_TRUE(panel->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(panel->windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_NE(QApplication::activeWindow(), panel);
    EXPECT_EQ(panel->accessibleName(), "Lorvane Brindlewick is starting");
    QTest::qWait(1000);
    EXPECT_TRUE(startup.panel());
    QTest::qWait(tq::BrindlewickStartupController::durationMs);
    EXPECT_FALSE(startup.panel());
    EXPECT_EQ(QApplication::activeWindow(), &main);
}

TEST(Splash, WithoutItsPictureShowsBlackWithTheStrips) {
    tq::BrindlewickStartupView plain(std::nullopt, nullptr);
    const QImage image = pictures::grab(plain, Qt::black, "splash-without-picture");
    EXPECT_TRUE(pictures::near(image.pixelColor(340, 170), Qt::black));
    tq::BrindlewickStartupView pictured;
    const QImage full = pictures::grab(pictured, Qt::black, "splash");
    EXPECT_FALSE(pictures::near(full.pixelColor(340, 170), Qt::black, 4));
    // The mark and the footer are there in both.
    for (const QImage* picture : {&image, &full}) {
        int bright = 0;
        for (int y = 24; y < 92; ++y)
            for (int x = 24; x < 400; ++x)
                if (picture->pixelColor(x, y).lightness() > 200) ++bright;
        EXPECT_GT(bright, 50);
    }
}

TEST(Splash, AWindowClosedMeanwhileIsNotBroughtBack) {
    auto* main = new QWidget;
    main->show();
    tq::BrindlewickStartupController startup;
    startup.show(main);
    main->close();
    QTest::qWait(tq::BrindlewickStartupController::durationMs + 200);
    EXPECT_FALSE(startup.panel());
    EXPECT_FALSE(main->isVisible());
    delete main;
}

// A window the user opened while the splash showed (a floating rack) stays in front of the main
// window when the splash goes.
TEST(Splash, AWindowOpenedMeanwhileStaysInFront) {
    QWidget main;
    main.resize(400, 300);
    main.show();
    tq::BrindlewickStartupController startup;
    startup.show(&main);
    QWidget rack;
    rack.resize(300, 200);
    rack.show();
    rack.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rack));
    QTest::qWait(tq::BrindlewickStartupController::durationMs + 200);
    EXPECT_FALSE(startup.panel());
    EXPECT_EQ(QApplication::activeWindow(), &rack);
}

} // namespace
