#pragma once
// WorkspaceTools: the workspace customisations that are not part of the layout: the dock's selected
// tool tab, the theme name and the custom shortcut letters by action, with a one-line status
// message. Reads its three settings once at construction; every assignment of tab, theme or
// bindings is written through at once. One shared instance over the application's settings;
// tests make their own over a private QSettings. Main thread only.
#include <QObject>
#include <QString>

#include <map>

class QSettings;

namespace tq {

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
