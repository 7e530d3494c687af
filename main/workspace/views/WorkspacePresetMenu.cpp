#include "main/workspace/views/WorkspacePresetMenu.hpp"

#include "main/workspace/WorkspacePreferences.hpp"

namespace tq {

WorkspacePresetMenu::WorkspacePresetMenu(WorkspacePreferences* preferences, QWidget* parent)
    : QMenu(QStringLiteral("Workspace"), parent),
      preferences_(preferences ? preferences : &WorkspacePreferences::shared()) {
    setToolTipsVisible(true);
    connect(this, &QMenu::aboutToShow, this, &WorkspacePresetMenu::rebuild);
    rebuild();
}

std::function<void(int, int)>& WorkspacePresetMenu::customise() {
    static std::function<void(int, int)> opener;
    return opener;
}

void WorkspacePresetMenu::rebuild() {
    clear();
    WorkspacePreferences* model = preferences_;
    addSection(QStringLiteral("Job layouts"));
    for (const std::string& name : WorkspacePreferences::jobs())
        connect(addAction(QString::fromStdString(name)), &QAction::triggered, this,
                [model, name] { model->preset(name); });
    addSection(QStringLiteral("Saved workspaces"));
    // std::map orders its keys by byte, which for UTF-8 is code point order.
    for (const auto& [name, layout] : model->saved())
        connect(addAction(QString::fromStdString(name)), &QAction::triggered, this,
                [model, name = name] { model->preset(name); });
    addSeparator();
    QAction* save = addAction(QStringLiteral("Save workspace…"));
    save->setToolTip(QStringLiteral("Name and save the current arrangement of workspace panels."));
    connect(save, &QAction::triggered, this, [model] { model->promptSave(); });
    QAction* more = addAction(QStringLiteral("Customise workspace…"));
    more->setEnabled(bool(customise()));
    connect(more, &QAction::triggered, this, [] {
        if (customise()) customise()(610, 700);
    });
}

} // namespace tq
