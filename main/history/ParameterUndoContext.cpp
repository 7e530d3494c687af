#include "main/history/ParameterUndoContext.hpp"

#include "main/history/ParameterTracker.hpp"

#include <QCoreApplication>
#include <QMetaObject>

namespace tq {

Uuid ParameterUndoContext::event = Uuid::random();
std::optional<Uuid> ParameterUndoContext::gesture;
bool ParameterUndoContext::active = false;
int ParameterUndoContext::depth = 0;
std::function<std::chrono::system_clock::time_point()> ParameterUndoContext::now = [] {
    return std::chrono::system_clock::now();
};

void ParameterUndoContext::beginEvent(InputEventType type) {
    if (type == InputEventType::leftMouseDown) gesture = Uuid::random();
    if (type == InputEventType::keyDown || type == InputEventType::scrollWheel) gesture.reset();
    const Uuid held = Uuid::random();
    event = held;
    active = true;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return; // no event loop to close the window: nothing dispatches input events either
    QMetaObject::invokeMethod(
        app,
        [held, type] {
            if (event != held) return;
            active = false;
            if (type == InputEventType::leftMouseUp) gesture.reset();
        },
        Qt::QueuedConnection);
}

ParameterUndoContext::OneStep::OneStep(ParameterTracker* tracker)
    : savedActive(active), savedEvent(event), tracker(tracker) {
    if (tracker) savedGroup = tracker->activeGroup;
    event = Uuid::random();
    active = true;
}

ParameterUndoContext::OneStep::~OneStep() {
    active = savedActive;
    event = savedEvent;
    // The step made here is then no longer the open one: whatever comes next starts its own.
    if (tracker) tracker->activeGroup = savedGroup;
}

} // namespace tq
