#pragma once
// WorkspaceTools: the workspace customisations that are not part of the layout: the dock's selected
// tool tab, the theme name and the custom shortcut letters by action, with a one-line status
// message. Reads its three settings once at construction; every assignment of tab, theme or
// bindings is written through at once. One shared instance over the application's settings;
// tests make their own over a private QSettings. Main thread only.
//
// It also carries the custom shortcuts (the sixteen bindable actions, Ctrl+Alt+Meta + letter) and
// the export and import of the workspace profile. The key handler runs Studio's operations, so it
// is defined with Studio's workspace operations (main/studio/StudioWorkspace.cpp).
#include <QObject>
#include <QString>

#include <map>
#include <vector>

class QKeyEvent;
class QSettings;

namespace tq {

class Studio;
class WorkspacePreferences;

class WorkspaceTools : public QObject {
    Q_OBJECT
  public:
    using Bindings = std::map<QString, QString>;

    static constexpr const char* tabKey = "Brindlewick.dock.tab";
    static constexpr const char* themeKey = "Brindlewick.theme";
    static constexpr const char* keysKey = "Brindlewick.keys";

    // `settings` may be null (in memory only); it must outlive the model.
    explicit WorkspaceTools(QSettings* settings, QObject* parent = nullptr);
    static WorkspaceTools& shared();

    const QString& tab() const { return tab_; }
    const QString& theme() const { return theme_; }
    const Bindings& bindings() const { return bindings_; }
    const QString& message() const { return message_; }

    void setTab(const QString& tab);
    void setTheme(const QString& theme);
    void setBindings(const Bindings& bindings);
    void setMessage(const QString& message);

    // The sixteen bindable action names, in settings order.
    static const std::vector<QString>& actions();
    static bool isAction(const QString& name);

    // Runs the action bound to Ctrl+Alt+Meta + the event's letter; returns whether it took the key.
    bool handle(const QKeyEvent* event, Studio& studio);
    // Assigns the letter typed for an action (blank clears it); reports through `message`.
    void setKey(const QString& action, const QString& text);
    // Save and open panels through the installed Dialogs; report through `message`. Null
    // preferences mean the shared instance.
    void exportProfile(WorkspacePreferences* preferences = nullptr);
    void importProfile(WorkspacePreferences* preferences = nullptr);

  signals:
    void tabChanged(const QString& tab);
    void themeChanged(const QString& theme);
    void bindingsChanged();
    void messageChanged(const QString& message);

  private:
    QSettings* settings_;
    QString tab_;
    QString theme_;
    Bindings bindings_;
    QString message_;
};

} // namespace tq
