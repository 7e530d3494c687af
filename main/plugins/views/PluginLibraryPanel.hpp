#pragma once
// PluginLibraryPanel: every installed VST3 and LV2 effect in one searchable, groupable list; a
// click on a row adds its effect to the active document's rack. Top to bottom on a panel surface
// in the plug-ins colour: the heading, the controls (search, the format buttons, rescan, "Group
// by"), a divider, and a row of the group index (135 wide) beside the results. The lists are
// recomputed when either manager or the browsing state announces a change, never per paint; rows
// are painted by delegates of two list views, so only the rows in sight are drawn.
//
// CompactEffectBrowser: the same panel with its own browsing state, at least 320 high.
// Main thread only.
#include "main/plugins/views/PluginBrowserState.hpp"

#include <QWidget>

class QAbstractButton;
class QLineEdit;
class QListView;
class QStandardItemModel;

namespace tq {

class RackPluginManager;
class SegmentedControl;
class Studio;
class VST3Manager;

class PluginLibraryPanel : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* heading = "PLUG-IN EFFECTS · VST3 / LV2";
    static constexpr const char* idleMessage = "Select a VST3 bundle, then scan its effects.";
    static constexpr int indexWidth = 135;
    static constexpr int rowHeight = 25;

    PluginLibraryPanel(Studio& studio, VST3Manager& vst, RackPluginManager& au, QWidget* parent = nullptr);
    ~PluginLibraryPanel() override;

    PluginBrowserState& state() { return *state_; }
    // The filtered items, the group names of the index, and the rows of the selected group.
    const std::vector<PluginBrowserItem>& items() const { return items_; }
    const std::vector<QString>& groups() const { return groups_; }
    const std::vector<PluginBrowserItem>& visible() const { return visible_; }
    // Counts of the index, "All" first.
    std::vector<std::pair<QString, int>> groupEntries() const;

    // Whether a row adds now: a document open, idle, compare off, the VST3 manager not loading
    // and a free slot in the rack.
    bool canAdd() const;
    // Adds the item's effect, checking canAdd() again; an LV2 row adds only when the component at
    // its index is still the plug-in it was made from.
    void add(const PluginBrowserItem& item);
    // The rescan button's action.
    void rescan();
    // An LV2 refusal's "Try again": the bundle in `folder` is tried afresh, whatever was remembered
    // of it.
    void tryAgain(const QString& folder);

    // The hover text of a row.
    static QString rowHelp(const PluginBrowserItem& item);

    // Parts, for hosts and tests.
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* formatButton(const QString& format) const;
    QAbstractButton* rescanButton() const { return rescan_; }
    SegmentedControl* groupingControl() const { return grouping_; }
    QListView* groupIndex() const { return index_; }
    QListView* results() const { return results_; }
    // The texts under the rows as shown now (empty state, progress, issues, message).
    QStringList notes() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class GroupModel;
    class ResultModel;
    void recompute();
    // The managers changed: the rows are made again from their lists.
    void reload();
    void refreshControls();
    // The first scan of the installed effects, once.
    void startFirstScan();
    void activateResult(int row);

    Studio& studio_;
    VST3Manager& vst_;
    RackPluginManager& au_;
    PluginBrowserState* state_;
    std::vector<PluginBrowserItem> all_;
    std::vector<PluginBrowserItem> items_;
    std::vector<QString> groups_;
    std::vector<PluginBrowserItem> visible_;
    bool appeared_ = false;
    // Whether the first scan of the installed effects has started (after the panel appeared).
    bool scanStarted_ = false;
    // Set while the first scan waits for the studio to finish what it is busy with.
    QMetaObject::Connection waitForStudio_;
    bool issuesOpen_ = false;

    QLineEdit* search_ = nullptr;
    std::vector<QAbstractButton*> formats_;
    QAbstractButton* rescan_ = nullptr;
    SegmentedControl* grouping_ = nullptr;
    QListView* index_ = nullptr;
    QListView* results_ = nullptr;
    GroupModel* groupModel_ = nullptr;
    ResultModel* resultModel_ = nullptr;
    QString hovered_;
};

class CompactEffectBrowser : public QWidget {
    Q_OBJECT
  public:
    CompactEffectBrowser(Studio& studio, VST3Manager& vst, RackPluginManager& au, QWidget* parent = nullptr);
    PluginLibraryPanel* panel() const { return panel_; }

  private:
    PluginLibraryPanel* panel_;
};

} // namespace tq
