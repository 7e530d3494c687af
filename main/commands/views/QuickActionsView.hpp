#pragma once
// QuickActionsView: the command palette, a 644 × 500 window-modal sheet over the main window while
// Studio's quickActionsVisible is true. The user types into ActionSearch, moves the highlight with
// the arrow keys, runs the highlighted command with Return or any command with a click, stars
// favourites and leaves with Escape. The list is the catalogue through the shared quick action
// model's filter, rebuilt once per event-loop pass after a change of the studio, its documents or
// the model; rows are painted by a delegate, so only the rows in view are drawn. A run closes the
// palette first and starts the command 0.2 s later, unless a job has started meanwhile.
// Main thread only.
#include "main/commands/QuickAction.hpp"

#include <QDialog>
#include <QLineEdit>
#include <QListView>

#include <functional>
#include <vector>

class QLabel;

namespace tq {

class CommandRefresh;
class QuickActionModel;
class QuickActionRows;
class Studio;

// The palette's search field: its text is the model's query; Down, Up, Return and Escape move the
// highlight, run and close; every other key is the field's own.
class ActionSearch : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr int fieldHeight = 30;

    ActionSearch(QuickActionModel& model, QWidget* parent = nullptr);
    // The number of rows shown when the palette was last built.
    int count = 0;
    std::function<void()> cancel;
    std::function<void()> activate;
    // Takes the model's query when it differs from the text (the caret stays put while typing).
    void sync();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QuickActionModel& model_;
};

// The palette's list: rows painted by a delegate; a click on a star toggles the favourite, a click
// on the rest of an available row runs the command.
class QuickActionList : public QListView {
    Q_OBJECT
  public:
    explicit QuickActionList(QWidget* parent = nullptr);
    // The star's and the command's hit zones of a row, in viewport coordinates.
    QRect starRect(int row) const;
    QRect commandRect(int row) const;

    std::function<void(int row)> starClicked;
    std::function<void(int row)> commandClicked;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};

class QuickActionsView : public QDialog {
    Q_OBJECT
  public:
    static constexpr int sheetWidth = 644;
    static constexpr int sheetHeight = 500;
    // Pause between closing the sheet and running the command, in milliseconds.
    static constexpr int runDelay = 200;

    QuickActionsView(Studio& studio, QWidget* parent);

    // Shows the palette over `host`'s window while the studio's flag is true, and takes it down
    // when the flag turns false.
    static void attach(QWidget* host, Studio& studio);
    // The palette shown over `host`'s window now, or null.
    static QuickActionsView* shown(QWidget* host);

    // Runs `action` as the palette does: not when unavailable or busy; closes, then runs it after
    // the pause if the studio is still idle.
    void execute(const QuickAction& action);
    // The rows shown now.
    const std::vector<QuickAction>& rows() const;
    ActionSearch* search() const { return search_; }
    QuickActionList* list() const { return list_; }
    QLabel* emptyLabel() const { return empty_; }
    // Builds the list now (a pending rebuild included).
    void rebuild();
    // How many times the list was rebuilt.
    int rebuildCount() const { return rebuilds_; }

    void dismiss();

  public slots:
    void reject() override;

  private:
    void activateSelected();
    void keepSelectionVisible();

    Studio& studio_;
    QuickActionModel& model_;
    QuickActionRows* rows_;
    ActionSearch* search_;
    QuickActionList* list_;
    QLabel* empty_;
    CommandRefresh* refresh_;
    int rebuilds_ = 0;
    int shownSelected_ = -1;
    QString shownQuery_;
};

} // namespace tq
