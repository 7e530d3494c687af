// The tool-window registry: one window per title at the user's geometry, the laboratory's utility
// window, docked titles, the focused history and autosaved geometry.
#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"

#include "tests/support/TestSupport.hpp"

#include <QApplication>
#include <QDataStream>
#include <QIODevice>
#include <QGuiApplication>
#include <QScreen>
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

// A saved widget geometry as the toolkit writes it (its third version) on the primary screen, with
// every rectangle `frame`.
QByteArray storedGeometry(const QRect& frame) {
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << frame << frame << qint32(0) << quint8(0)
           << quint8(0) << qint32(QGuiApplication::primaryScreen()->geometry().width()) << frame;
    return bytes;
}

// Whatever the settings file holds, a restored window opens on a screen, no larger than its area:
// sizes of 1e9, places far off each side, a frame wider than the screen at its edge.
TEST(ToolWindows, ARestoredGeometryIsFittedToTheScreens) {
    tq::testsupport::ScratchFolder folder;
    QSettings settings(QString::fromStdString(folder.file("frames.conf")), QSettings::IniFormat);
    tq::ToolWindows tools(&settings);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* what;
        QRect stored;
    } cases[] = {
        {"huge", QRect(0, 0, 1000000000, 1000000000)},
        {"huge and far", QRect(1000000000, 1000000000, 1000000000, 1000000000)},
        {"far left and up", QRect(-1000000000, -1000000000, 400, 300)},
        {"far right and down", QRect(1000000000, 1000000000, 400, 300)},
        {"wider than the screen at its edge", QRect(area.right() - 10, area.top(), area.width() * 3, 200)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        settings.setValue(QStringLiteral("Tonquill.plot.case"), storedGeometry(c.stored));
        QWidget window;
        window.resize(400, 300);
        tools.setAutosaveName(&window, QStringLiteral("Tonquill.plot.case"));
        EXPECT_TRUE(area.contains(window.geometry())) << window.geometry().x() << "," << window.geometry().y()
                                                      << " " << window.width() << "x" << window.height();
        EXPECT_GT(window.width(), 0);
        // Shown and stored again, it stays within the screen.
        window.show();
        QCoreApplication::processEvents();
        EXPECT_LE(window.width(), area.width());
        EXPECT_LE(window.height(), area.height());
        window.close();
    }
    // A frame that fits is kept as it was.
    const QRect fits(area.left() + 20, area.top() + 30, 420, 310);
    settings.setValue(QStringLiteral("Tonquill.plot.case"), storedGeometry(fits));
    QWidget window;
    tools.setAutosaveName(&window, QStringLiteral("Tonquill.plot.case"));
    EXPECT_EQ(window.size(), fits.size());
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
