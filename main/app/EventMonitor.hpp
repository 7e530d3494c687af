#pragma once
// EventMonitor: the application's input monitor, installed on the application object. Every left
// or right button press or release, left-button drag, key press and wheel event opens one
// settings-undo window (ParameterUndoContext::beginEvent), once per event however many widgets
// it passes through, before any widget handles it (a modifier key pressed alone is no key press).
// Key presses then go through the shell's key
// rules before menu shortcuts and the focused widget see them: custom workspace shortcuts while
// the main window is key; Meta+Z and Meta+Shift+Z (the settings undo keys) to the key tool
// window's settings history or the document's undo; Escape closes a tool window, unless a field
// there holds typing (Escape reverts that first). While a popup (a menu, a combo box's list) is
// open every key is the popup's: no rule acts. A popup left open over a window that hides is
// closed with it, so it can choose nothing. A consumed key press is consumed in every later
// delivery too (the shortcut query and the press itself).
// Main thread only.
#include <QObject>
#include <QPointF>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace tq {

class ToolWindows;

class EventMonitor : public QObject {
    Q_OBJECT
  public:
    // What the key rules act on. `owner` stands for the application delegate: once it is gone the
    // monitor only opens settings-undo windows and passes every event on.
    struct Routes {
        QPointer<QObject> owner;
        std::function<QWidget*()> mainWindow;
        // Custom workspace shortcuts; returns whether the key was taken. Unset: none.
        std::function<bool(QKeyEvent*)> customShortcuts;
        // The document's undo and redo, used when the key tool window has no settings history.
        std::function<void()> undo;
        std::function<void()> redo;
    };

    EventMonitor(Routes routes, ToolWindows* tools, QObject* parent = nullptr);

    Routes& routes() { return routes_; }

    // Whether a key press is one of the settings undo keys: 1 undo, 2 redo, 0 neither.
    static int settingsUndoKey(const QKeyEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool handleKey(QKeyEvent* event);
    bool samePress(const QKeyEvent* event) const;
    // Closes the popups opened from `window`.
    void closePopupsOf(const QWidget* window);

    Routes routes_;
    ToolWindows* tools_;
    // The key window when the last popup of no parent opened.
    QPointer<QWidget> popupOrigin_;
    // The key press being delivered: its shortcut query and the press share one input event.
    struct Press {
        const QEvent* event = nullptr;
        int type = 0;
        int key = 0;
        int modifiers = 0;
        unsigned long timestamp = 0;
        bool open = false;
        bool consumed = false;
    } press_;
    // The pointer event last taken, to know its later deliveries.
    struct Pointer {
        int type = 0;
        int button = 0;
        int buttons = 0;
        unsigned long timestamp = 0;
        QPointF global;
        bool operator==(const Pointer&) const = default;
    } pointer_;
};

} // namespace tq
