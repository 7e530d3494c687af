#pragma once
// The main window's left sidebar: the FILES, EDIT / PROCESS and HISTORY panels, their heights from
// the layout through SidebarSizing, with the two dividers between them; and the two views it
// shares with the editor area: the sidebar's tool grid and the empty workspace. The files list is
// rebuilt from Studio when it publishes a change of documents; the history list is a view over one
// model per open document, which follows its document's steps row by row (a step added, undone or
// redone changes one row whatever the history's length) and which a switch of documents swaps.
// Main thread only.
#include <QAbstractListModel>
#include <QString>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <cstddef>
#include <unordered_map>
#include <vector>

class QGridLayout;
class QListView;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tq {

class Studio;
class SidebarDivider;
class WorkspacePreferences;
class WorkspaceTools;

// The sidebar's tool grid: ten document tools, a divider, six window tools and the definitions switch.
class SidebarTools : public QWidget {
    Q_OBJECT
  public:
    SidebarTools(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools,
                 QWidget* parent = nullptr);
    // The tool colour class of a title.
    static QColor colourOf(const QString& title);
    QPushButton* button(const QString& title) const;
    QWidget* firstGrid() const { return first_; }
    // Lays the grids out for a view of `size`: two labelled columns where they fit its height,
    // else symbols alone in as many columns as its width takes, so that every tool stays in reach.
    void fitTo(QSize size);
    bool compact() const { return compact_; }

  private:
    void arrange();

    QWidget* first_;
    std::vector<QPushButton*> buttons_;
    std::vector<QGridLayout*> grids_;
    std::vector<QString> titles_;
    QVBoxLayout* column_ = nullptr;
    int fullHeight_ = 0;
    int columns_ = 2;
    bool compact_ = false;
};

// What the editor area shows while no document is open.
class EmptyWorkspace : public QWidget {
    Q_OBJECT
  public:
    explicit EmptyWorkspace(Studio& studio, QWidget* parent = nullptr);

  private:
    QProgressBar* progress_;
    QLabel* status_;
};

struct EditState;

// The rows of one document's history list: "Opened original" (or "Earlier steps removed" once
// the history's bounds have removed its oldest steps, so that its first state is no longer the
// audio as opened), then one row per undo step, oldest first. `follow` brings them to a list of
// steps by what changed: steps dropped at the oldest end, steps undone or replaced at the newest
// end, steps added there.
class HistoryRows : public QAbstractListModel {
    Q_OBJECT
  public:
    using QAbstractListModel::QAbstractListModel;
    // Whether the rows show a document (the list of no document has no rows at all).
    void setOpen(bool open);
    void follow(const std::vector<EditState>& history, bool trimmed = false);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    struct Step {
        QString label;
        // The step's identity: its settings group, or the audio buffers it holds.
        std::size_t identity = 0;
        bool operator==(const Step&) const = default;
    };
    static Step stepOf(const EditState& state);
    // The current state's row (the last) is drawn in another colour: a change of rows repaints it.
    void lastChanged(int previousLast);

    bool open_ = false;
    bool trimmed_ = false;
    std::vector<Step> steps_;
};

class LibraryPane : public QWidget {
    Q_OBJECT
  public:
    static constexpr double contentMinimum = 290;
    LibraryPane(Studio& studio, WorkspacePreferences& preferences, WorkspaceTools& tools,
                QWidget* parent = nullptr);

    // The three panel heights shown now.
    std::vector<double> panelHeights() const;
    QWidget* panel(int index) const { return panels_[size_t(index)]; }
    SidebarDivider* divider(int boundary) const { return dividers_[size_t(boundary)]; }
    QWidget* fileList() const { return files_; }
    QListView* historyList() const { return history_; }
    // "01:15.500" for a 75.5-second document.
    static QString durationText(double seconds);

    SidebarTools* tools() const { return sidebarTools_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sizePanels();
    void rebuildFiles();
    void followHistory();

    Studio& studio_;
    WorkspacePreferences& preferences_;
    QWidget* content_;
    std::vector<QWidget*> panels_;
    std::vector<SidebarDivider*> dividers_;
    QWidget* files_;
    QListView* history_;
    // One model per open document, by document identity; `noDocument_` while none is open.
    std::unordered_map<Uuid, HistoryRows*> historyRows_;
    HistoryRows* noDocument_;
    SidebarTools* sidebarTools_ = nullptr;
    QWidget* toolsViewport_ = nullptr;
};

// A scroll area without a frame on a clear background, for lists inside panels: no Tab stop of its
// own (its controls are).
QScrollArea* clearScrollArea(QWidget* content, QWidget* parent = nullptr);

} // namespace tq
