// The event monitor on real windows: one settings-undo event per input event wherever it lands,
// and the key rules for settings undo and Escape.
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/views/FieldFocus.hpp"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using tq::ParameterUndoContext;

namespace {

// Sees every delivery of an input event after the monitor and notes the settings-undo event that
// was current: one input event must show one event identity in all its deliveries.
class Probe : public QObject {
  public:
    std::vector<tq::Uuid> seen;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // A modifier pressed on its own is no input event: the id current then is an older one.
            if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Shift || key == Qt::Key_Alt)
                    break;
            }
            [[fallthrough]];
        case QEvent::Wheel:
            if (seen.empty() || !(seen.back() == ParameterUndoContext::event))
                seen.push_back(ParameterUndoContext::event);
            break;
        default:
            break;
        }
        return false;
    }
    size_t distinct() const { return std::set<tq::Uuid>(seen.begin(), seen.end()).size(); }
};

class Monitor : public ::testing::Test {
  protected:
    void SetUp() override {
        qApp->installEventFilter(&probe); // installed first, so it runs after the monitor
        auto* column = new QVBoxLayout(&main);
        column->addWidget(button = new QPushButton(QStringLiteral("Press"), &main));
        column->addWidget(field = new QLineEdit(&main));
        main.setGeometry(100, 100, 400, 300);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        routes.owner = &owner;
        routes.mainWindow = [this]() -> QWidget* { return &main; };
        routes.undo = [this] { ++undos; };
        routes.redo = [this] { ++redos; };
        monitor = std::make_unique<tq::EventMonitor>(routes, &tools);
        qApp->installEventFilter(monitor.get());
    }
    void TearDown() override {
        qApp->removeEventFilter(monitor.get());
        qApp->removeEventFilter(&probe);
    }
    void activate(QWidget& window) {
        window.show();
        window.raise();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    size_t eventsFor(const std::function<void()>& input) {
        probe.seen.clear();
        input();
        QCoreApplication::processEvents();
        return probe.distinct();
    }

    Probe probe;
    QObject owner;
    QWidget main;
    QPushButton* button = nullptr;
    QLineEdit* field = nullptr;
    tq::ToolWindows tools{nullptr};
    tq::EventMonitor::Routes routes;
    std::unique_ptr<tq::EventMonitor> monitor;
    int undos = 0, redos = 0;
};

TEST_F(Monitor, OpensOneSettingsEventPerInputEventInEveryWindow) {
    activate(main);
    EXPECT_EQ(eventsFor([&] { QTest::mouseClick(button, Qt::LeftButton); }), 2u); // press and release
    EXPECT_EQ(eventsFor([&] {
                  QTest::mousePress(button, Qt::LeftButton);
                  QTest::mouseMove(button, QPoint(5, 5));
                  QTest::mouseMove(button, QPoint(9, 7));
                  QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, QPoint(9, 7));
              }),
              4u);
    field->setFocus();
    EXPECT_EQ(eventsFor([&] { QTest::keyClick(field, Qt::Key_A); }), 1u);
    EXPECT_EQ(eventsFor([&] { QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier); }), 1u);
    EXPECT_EQ(eventsFor([&] {
                  // Delivered where the platform delivers it: to the top-level window.
                  QWheelEvent wheel(QPointF(20, 20), QPointF(120, 120), QPoint(), QPoint(0, 120),
                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                  QApplication::sendEvent(main.windowHandle(), &wheel);
              }),
              1u);

    // In a dialog and in a tool window just the same.
    QDialog dialog(&main);
    auto* inside = new QPushButton(QStringLiteral("OK"), &dialog);
    dialog.resize(200, 100);
    activate(dialog);
    EXPECT_EQ(eventsFor([&] { QTest::mouseClick(inside, Qt::LeftButton); }), 2u);
    EXPECT_EQ(eventsFor([&] { QTest::keyClick(inside, Qt::Key_Space); }), 1u);
    dialog.hide();
    auto* toolButton = new QPushButton(QStringLiteral("Tool"));
    QWidget* tool = tools.show(QStringLiteral("Some tool"), toolButton, 300, 200);
    activate(*tool);
    EXPECT_EQ(eventsFor([&] { QTest::mouseClick(toolButton, Qt::LeftButton); }), 2u);
}

TEST_F(Monitor, MetaZUndoesTheKeyToolsHistoryOrTheDocument) {
    activate(main);
    QTest::keyClick(field, Qt::Key_Z, Qt::MetaModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(redos, 1);
    // Ctrl+Z is the edit menu's, Meta+Alt+Z is nobody's: neither is routed here.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Z, Qt::MetaModifier | Qt::AltModifier);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(redos, 1);

    // A tool window with a registered history takes its own undo; one without falls back.
    tq::LocalSettingsHistory history;
    int asked = 0;
    history.allowed = [&] {
        ++asked;
        return false;
    };
    auto* plainTool = new QLineEdit();
    auto* historyTool = new QLineEdit();
    QWidget* plain = tools.show(QStringLiteral("Plain"), plainTool, 300, 100);
    QWidget* withHistory = tools.show(QStringLiteral("With history"), historyTool, 300, 100);
    tools.setSettingsHistory(QStringLiteral("With history"), &history);
    activate(*withHistory);
    QTest::keyClick(historyTool, Qt::Key_Z, Qt::MetaModifier);
    QTest::keyClick(historyTool, Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(undos, 1);
    activate(*plain);
    QTest::keyClick(plainTool, Qt::Key_Z, Qt::MetaModifier);
    EXPECT_EQ(undos, 2);
    // The main window never uses a tool's history.
    activate(main);
    QTest::keyClick(field, Qt::Key_Z, Qt::MetaModifier);
    EXPECT_EQ(undos, 3);
    EXPECT_EQ(asked, 2);

    // With a sheet open on the main window the keys pass on.
    QDialog sheet(&main);
    sheet.setWindowModality(Qt::WindowModal);
    auto* sheetField = new QLineEdit(&sheet);
    activate(sheet);
    QTest::keyClick(sheetField, Qt::Key_Z, Qt::MetaModifier | Qt::ShiftModifier);
    EXPECT_EQ(redos, 1);
}

TEST_F(Monitor, EscapeClosesAToolWindowOnly) {
    auto* content = new QLineEdit();
    QWidget* tool = tools.show(QStringLiteral("Escapable"), content, 300, 100);
    activate(*tool);
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_FALSE(tool->isVisible());
    // Shown again it is the same window.
    EXPECT_EQ(tools.show(QStringLiteral("Escapable"), new QLineEdit(), 300, 100), tool);

    // With a modifier, in the main window, in a dialog or in a window without a close button it
    // passes on.
    activate(*tool);
    QTest::keyClick(tool->focusWidget() ? tool->focusWidget() : tool, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(tool->isVisible());
    activate(main);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(main.isVisible());
    QDialog dialog(&main);
    auto* inDialog = new QLineEdit(&dialog);
    activate(dialog);
    QTest::keyClick(inDialog, Qt::Key_Escape); // the dialog's own Escape rejects it
    QWidget unclosable(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* inUnclosable = new QLineEdit(&unclosable);
    activate(unclosable);
    QTest::keyClick(inUnclosable, Qt::Key_Escape);
    EXPECT_TRUE(unclosable.isVisible());

    // A tool window with a sheet attached stays open.
    activate(*tool);
    QDialog sheet(tool);
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    QApplication::setActiveWindow(tool);
    QTest::keyClick(tool, Qt::Key_Escape);
    EXPECT_TRUE(tool->isVisible());
}

// Escape goes to what is open first: a menu, a combo box's list or a file panel closes and the
// tool window under it stays; only then does Escape close the tool window. Delivered as the
// platform delivers it, to the key window, from where Qt hands it to an open popup.
TEST_F(Monitor, EscapeGoesToAnOpenMenuListOrPanelFirst) {
    tq::FieldFocus::install();
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    auto* picker = new QComboBox();
    picker->addItems({"Bell", "Low shelf", "High shelf"});
    auto* typed = new QLineEdit();
    column->addWidget(picker);
    column->addWidget(typed);
    QWidget* tool = tools.show(QStringLiteral("Rack"), content, 300, 200);
    QMenu menu(content);
    int removed = 0;
    QObject::connect(menu.addAction(QStringLiteral("Delete point")), &QAction::triggered, &menu,
                     [&] { ++removed; });
    QFileDialog panel(tool, QStringLiteral("Export"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setWindowModality(Qt::WindowModal);

    const struct {
        const char* what;
        std::function<QWidget*()> open; // what Escape must close first (null: nothing)
        bool toolStays;
    } cases[] = {
        {"a menu",
         [&]() -> QWidget* {
             menu.popup(tool->mapToGlobal(QPoint(20, 20)));
             return &menu;
         },
         true},
        {"a combo box's list",
         [&]() -> QWidget* {
             picker->showPopup();
             return QApplication::activePopupWidget();
         },
         true},
        {"a file panel",
         [&]() -> QWidget* {
             panel.open();
             return &panel;
         },
         true},
        {"a field holding typing",
         [&]() -> QWidget* {
             typed->setFocus();
             QTest::keyClicks(typed, "12");
             return nullptr;
         },
         true},
        {"nothing", [&]() -> QWidget* { return nullptr; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        activate(*tool);
        QWidget* open = c.open();
        if (open) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(open));
        }
        QTest::keyClick(QApplication::focusWindow() ? QApplication::focusWindow() : tool->windowHandle(),
                        Qt::Key_Escape);
        QCoreApplication::processEvents();
        if (open) {
            EXPECT_FALSE(open->isVisible());
        }
        EXPECT_EQ(tool->isVisible(), c.toolStays);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_TRUE(typed->text().isEmpty()) << "Escape reverted the typing";

    // In the main window Escape passes on to the focused control.
    activate(main);
    field->setFocus();
    QTest::keyClick(main.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(removed, 0);
}

// A menu left open over a tool window that closes (by its close button, a command, a document
// closing) goes with it and chooses nothing.
TEST_F(Monitor, AMenuClosesWithItsWindowAndActsOnNothing) {
    auto* content = new QWidget();
    QWidget* tool = tools.show(QStringLiteral("Rack"), content, 300, 200);
    activate(*tool);
    int removed = 0;
    const struct {
        const char* what;
        QWidget* parent;
    } menus[] = {{"a menu of a control in the window", content},
                 {"a menu of no parent run from it", nullptr}};
    for (const auto& m : menus) {
        SCOPED_TRACE(m.what);
        activate(*tool);
        QMenu menu(m.parent);
        QAction* remove = menu.addAction(QStringLiteral("Delete point"));
        QObject::connect(remove, &QAction::triggered, &menu, [&] { ++removed; });
        QTimer::singleShot(0, tool, [&] {
            ASSERT_TRUE(menu.isVisible());
            tool->close();
        });
        // A menu that stayed open would hold the test: it is ended after a while, as a failure.
        bool stayed = false;
        QTimer::singleShot(5000, &menu, [&] {
            stayed = menu.isVisible();
            menu.close();
        });
        QAction* chosen = menu.exec(tool->mapToGlobal(QPoint(10, 10)));
        EXPECT_FALSE(stayed);
        EXPECT_EQ(chosen, nullptr);
        EXPECT_FALSE(menu.isVisible());
        EXPECT_FALSE(tool->isVisible());
    }
    EXPECT_EQ(removed, 0);
}

TEST_F(Monitor, WithoutItsOwnerItOnlyOpensSettingsEvents) {
    activate(main);
    routes.owner = nullptr;
    monitor->routes().owner = nullptr;
    EXPECT_EQ(eventsFor([&] { QTest::keyClick(field, Qt::Key_Z, Qt::MetaModifier); }), 1u);
    EXPECT_EQ(undos, 0);
}

} // namespace
