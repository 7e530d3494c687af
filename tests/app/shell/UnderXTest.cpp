// Under a private X server with real input events (xdotool): a click on the splash reaches the
// window beneath it, the splash shows its picture without a compositor, the event monitor opens one settings
// event per X input event, however the platform delivers it, and Escape, the wheel and Return go where a user
// means them: to an open menu before its window, to the page rather than an unfocused control, back to the
// editor. The test runs its own program again on the X server (Qt's platform cannot change inside one
// process); the children run only there.
#include "main/app/BrindlewickStartupController.hpp"
#include "main/app/EventMonitor.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/WheelFocus.hpp"

#include <QDoubleSpinBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <map>
#include <set>

#include "tests/support/TestSupport.hpp"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

namespace support = tq::testsupport;

TEST(UnderX, RealInputEvents) {
    const pid_t server = support::startVirtualDisplay();
    if (server <= 0) GTEST_SKIP() << "no Xvfb";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("TQ_SPLASH_CHILD", "1", 1);
    const auto result =
        support::runProcess({"/proc/self/exe", "--gtest_filter=UnderXChild.*"}, support::ErrorStream::merged);
    unsetenv("TQ_SPLASH_CHILD");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    support::stopVirtualDisplay(server);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 4 tests"), std::string::npos) << result.output;
}

void xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const auto result = support::runProcess(command);
    ASSERT_EQ(result.exitCode, 0) << result.error;
}

TEST(UnderXChild, ClicksPassThroughTheSplash) {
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
    xdotool({"mousemove", std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"});
    QTest::qWait(500);
    EXPECT_TRUE(startup.panel()); // still shown: the click went through it
    EXPECT_EQ(clicks, 1);
}

// The X server's picture of the screen, from a third-party tool.
QImage screenshot() {
    support::ScratchFolder scratch("tq-splash.");
    const std::string file = scratch.file("screen.png");
    const auto result = support::runProcess({"import", "-window", "root", file});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    return QImage(QString::fromStdString(file));
}

// Samples across the middle of the splash, where its picture lies under no strip: none may be black
// or the window beneath.
void expectSplashPicture(const QImage& screen, const QRect& splash, const QColor& beneath) {
    ASSERT_FALSE(screen.isNull());
    for (const double across : {0.2, 0.35, 0.5, 0.65, 0.8})
        for (const double down : {0.45, 0.55, 0.65}) {
            const QPoint at(splash.left() + int(across * splash.width()),
                            splash.top() + int(down * splash.height()));
            const QColor colour = screen.pixelColor(at);
            EXPECT_GT(std::max({colour.red(), colour.green(), colour.blue()}), 24)
                << "black at " << at.x() << "," << at.y();
            EXPECT_NE(colour.rgb(), beneath.rgb())
                << "the window beneath shows at " << at.x() << "," << at.y();
        }
}

// Xvfb runs no compositor: the splash shows its picture from the moment it is shown, before the
// program returns to its event loop (a main thread busy opening a file), and after.
TEST(UnderXChild, TheSplashIsOpaqueWithoutACompositor) {
    if (!std::getenv("TQ_SPLASH_CHILD")) GTEST_SKIP() << "runs inside the X server test";
    const QColor grey(0x80, 0x80, 0x80);
    QWidget beneath;
    beneath.setGeometry(0, 0, 1280, 1024);
    QPalette fill = beneath.palette();
    fill.setColor(QPalette::Window, grey);
    beneath.setPalette(fill);
    beneath.setAutoFillBackground(true);
    beneath.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&beneath));
    QTest::qWait(300);
    tq::BrindlewickStartupController startup;
    startup.show(&beneath);
    const QRect splash = startup.panel()->geometry();
    {
        SCOPED_TRACE("before the event loop runs");
        expectSplashPicture(screenshot(), splash, grey);
    }
    ASSERT_TRUE(QTest::qWaitForWindowExposed(startup.panel()));
    QTest::qWait(300);
    {
        SCOPED_TRACE("once drawn");
        expectSplashPicture(screenshot(), splash, grey);
    }
}

// Notes the settings event current at every delivery of an input event, by the X event it came
// from (its kind and time): one X event must show exactly one settings event.
class DeliveryProbe : public QObject {
  public:
    std::map<std::pair<int, unsigned long>, std::set<tq::Uuid>> byEvent;
    bool eventFilter(QObject*, QEvent* event) override {
        int kind = 0;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Meta || key == Qt::Key_Alt)
                return false;
            kind = 1;
            break;
        }
        case QEvent::MouseButtonPress:
            kind = 2;
            break;
        case QEvent::MouseButtonRelease:
            kind = 3;
            break;
        case QEvent::MouseMove:
            if (!(static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) return false;
            kind = 4;
            break;
        case QEvent::Wheel:
            kind = 5;
            break;
        default:
            return false;
        }
        byEvent[{kind, static_cast<QInputEvent*>(event)->timestamp()}].insert(
            tq::ParameterUndoContext::event);
        return false;
    }
};

TEST(UnderXChild, OneSettingsEventPerXInputEvent) {
    if (!std::getenv("TQ_SPLASH_CHILD")) GTEST_SKIP() << "runs inside the X server test";
    DeliveryProbe probe;
    qApp->installEventFilter(&probe);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new QLineEdit(&window);
    column->addWidget(field);
    window.setGeometry(200, 200, 400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QObject owner;
    tq::ToolWindows tools(nullptr);
    tq::EventMonitor::Routes routes;
    routes.owner = &owner;
    routes.mainWindow = [&]() -> QWidget* { return &window; };
    tq::EventMonitor monitor(routes, &tools);
    qApp->installEventFilter(&monitor);

    const QPoint centre = field->mapToGlobal(field->rect().center());
    const std::string x = std::to_string(centre.x()), y = std::to_string(centre.y());
    xdotool({"mousemove", x, y, "click", "1"});
    QTest::qWait(200);
    xdotool({"type", "--delay", "50", "abc"});
    xdotool({"key", "ctrl+z", "shift+Left"});
    xdotool({"mousedown", "1"});
    xdotool(
        {"mousemove", std::to_string(centre.x() + 20), y, "mousemove", std::to_string(centre.x() + 40), y});
    xdotool({"mouseup", "1", "click", "4", "click", "5"});
    QTest::qWait(500);
    qApp->removeEventFilter(&monitor);
    qApp->removeEventFilter(&probe);

    std::set<tq::Uuid> all;
    std::map<int, int> kinds;
    for (const auto& [event, ids] : probe.byEvent) {
        EXPECT_EQ(ids.size(), 1u) << "kind " << event.first << " at " << event.second;
        all.insert(ids.begin(), ids.end());
        ++kinds[event.first];
    }
    EXPECT_EQ(all.size(), probe.byEvent.size()); // and no two X events shared one
    EXPECT_EQ(kinds[1], 5);                      // a, b, c, z, Left
    EXPECT_EQ(kinds[2], 2);                      // the click and the drag's press
    EXPECT_EQ(kinds[3], 2);
    EXPECT_GE(kinds[4], 1);
    EXPECT_GE(kinds[5], 2);
}

// A menu open over a tool window takes Escape and the window stays; the wheel over an unfocused
// spin box scrolls its page; Return in a field commits it and Space then reaches the editor.
TEST(UnderXChild, EscapeWheelAndReturnGoWhereMeant) {
    if (!std::getenv("TQ_SPLASH_CHILD")) GTEST_SKIP() << "runs inside the X server test";
    tq::WheelFocus::install();
    tq::FieldFocus::install();
    QObject owner;
    QWidget main;
    main.setGeometry(40, 40, 300, 120);
    tq::ToolWindows tools(nullptr);
    tq::EventMonitor::Routes routes;
    routes.owner = &owner;
    routes.mainWindow = [&]() -> QWidget* { return &main; };
    tq::EventMonitor monitor(routes, &tools);
    qApp->installEventFilter(&monitor);

    // Escape with a menu open over a tool window.
    auto* content = new QWidget();
    QWidget* tool = tools.show(QStringLiteral("Rack"), content, 300, 200);
    tool->move(400, 100);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tool));
    tool->activateWindow();
    QTest::qWait(200);
    QMenu menu(content);
    int removed = 0;
    QObject::connect(menu.addAction(QStringLiteral("Delete point")), &QAction::triggered, &menu,
                     [&] { ++removed; });
    menu.popup(tool->mapToGlobal(QPoint(30, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    QTest::qWait(200);
    xdotool({"key", "Escape"});
    QTest::qWait(400);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_TRUE(tool->isVisible());
    // Open again, the window closing takes it along.
    menu.popup(tool->mapToGlobal(QPoint(30, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    tool->close();
    QTest::qWait(200);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(removed, 0);

    // The wheel over an unfocused spin box in a scrolling page.
    QScrollArea page;
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    auto* duration = new QDoubleSpinBox;
    duration->setRange(0, 10);
    duration->setValue(1);
    column->addWidget(duration);
    column->addSpacing(900);
    page.setWidget(rows);
    page.setWidgetResizable(true);
    page.setGeometry(100, 400, 300, 200);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const QPoint over = duration->mapToGlobal(duration->rect().center());
    xdotool({"mousemove", std::to_string(over.x()), std::to_string(over.y())});
    QTest::qWait(100);
    xdotool({"click", "5", "click", "5"});
    QTest::qWait(400);
    EXPECT_GT(page.verticalScrollBar()->value(), 0);
    EXPECT_EQ(duration->value(), 1);
    EXPECT_FALSE(duration->hasFocus());

    // Type a value, Return, then Space: the editor has it.
    struct Editor : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
    } editor;
    editor.setFocusPolicy(Qt::StrongFocus);
    auto* panel = new QVBoxLayout(&editor);
    auto* gain = new QLineEdit(QStringLiteral("0.00"));
    double committed = 0;
    QObject::connect(gain, &QLineEdit::returnPressed, gain, [&] { committed = gain->text().toDouble(); });
    panel->addStretch();
    panel->addWidget(gain);
    editor.setGeometry(500, 400, 300, 150);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    tq::FieldFocus::shared().setEditor(&editor);
    const QPoint field = gain->mapToGlobal(gain->rect().center());
    xdotool({"mousemove", std::to_string(field.x()), std::to_string(field.y()), "click", "1"});
    QTest::qWait(200);
    xdotool({"key", "ctrl+a"});
    xdotool({"key", "minus"});
    xdotool({"type", "--delay", "30", "24"});
    xdotool({"key", "Return"});
    QTest::qWait(300);
    EXPECT_EQ(committed, -24);
    EXPECT_TRUE(editor.hasFocus());
    editor.keys.clear();
    xdotool({"key", "space"});
    QTest::qWait(300);
    EXPECT_EQ(gain->text(), "-24");
    EXPECT_EQ(editor.keys, QList<int>{Qt::Key_Space});
    tq::FieldFocus::shared().setEditor(nullptr);
    qApp->removeEventFilter(&monitor);
}

} // namespace
