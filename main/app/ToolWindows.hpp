#pragma once
// ToolWindows: the registry of tool windows. At most one top-level window per tool title: asking
// for a tool again replaces the content of its window and brings it forward at the position and
// size the user left it; closing a tool window only hides it. The registry also keeps, per title,
// the tool's own settings history (so settings undo acts on the tool whose window is key), and
// saves the geometry of windows that carry an autosave name. Titles that open inside the main
// window's dock are handed to `presentDocked`, which the workspace dock sets. Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

class QSettings;

namespace tq {

class LocalSettingsHistory;
class MetadataModel;

class ToolWindows : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* titlePrefix = "Lorvane Brindlewick · ";

    // `settings` keeps the autosaved geometry (the application's settings when null).
    explicit ToolWindows(QSettings* settings = nullptr, QObject* parent = nullptr);
    static ToolWindows& shared();

    // Presents a tool inside the dock when its title is a docked title; returns whether it did.
    // Unset until the workspace dock exists: every tool then opens in a window.
    std::function<bool(const QString& title, QWidget* content, int width, int height)> presentDocked;

    // Shows `content` as the tool `title` (width × height for a new window); returns the window,
    // or null when the tool went into the dock. The registry takes ownership of `content`.
    QWidget* show(const QString& title, QWidget* content, int width, int height);
    // The same as a utility panel: a new window of it floats above the normal windows.
    QWidget* showUtility(const QString& title, QWidget* content, int width, int height);
    // The same, always in a window of its own, also for a docked title: what a tool's Expand opens.
    QWidget* showWindow(const QString& title, QWidget* content, int width, int height);
    // Shows the audio laboratory: a new window of it is a utility window above the others.
    QWidget* tools(QWidget* laboratory);

    // The one tagging model of the program, made with the registry and kept for the whole run; the
    // tagging tools all show this instance.
    MetadataModel& metadata() const { return *metadata_; }
    // Registers the tagging model's settings history under "Metadata studio" and shows the studio
    // (in the dock, as a docked title). Defined with the tagging views.
    void metadataWindow();

    const std::map<QString, QPointer<QWidget>>& windows() const { return windows_; }
    QWidget* window(const QString& title) const;
    // Closes the tool's window and removes it from the registry (its content goes with it).
    void forget(const QString& title);

    // Registers (or replaces) the settings history of a tool; null removes it.
    void setSettingsHistory(const QString& title, LocalSettingsHistory* history);
    LocalSettingsHistory* settingsHistory(const QString& title) const;
    // The settings history of the key window's tool, or none.
    LocalSettingsHistory* focusedSettingsHistory() const;
    // Whether `window` is one of the registry's tool windows.
    bool isToolWindow(const QWidget* window) const;

    // Restores the window's geometry stored under `name` (fitted to the screens) and saves it there on every move, resize
    // and close. An empty name stops saving.
    void setAutosaveName(QWidget* window, const QString& name);

  signals:
    // A window the registry made is about to close; `title` is its full window title.
    void windowClosing(const QString& title);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* present(const QString& title, QWidget* content, int width, int height, bool utility,
                     bool mayDock = true);

    QSettings* settings_;
    MetadataModel* metadata_;
    std::map<QString, QPointer<QWidget>> windows_;
    std::map<QString, QPointer<LocalSettingsHistory>> histories_;
    // Where the keyboard focus was when each tool window was asked for.
    std::map<QString, QPointer<QWidget>> origins_;
};

// Centres a top-level window on its screen's available area (the primary screen's before it is
// shown).
void centreOnScreen(QWidget* window);
// Brings a window's geometry onto the screens: no larger than the available area of the screen it
// lies on most (else the nearest one), and wholly inside it. A restored geometry passes through
// here, whatever the settings file held.
void fitToScreens(QWidget* window);

// The compact-tool flag: whether a tool view is shown in its compact (docked) form. The dock sets it
// on the views it hosts; a view reads it for itself or the nearest container that has it.
void setCompactTool(QWidget* view, bool compact);
bool compactTool(const QWidget* view);
// Whether the view itself (not a container) carries the flag.
bool carriesCompactTool(const QWidget* view);

} // namespace tq
