#pragma once
// ParameterEventFilter: the application-wide input hook of the settings history. Installed on the
// application object, it opens a recording window (ParameterUndoContext::beginEvent) for every
// left or right mouse-button press or release, left-button drag, key press and wheel event,
// before any widget sees it. It never consumes an event.
//
// Each input event is taken once, where the platform delivers it to its top-level window: a widget
// that receives the same event afterwards (forwarded by the window, or propagated to a parent)
// must not open a second window, or one user action would split into several undo steps. The
// shortcut override query of a key press also opens one, since a key press that triggers a
// shortcut is not delivered as a key press at all; it comes before anything is handled.
// Main thread only.
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/history/ParameterUndoContext.hpp"
#endif

#include <QObject>

#include <optional>

class QEvent;

namespace tq {

class ParameterEventFilter : public QObject {
    Q_OBJECT
  public:
    explicit ParameterEventFilter(QObject* parent = nullptr) : QObject(parent) {}

    // The recording-window type of an input event, or none for events that open no window.
    static std::optional<InputEventType> inputType(const QEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tq
