// The interactive launch: the main window around the factory's content, the look, the monitor,
// the splash and the handed-over files.
#include "main/app/AppDelegate.hpp"
#include "main/app/ApplicationLook.hpp"
#include "main/app/EventMonitor.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AppDelegate, LaunchBuildsTheDarkMainWindowAroundTheContent) {
    int made = 0;
    tq::AppDelegate::contentFactory() = [&](tq::Studio&, tq::AppDelegate&) -> QWidget* {
        ++made;
        return new QLabel(QStringLiteral("content"));
    };
    QStringList opened;
    {
        tq::AppDelegate delegate;
        delegate.openDocuments = [&](const QStringList& files) { opened += files; };
        delegate.open({QStringLiteral("/tmp/before.wav")}); // before launch: queued
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(delegate.pendingOpenURLs(), QStringList{"/tmp/before.wav"});
        int menus = 0;
        delegate.buildMenus = [&](tq::AppDelegate&) { ++menus; };
        delegate.launch();

        QMainWindow* window = delegate.window();
        ASSERT_TRUE(window);
        EXPECT_TRUE(delegate.studio());
        EXPECT_EQ(made, 1);
        EXPECT_EQ(menus, 1);
        EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick");
        EXPECT_EQ(window->size(), QSize(1420, 910));
        EXPECT_EQ(window->minimumSize(), QSize(1080, 800));
        EXPECT_EQ(window->palette().color(QPalette::Window), QColor::fromRgbF(0.135f, 0.15f, 0.17f));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(QGuiApplication::desktopFileName(), "audio.lorvane.brindlewick");
        EXPECT_EQ(QApplication::style()->name(), "fusion");
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), tq::workspaceColor());
        // Queued ones open once the window has been drawn; one handed over meanwhile waits behind.
        delegate.open({QStringLiteral("/tmp/meanwhile.wav")});
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_FALSE(delegate.startup().panel());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 5000));
        EXPECT_TRUE(delegate.startup().panel()); // the splash came with them
        EXPECT_EQ(opened, (QStringList{"/tmp/before.wav", "/tmp/meanwhile.wav"}));
        EXPECT_TRUE(delegate.pendingOpenURLs().isEmpty());
        delegate.open({QStringLiteral("/tmp/after.flac")}); // after that: at once
        // The logo is drawn off the main thread and becomes the icon when it is ready.
        EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::windowIcon().isNull(); }, 5000));
        EXPECT_EQ(opened.size(), 3);
        ASSERT_TRUE(delegate.monitor());
        EXPECT_EQ(delegate.monitor()->routes().mainWindow(), window);
    }
    tq::AppDelegate::contentFactory() = nullptr;
    tq::Dialogs::install(nullptr);
}

TEST(ApplicationLook, PaletteFollowsTheTheme) {
    const QPalette slate = tq::themePalette(QStringLiteral("Slate"));
    EXPECT_EQ(slate.color(QPalette::Window), tq::themeWorkspace("Slate"));
    EXPECT_EQ(slate.color(QPalette::Base), tq::canvasColor());
    EXPECT_EQ(slate.color(QPalette::Button), tq::themePanel("Slate"));
    EXPECT_EQ(slate.color(QPalette::WindowText), tq::textColor());
    EXPECT_EQ(slate.color(QPalette::Highlight), tq::accent());
    EXPECT_EQ(slate.color(QPalette::Mid), tq::lineColor());
    tq::WorkspaceTools tools(nullptr);
    tq::installApplicationLook(*qApp, &tools);
    tools.setTheme(QStringLiteral("Graphite"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), tq::themeWorkspace("Graphite"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Button), tq::themePanel("Graphite"));
    tools.setTheme(QStringLiteral("Slate"));
}

} // namespace
