#pragma once
// WorkspacePreferences: the current workspace layout, the user's saved named layouts and the nine
// built-in job layouts. Every assignment of the current layout is stored at once as JSON bytes
// under "Brindlewick.workspace.v1"; the saved layouts under "Brindlewick.layouts.v1" when
// persistSaved() (or save) runs. Layouts read from storage are validated once, when loaded.
// Saved layouts are decoded one by one: an unreadable entry is skipped, and the stored map's bytes
// are kept under "Brindlewick.layouts.v1.unreadable" before the map is first written over, so
// nothing the user saved is lost to one bad entry. Main thread only.
#include "main/workspace/WorkspaceLayout.hpp"

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class QSettings;

namespace tq {

class WorkspaceTools;

class WorkspacePreferences : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* workspaceKey = "Brindlewick.workspace.v1";
    static constexpr const char* layoutsKey = "Brindlewick.layouts.v1";
    static constexpr const char* unreadableKey = "Brindlewick.layouts.v1.unreadable";

    // `settings` may be null (in memory only); `tools` supplies the theme, keys and tab that `save`
    // records (the shared instance when null). Both must outlive the model.
    explicit WorkspacePreferences(QSettings* settings, WorkspaceTools* tools = nullptr,
                                  QObject* parent = nullptr);
    static WorkspacePreferences& shared();

    // The nine job layout names in menu order.
    static const std::vector<std::string>& jobs();
    // The built-in layout of a job name (any other name gives "Default").
    static WorkspaceLayout jobLayout(const std::string& name);

    const WorkspaceLayout& value() const { return value_; }
    void setValue(const WorkspaceLayout& layout);
    // Changes some fields of the current layout as one assignment.
    void update(const std::function<void(WorkspaceLayout&)>& change);

    const std::map<std::string, WorkspaceLayout>& saved() const { return saved_; }
    // Replaces the saved layouts in memory; persistSaved() stores them.
    void setSaved(const std::map<std::string, WorkspaceLayout>& saved);

    void save(const std::string& name);
    void preset(const std::string& name);
    void fit(double width);
    void persistSaved();
    // Asks for a name through the installed Dialogs and saves under it.
    void promptSave();

  signals:
    void valueChanged();
    void savedChanged();

  private:
    QSettings* settings_;
    WorkspaceTools* tools_;
    WorkspaceLayout value_;
    std::map<std::string, WorkspaceLayout> saved_;
    std::optional<QByteArray> unreadable_;
};

} // namespace tq
