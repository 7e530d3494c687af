#include "main/workspace/views/WorkspacePresetMenu.hpp"

#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/WorkspaceSettingsView.hpp"

namespace tq {

WorkspacePresetMenu::WorkspacePresetMenu(WorkspacePreferences* preferences, QWidget* parent)
    : QMenu(QStringLiteral("Workspace"), parent),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()) {
    setToolTipsVisible(true);
    connect(this, &QMenu::aboutToShow, this, &WorkspacePresetMenu::rebuild);
    rebuild();
}

void WorkspacePresetMenu::rebuild() {
    clear();
    WorkspacePreferences* model = preferences_;
    addSection(QStringLiteral("Job layouts"));
    for (const std::string& name : WorkspacePreferences::jobs())
        connect(addAction(menuItemText(QString::fromStdString(name))), &QAction::triggered, this,
                [model, name] { model->preset(name); });
    addSection(QStringLiteral("Saved workspaces"));
    // std::map orders its keys by byte, which for UTF-8 is code point order.
    for (const auto& [name, layout] : model->saved())
        connect(addAction(menuItemText(QString::fromStdString(name))), &QAction::triggered, this,
                [model, name = name] { model->preset(name); });
    addSeparator();
    QAction* save = addAction(QStringLiteral("Save workspace…"));
    save->setToolTip(QStringLiteral("Name and save the current arrangement of workspace panels."));
    connect(save, &QAction::triggered, this, [model] { model->promptSave(); });
    connect(addAction(QStringLiteral("Customise workspace…")), &QAction::triggered, this,
            [] { showWorkspaceCustomisation(610, 700); });
}

} // namespace tq

#include "moc_WorkspacePresetMenu.cpp"
