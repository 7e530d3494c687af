#pragma once
// WorkspaceSettingsView: the "Workspace customisation" tool: the workspace menu, five size
// sliders, eight visibility switches, one switch per dock tab, the hover-definitions switch, the
// way to the appearance and shortcut settings, saving, deleting saved workspaces and "Reset view".
// A window form (a scrolling column) when it stands in its own window; a compact form (one row
// of buttons over a sideways-scrolling row of the three groups) when the dock shows it, told by
// the compact-tool flag, which may be set after construction. Every control reads the current
// layout whenever the model changes and writes straight to it, so everything is stored at once
// and a change made elsewhere shows at once. Main thread only.
#include "main/workspace/views/ToolForm.hpp"

#include <string>

class QMenu;

namespace tq {

class WorkspacePreferences;
class WorkspaceTools;

class WorkspaceSettingsView : public ToolForm {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Workspace customisation";

    // Null models mean the shared instances; both must outlive the view.
    explicit WorkspaceSettingsView(WorkspacePreferences* preferences = nullptr,
                                   WorkspaceTools* tools = nullptr, QWidget* parent = nullptr);

    // The "Delete saved workspace" menu of the form shown.
    QMenu* deleteMenu() const { return deleteMenu_; }

    // A slider's read-out: whole points for ranges above 1, else a whole percentage.
    static QString readout(double value, double upper);
    // A tab switch's label ("Effects" reads "Rack effects").
    static QString tabLabel(const std::string& tab);
    // Shows or hides a dock tab: the last visible tab stays; a hidden selected tab gives way to the
    // first visible one, in the tools and in the layout's toolTab.
    static void setTabShown(WorkspacePreferences& preferences, WorkspaceTools& tools, const std::string& tab,
                            bool shown);

  protected:
    QWidget* build(bool compact) override;
    void forget() override { deleteMenu_ = nullptr; }

  private:
    QWidget* buildWindow();
    QWidget* buildCompact();
    QWidget* sizeControls(QWidget* parent);
    QWidget* visibilityControls(QWidget* parent);
    QWidget* tabControls(QWidget* parent);
    QWidget* presetButton(QWidget* parent);
    QWidget* deleteButton(QWidget* parent);

    WorkspacePreferences& preferences_;
    QMenu* deleteMenu_ = nullptr;
};

// Shows the tool "Workspace customisation" on the shared models: inside the dock when the dock
// takes it, else in its reused window of width × height. Returns the window, or null when docked.
QWidget* showWorkspaceCustomisation(int width = 610, int height = 700);
// Shows the tool "Appearance & shortcuts" (590 × 650) the same way.
QWidget* showAppearanceAndShortcuts();

} // namespace tq
