#pragma once
// AppMenus: the main window's menu bar and the action behind every item. Eight menus in this
// order: the application menu "Lorvane Brindlewick", "Help", "File", "Edit", "Effects", "Tools",
// "Transport", "View". Each item is a QAction with its key sequence (Ctrl for the design's
// Command, Alt for Option, Meta for Control) that calls one Studio operation or a tool; commands
// whose operation the program does not have yet stay out of the bar.
//
// Qt fires a shortcut only for an enabled action and asks nothing per key press, so validation
// (enabled states, the Undo and Redo titles named after the step they act on, the hover switch's
// check mark) runs whenever Studio publishes, the focused window or its settings history changes,
// and a menu is about to show. "Open Recent" is rebuilt each time it opens. The shortcuts work in
// every window of the application that no modal dialog shadows; a focused text field keeps its own
// editing keys (Space, Backspace, Ctrl+Z...), and when a view's button binds a key the menu also
// binds, the menu's command runs.
//
// It owns the quit guard: "Quit Lorvane Brindlewick", the main window's close, the last window and
// the desktop's logout all ask it. Main thread only.
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>

class QAction;
class QMenu;
class QMenuBar;

namespace tq {

class AppDelegate;
class LocalSettingsHistory;
class QuitGuard;
class Studio;

class AppMenus : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* manualFileName = "Lorvane Brindlewick User Manual.pdf";

    // Launch step 9: the bar on the delegate's main window and the guard on every way out.
    static AppMenus* makeMenu(AppDelegate& delegate);
    explicit AppMenus(AppDelegate& delegate);
    ~AppMenus() override;

    QMenuBar* menuBar() const;
    // An item by its action's name ("undo", "browseComputer"); null when the bar has none.
    QAction* action(const QString& name) const;
    const std::map<QString, QAction*>& actions() const { return actions_; }
    QMenu* menu(const QString& title) const;
    QMenu* openRecentMenu() const { return openRecent_; }
    QuitGuard& guard() const { return *guard_; }

    // Where the user manual is looked for: the installed data folder, share/brindlewick beside the
    // program's bin folder (the build tree has the same layout).
    QString dataFolder;
    static QString installedDataFolder();

    // Enabled states, titles and check marks of every item, now.
    void validate();
    // Fills "Open Recent" from the recent items: audio files, then projects, then "Clear Recent
    // History".
    void rebuildOpenRecent();
    void openRecentItem(QAction* item);
    void clearRecentItems();

    // Opens the user manual with the desktop's PDF application, or says it is missing.
    void userManual();
    void about();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Run = std::function<void()>;
    QMenu* addMenu(const QString& title);
    QAction* add(QMenu* menu, const QString& name, const QString& title, const QList<QKeySequence>& keys,
                 Run run);
    void build();
    void undoOrRedo(bool undo);
    void watchFocusedHistory(LocalSettingsHistory* history);

    AppDelegate& delegate_;
    Studio& studio_;
    QuitGuard* guard_;
    QPointer<QMenuBar> bar_;
    std::map<QString, QAction*> actions_;
    std::map<QString, QMenu*> menus_;
    QMenu* openRecent_ = nullptr;
    QPointer<LocalSettingsHistory> watchedHistory_;
    QList<QMetaObject::Connection> historyConnections_;
};

} // namespace tq
