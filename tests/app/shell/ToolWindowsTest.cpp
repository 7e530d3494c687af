// The tool-window registry: one window per title at the user's geometry, the laboratory's utility
// window, docked titles, the focused history and autosaved geometry.
#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"

#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ToolWindows, AToolShownTwiceKeepsOneWindowAtTheUsersGeometry) {
    tq::ToolWindows tools(nullptr);
    QWidget* window = tools.show(QStringLiteral("About Lorvane Brindlewick"), new QLabel("one"), 610, 510);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Lorvane Brindlewick · About Lorvane Brindlewick");
    EXPECT_EQ(window->size(), QSize(610, 510));
    const QRect moved(150, 120, 700, 560);
    window->setGeometry(moved);
    window->close(); // hidden, kept
    QPointer<QLabel> second = new QLabel("two");
    EXPECT_EQ(tools.show(QStringLiteral("About Lorvane Brindlewick"), second, 200, 100), window);
    EXPECT_EQ(tools.windows().size(), 1u);
    EXPECT_EQ(window->geometry(), moved);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(second->window(), window);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->findChildren<QLabel*>().size(), 1); // the old content is gone
}

TEST(ToolWindows, TheLaboratoryIsAUtilityWindowAboveTheOthers) {
    tq::ToolWindows tools(nullptr);
    QWidget* laboratory = tools.tools(new QLabel("lab"));
    ASSERT_TRUE(laboratory);
    EXPECT_EQ(laboratory->windowType(), Qt::Tool);
    EXPECT_TRUE(laboratory->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(laboratory->windowTitle(), "Lorvane Brindlewick · Audio laboratory");
    EXPECT_EQ(laboratory->size(), QSize(760, 740));
    laboratory->close();
}

TEST(ToolWindows, DockedTitlesNeverMakeAWindow) {
    tq::ToolWindows tools(nullptr);
    QStringList docked;
    tools.presentDocked = [&](const QString& title, QWidget* content, int, int) {
        if (title != QLatin1String("Wave analysis")) return false;
        docked << title;
        delete content;
        return true;
    };
    EXPECT_EQ(tools.show(QStringLiteral("Wave analysis"), new QLabel, 500, 400), nullptr);
    EXPECT_EQ(docked, QStringList{"Wave analysis"});
    EXPECT_TRUE(tools.windows().empty());
    QWidget* own = tools.show(QStringLiteral("Keyboard cheat sheet"), new QLabel, 300, 200);
    EXPECT_TRUE(own);
    own->close();
}

TEST(ToolWindows, TheFocusedHistoryBelongsToTheKeyToolWindow) {
    tq::ToolWindows tools(nullptr);
    tq::LocalSettingsHistory history;
    QWidget* window = tools.show(QStringLiteral("Loop Builder window"), new QLabel, 300, 200);
    tools.setSettingsHistory(QStringLiteral("Loop Builder window"), &history);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(tools.focusedSettingsHistory(), &history);
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_EQ(tools.focusedSettingsHistory(), nullptr);
    tools.setSettingsHistory(QStringLiteral("Loop Builder window"), nullptr);
    QApplication::setActiveWindow(window);
    EXPECT_EQ(tools.focusedSettingsHistory(), nullptr);
    window->close();
}

TEST(ToolWindows, SavesTheGeometryOfWindowsWithAnAutosaveNameOnly) {
    tq::testsupport::ScratchFolder folder;
    QSettings settings(QString::fromStdString(folder.file("frames.conf")), QSettings::IniFormat);
    tq::ToolWindows tools(&settings);
    QWidget named, unnamed;
    tools.setAutosaveName(&named, QStringLiteral("Tonquill.plot.spectrum"));
    named.setGeometry(40, 50, 320, 240);
    named.show();
    unnamed.setGeometry(40, 50, 320, 240);
    unnamed.show();
    named.move(90, 80);
    unnamed.move(90, 80);
    QCoreApplication::processEvents();
    EXPECT_EQ(settings.allKeys(), QStringList{"Tonquill.plot.spectrum"});
    QWidget restored;
    tools.setAutosaveName(&restored, QStringLiteral("Tonquill.plot.spectrum"));
    EXPECT_EQ(restored.size(), named.size());
}

TEST(ToolWindows, CompactToolFlagIsFalseUnlessAContainerSetsIt) {
    QWidget dock, view(&dock), inner(&view);
    EXPECT_FALSE(tq::compactTool(&inner));
    tq::setCompactTool(&dock, true);
    EXPECT_TRUE(tq::compactTool(&inner));
    tq::setCompactTool(&view, false);
    EXPECT_FALSE(tq::compactTool(&inner));
}

} // namespace
