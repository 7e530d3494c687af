#pragma once
// WorkspaceToolsSettings: the "Appearance & shortcuts" tool: the theme picker, export and import
// of the workspace profile, one key field per bindable action (each edit goes through
// WorkspaceTools::setKey, so a refused letter leaves the stored one and the status line says
// why), the reset of all custom keys, and the status line. An expanded form in its own window and
// a compact form in the dock (four rows of actions, filled column by column), told by the
// compact-tool flag, which may be set after construction. Main thread only.
#include "main/workspace/views/ToolForm.hpp"

#include <QString>

#include <map>

class QComboBox;
class QLabel;
class QLineEdit;

namespace tq {

class WorkspacePreferences;
class WorkspaceTools;

class WorkspaceToolsSettings : public ToolForm {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Appearance & shortcuts";
    static constexpr int preferredWidth = 590;
    static constexpr int preferredHeight = 650;
    // What stands for Ctrl+Alt+Meta beside each key field.
    static constexpr const char* chord = "Ctrl+Alt+Meta";

    // Null models mean the shared instances; both must outlive the view.
    explicit WorkspaceToolsSettings(WorkspaceTools* tools = nullptr,
                                    WorkspacePreferences* preferences = nullptr, QWidget* parent = nullptr);

    QLineEdit* keyField(const QString& action) const;
    QComboBox* themePicker() const { return theme_; }
    QLabel* status() const { return status_; }
    // The grid cell (row, column) of each action in the compact form.
    static std::pair<int, int> compactCell(int index) { return {index % 4, index / 4}; }

  protected:
    QWidget* build(bool compact) override;
    void forget() override;
    void refresh() override;

  private:
    QWidget* buildExpanded();
    QWidget* buildCompact();
    QComboBox* makeThemePicker(QWidget* parent);
    QLineEdit* makeKeyField(const QString& action, int width, QWidget* parent);

    WorkspacePreferences* preferences_;
    QComboBox* theme_ = nullptr;
    QLabel* status_ = nullptr;
    std::map<QString, QLineEdit*> fields_;
};

} // namespace tq
