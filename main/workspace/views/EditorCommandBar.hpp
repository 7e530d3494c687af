#pragma once
// EditorCommandBar: the button groups that operate the waveform editor, placed by hosts in their
// own rows: the tool group (the editor tool and its "More" menu), the edit group (clipboard and
// destructive edits) and the view group (zoom, amplitude, markers, navigation). Groups hold no
// state: each button calls a Studio operation and re-reads its enabling rule at every change the
// studio publishes. The help texts name the shortcut after " · "; the buttons register none.
// Splitting a section, whose operation has not been built yet, is shown disabled. Main thread only.
#include <QColor>
#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace tq {

class Studio;
class WorkspacePreferences;

class EditorCommandBar : public QObject {
    Q_OBJECT
  public:
    // `settings` refreshes the groups when the workspace changes (the shared instance when null).
    EditorCommandBar(Studio& studio, WorkspacePreferences* settings = nullptr, QObject* parent = nullptr);

    // Each a row with spacing 3 of strip buttons in `tint` (the host's colour for the group).
    QWidget* toolGroup(bool labels, const QColor& tint, QWidget* parent = nullptr);
    QWidget* editGroup(bool labels, const QColor& tint, QWidget* parent = nullptr);
    QWidget* viewGroup(bool labels, const QColor& tint, QWidget* parent = nullptr);

    // Opens a tool: inside the dock when its title is a docked tool, else in its reused window.
    static void openTool(const QString& name, const std::function<QWidget*()>& view, int width, int height);

  private:
    // Connects `refresh` to every change of the models, for as long as `context` lives, and runs it.
    void follow(QWidget* context, const std::function<void()>& refresh);

    Studio& studio_;
    WorkspacePreferences* settings_;
};

} // namespace tq
