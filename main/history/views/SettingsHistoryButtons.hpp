#pragma once
// SettingsHistoryButtons: the small Undo and Redo row that panels with a settings history of their
// own put in their header, followed by a caption naming the step Undo would undo ("No setting
// changes" when there is none). Each button is enabled by its own list alone; whether the history
// allows undo now is asked only when a button is pressed. The row follows the history's change
// signals and holds no state of its own. Main thread only.
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace tq {

class LocalSettingsHistory;

class SettingsHistoryButtons : public QWidget {
    Q_OBJECT
  public:
    explicit SettingsHistoryButtons(LocalSettingsHistory& history, QWidget* parent = nullptr);

    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    // The caption as shown (before eliding).
    QString caption() const;

  private:
    void refresh();

    QPointer<LocalSettingsHistory> history_;
    QPushButton* undo_;
    QPushButton* redo_;
    QWidget* caption_;
};

} // namespace tq
