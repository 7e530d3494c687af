#pragma once
// WorkspacePresetMenu: the "Workspace" menu: the nine job layouts, the saved workspaces (sorted by
// code point), "Save workspace…" and "Customise workspace…". Its items are read from the model
// each time it opens, so a layout saved or deleted elsewhere shows at once. Main thread only.
#include <QMenu>

namespace tq {

class WorkspacePreferences;

class WorkspacePresetMenu : public QMenu {
    Q_OBJECT
  public:
    static constexpr const char* symbol = "rectangle.3.group";
    static constexpr const char* help =
        "Choose a job layout, recall a saved workspace, or customise panels and tool tabs";

    // Null preferences mean the shared instance.
    explicit WorkspacePresetMenu(WorkspacePreferences* preferences = nullptr, QWidget* parent = nullptr);

    // Fills the menu from the model (done each time it opens).
    void rebuild();

  private:
    WorkspacePreferences* preferences_;
};

} // namespace tq
