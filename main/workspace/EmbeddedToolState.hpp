#pragma once
// EmbeddedToolState: which tool is shown inside which dock tab. Twenty-four tool titles open in
// the dock instead of a window of their own; present() puts one in a tab (unhiding the tab and
// showing the dock area), replacing what that tab held. An item keeps a factory of the tool's
// widget, so the dock and an expanded window each get their own widget over the same models.
// Items live for the process and are not stored. Main thread only.
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <set>

class QWidget;

namespace tq {

class WorkspacePreferences;
class WorkspaceTools;

class EmbeddedToolState : public QObject {
    Q_OBJECT
  public:
    // Makes a new widget of the tool (ownership passes to the caller); may return null when the
    // tool has no further widget to give.
    using Factory = std::function<QWidget*()>;

    struct Item {
        QString title;
        Factory view;
        double width = 0;
        double height = 0;
        int serial = 0; // the generation that presented it: tells a replaced item apart
    };

    // Null models mean the shared instances; both must outlive the state.
    explicit EmbeddedToolState(WorkspaceTools* tools = nullptr, WorkspacePreferences* preferences = nullptr,
                               QObject* parent = nullptr);
    static EmbeddedToolState& shared();

    // The tool titles that open inside the dock.
    static const std::set<QString>& names();

    const std::map<QString, Item>& items() const { return items_; }
    const Item* item(const QString& tab) const;
    int generation() const { return generation_; }

    void present(const QString& title, Factory view, double width, double height);
    // Removes the tool shown in `tab` (the back button, or a command that shows the tab's own view).
    void remove(const QString& tab);
    void clear();

  signals:
    void itemsChanged();
    void generationChanged(int generation);

  private:
    WorkspaceTools& tools() const;
    WorkspacePreferences& preferences() const;

    WorkspaceTools* tools_;
    WorkspacePreferences* preferences_;
    std::map<QString, Item> items_;
    int generation_ = 0;
};

} // namespace tq
