#pragma once
// ParameterUndoContext: process-wide state that groups setting changes into undo steps: the
// input event being handled, the current left-button gesture, whether changes may be recorded
// now, and the suppression depth. The input-event hook calls beginEvent() for every input event
// before any view sees it. Plain state without locks: main thread only.
#include "main/audio/clip/Uuid.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tq {

class ParameterGroup;
class ParameterTracker;

// The input events that open a recording window, numbered as the event monitor reports them.
enum class InputEventType {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    leftMouseDragged = 6,
    keyDown = 10,
    scrollWheel = 22,
};

class ParameterUndoContext {
  public:
    ParameterUndoContext() = delete;

    static Uuid event;
    static std::optional<Uuid> gesture;
    static bool active;
    static int depth;

    // The wall clock that stamps merged changes; replaceable so the 0.5 s rule can be checked
    // without sleeping.
    static std::function<std::chrono::system_clock::time_point()> now;

    // Opens a new recording window for one input event. A block queued on the main event loop
    // closes it again once the event has been handled, unless another event began meanwhile.
    static void beginEvent(InputEventType type);

    // Recording suppressed while alive: for programmatic changes (replaying a step, loading a
    // preset, restoring a document's state). Nests.
    class Suppression {
      public:
        Suppression() { ++depth; }
        ~Suppression() { --depth; }
        Suppression(const Suppression&) = delete;
        Suppression& operator=(const Suppression&) = delete;
    };

    // Makes the programmatic changes made while alive exactly one step, whatever input event is
    // current. The event identity is put back afterwards together with `active` (and the
    // tracker's open step, when a tracker is given): otherwise the pending end-of-event block of
    // the current input event would no longer recognise its event, recording would stay open
    // after the event, and later timer or job changes would be merged into this step.
    class OneStep {
      public:
        explicit OneStep(ParameterTracker* tracker = nullptr);
        ~OneStep();
        OneStep(const OneStep&) = delete;
        OneStep& operator=(const OneStep&) = delete;

      private:
        bool savedActive;
        Uuid savedEvent;
        ParameterTracker* tracker;
        std::shared_ptr<ParameterGroup> savedGroup;
    };
};

} // namespace tq
