#pragma once
// ControlKeys: Space and Return for the control that holds the keyboard focus, as the desktop's
// toolkits give them, in every window. Space presses a focused button, toggles a focused check box
// and opens a focused picker, ahead of the key equivalents that bind Space (the menu's
// Play / Pause, the transport's button): those run only where the focused control does not take
// Space itself (the waveform, a slider, a label, no focus). Fields keep Space as text, and a
// control of the program's own that takes Space says so by accepting the key's shortcut query.
// Return presses a focused push or tool button; elsewhere it goes on as before (to the window's
// default button in a dialog). An open list, picker or popup takes every key itself: no key
// equivalent of the window behind it runs while it is open. Main thread only.
#include <QObject>

class QKeyEvent;
class QWidget;

namespace tq {

class ControlKeys : public QObject {
    Q_OBJECT
  public:
    // Starts acting on the application's key presses; later calls do nothing.
    static void install();

    // Whether `control` acts on a Space of no modifier itself.
    static bool takesSpace(const QWidget* control);
    // Whether `control` is a button that Return presses (one Qt itself gives no Return).
    static bool pressedByReturn(const QWidget* control);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    ControlKeys() = default;
};

} // namespace tq
