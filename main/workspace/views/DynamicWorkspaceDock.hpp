#pragma once
// DynamicWorkspaceDock: the tabbed tool area of the main window's dynamic section: a strip (30
// high, scrolling sideways) of one strip button per visible tool tab, and under it the selected
// tab's content: the tool embedded in that tab when there is one, else the tab's own view. Tabs
// reorder by dragging (the tab moves as soon as the pointer enters another tab, and the order is
// stored at once) or with "Move left" / "Move right" in their context menu, counted in the full
// tab order, hidden tabs included. On a reorder the existing tab buttons are moved, never rebuilt,
// so a running drag keeps its source. Views of tabs are made through tabViews(), where each
// subsystem registers its tab's view; a tab without one shows its titled, empty panel.
// Main thread only.
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QHBoxLayout;
class QVBoxLayout;

namespace tq {

class EmbeddedToolState;
class Studio;
class StripToolButton;
class TabDragState;
class WorkspacePreferences;
class WorkspaceTools;

class DynamicWorkspaceDock : public QWidget {
    Q_OBJECT
  public:
    // Null models mean the shared instances.
    explicit DynamicWorkspaceDock(Studio& studio, QWidget* parent = nullptr, WorkspaceTools* tools = nullptr,
                                  WorkspacePreferences* layout = nullptr,
                                  EmbeddedToolState* embedded = nullptr);

    struct TabLook {
        QString title;
        QString symbol;
        QColor color;
    };
    static TabLook look(const QString& tab);
    static QString symbol(const QString& tab) { return look(tab).symbol; }

    // The view of a tab, given the studio and the height left for it; set by the tab's subsystem.
    using TabView = std::function<QWidget*(Studio& studio, int height)>;
    static std::map<QString, TabView>& tabViews();

    void moveLeft(const QString& tab);
    void moveRight(const QString& tab);

    TabDragState& dragState() const { return *dragState_; }
    // The strip's buttons in their shown order.
    std::vector<StripToolButton*> tabButtons() const;
    StripToolButton* tabButton(const QString& tab) const;
    // What the content area shows now.
    QWidget* content() const { return shown_; }

  private:
    void syncTabs();
    void syncSelection();
    void syncContent();
    StripToolButton* makeTab(const QString& tab);
    QWidget* ownView(const QString& tab);
    void move(const QString& tab, int offset);
    void focusOpenedPage();

    Studio& studio_;
    WorkspaceTools* tools_;
    WorkspacePreferences* layout_;
    EmbeddedToolState* embedded_;
    TabDragState* dragState_;
    QHBoxLayout* strip_;
    QWidget* stripRow_;
    QVBoxLayout* contentLayout_;
    std::map<QString, StripToolButton*> buttons_;
    std::vector<QString> order_;
    // Views kept while the dock lives, so a tab switch does not lose what a tool shows.
    std::map<QString, QWidget*> views_;
    struct Embedded {
        int serial = 0;
        QWidget* panel = nullptr;
        // Where the keyboard focus was when the tool opened: it goes back there as the tool closes.
        QPointer<QWidget> origin;
    };
    std::map<QString, Embedded> panels_;
    QPointer<QWidget> shown_;
    // Where the focus was when a command opened the page shown now.
    QPointer<QWidget> pageOrigin_;
    bool choosingTab_ = false;
    int viewHeight_ = 0;
};

} // namespace tq
