// The input hook, driven with synthetic platform events sent to a top-level window.
#include "main/history/ParameterEventFilter.hpp"
#include "HistoryFixture.hpp"
#include "Knobs.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

using tq::ParameterUndoContext;

namespace {

class InputHook : public HistoryFixture {
  protected:
    void SetUp() override {
        HistoryFixture::SetUp();
        qApp->installEventFilter(&filter);
        own(tracker, steps);
        tracker.watch(&knobs, &Knobs::aChanged, &Knobs::a, &Knobs::setA, "a", "A");
    }
    void TearDown() override {
        qApp->removeEventFilter(&filter);
        HistoryFixture::TearDown();
    }
    void mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    void key() {
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &event);
    }
    void wheel() {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&window, &event);
    }
    void handled() { QCoreApplication::processEvents(); }

    tq::ParameterEventFilter filter;
    QWindow window;
    Knobs knobs;
    tq::ParameterTracker tracker;
    std::vector<std::shared_ptr<tq::ParameterGroup>> steps;
};

TEST_F(InputHook, MapsInputEventsToRecordingWindows) {
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    const auto gesture = ParameterUndoContext::gesture;
    ASSERT_TRUE(gesture);
    EXPECT_TRUE(ParameterUndoContext::active);
    mouse(QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(ParameterUndoContext::gesture, gesture);
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    handled();
    EXPECT_FALSE(ParameterUndoContext::active);
    EXPECT_FALSE(ParameterUndoContext::gesture);

    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    key();
    EXPECT_FALSE(ParameterUndoContext::gesture);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    wheel();
    EXPECT_FALSE(ParameterUndoContext::gesture);
    handled();

    // Hovering, and events delivered to anything but a top-level window, open nothing.
    mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    QObject plain;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(&plain, &press);
    EXPECT_FALSE(ParameterUndoContext::active);

    // A key press that triggers a shortcut only shows up as the override query.
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    handled();
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::sendEvent(&plain, &shortcut);
    EXPECT_TRUE(ParameterUndoContext::active);
    EXPECT_FALSE(ParameterUndoContext::gesture);
    handled();
}

TEST_F(InputHook, ADragIsOneStepAndTwoClicksAreTwo) {
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    knobs.setA(0.2);
    handled();
    for (double value : {0.4, 0.6, 0.8}) {
        wait(2000);
        mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        knobs.setA(value);
        handled();
    }
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    handled();
    ASSERT_EQ(steps.size(), 1u);

    for (double value : {1.0, 2.0}) {
        mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        handled();
        mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        knobs.setA(value);
        handled();
    }
    EXPECT_EQ(steps.size(), 3u);
    knobs.setA(5); // no input event: not recorded
    EXPECT_EQ(steps.size(), 3u);
    steps[0]->runUndo();
    EXPECT_EQ(knobs.a(), 0);
}

// Through real widgets, every event reaches the hook twice (the window, then the widget): a drag
// of a slider must still be one step, and two key presses on it 0.3 s apart one more.
TEST_F(InputHook, ASliderDragThroughRealWidgetsIsOneStep) {
    QWidget top;
    auto* layout = new QVBoxLayout(&top);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setFixedWidth(200);
    layout->addWidget(slider);
    QObject::connect(slider, &QSlider::valueChanged, &knobs, [&](int value) { knobs.setA(value); });
    top.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));

    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QPoint handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider).center();
    // Sent to the platform window, as the windowing system delivers them.
    QWindow* window = top.windowHandle();
    auto at = [&](int x) { return slider->mapTo(&top, QPoint(x, handle.y())); };
    QTest::mousePress(window, Qt::LeftButton, {}, at(handle.x()));
    handled();
    for (int x : {120, 150, 190}) {
        wait(1000);
        QTest::mouseMove(window, at(x));
        handled();
    }
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(190));
    handled();
    ASSERT_GT(knobs.a(), 50);
    ASSERT_EQ(steps.size(), 1u);

    slider->setFocus();
    wait(1000);
    QTest::keyClick(window, Qt::Key_Left);
    handled();
    wait(300);
    QTest::keyClick(window, Qt::Key_Left);
    handled();
    EXPECT_EQ(steps.size(), 2u);
    steps[1]->runUndo();
    steps[0]->runUndo();
    EXPECT_EQ(knobs.a(), 0);
}

} // namespace
