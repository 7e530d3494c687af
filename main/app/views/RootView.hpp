#pragma once
// RootView: the whole content of the main window. Four bands from top to bottom, 7 points from
// the window's edges and 6 apart: the command bar; the main row (library pane, editor workspace,
// file effects pane); the tool dock under its handle; the bottom bar (product footer, transport,
// output meters, maker footer). It owns the pane sizing: the three drag handles and the dock's
// height rule, and it refits the side panes when the main window (and no other) is resized. The
// band contents come from their own views; panes of subsystems not built yet keep their panel
// surfaces and sizes. Bands are rebuilt only when what they show changes; a play-head tick reaches
// only the ruler, the readout and the canvas overlay. Main thread only.
#include <QPointer>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QScrollArea;
class QStackedWidget;
class QDragEnterEvent;
class QDropEvent;

namespace tq {

class AppDelegate;
class Studio;
class WorkspacePreferences;
class WorkspaceTools;
class ResizeHandle;
class LibraryPane;
class EditorArea;
class TransportBar;
class PanelSurface;
class CompactOutputMeters;
class EffectsInspector;

class RootView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int padding = 7;
    static constexpr int bandSpacing = 6;
    static constexpr int rowSpacing = 7;
    static constexpr int commandBarHeight = 48;
    static constexpr int bottomBarHeight = 48;
    static constexpr int spectrumHeight = 180;

    // Null models mean the shared instances.
    explicit RootView(Studio& studio, WorkspacePreferences* preferences = nullptr,
                      WorkspaceTools* tools = nullptr, QWidget* parent = nullptr);
    ~RootView() override;

    // The main window's content factory, for AppDelegate::contentFactory().
    static QWidget* make(Studio& studio, AppDelegate& delegate);

    // The dock's floor and shown height now (the main window's content height decides).
    double minimumDynamicHeight() const;
    double dockHeight() const;
    // Stores the height the dock fits to for the current tab.
    void fitDynamicTool();

    // Panes, for tests and the renderer.
    QWidget* commandBar() const { return commandBar_; }
    QWidget* libraryPane() const;
    QWidget* centre() const;
    QWidget* rightPane() const { return rightPane_; }
    QWidget* liveSpectrumPane() const { return spectrumPane_; }
    QWidget* dock() const { return dock_; }
    QWidget* bottomBar() const { return bottomBar_; }
    CompactOutputMeters* outputMeters() const { return meters_; }
    ResizeHandle* leftHandle() const { return leftHandle_; }
    ResizeHandle* rightHandle() const { return rightHandle_; }
    ResizeHandle* dockHandle() const { return dockHandle_; }
    // Built on first use (it shows only with a document).
    EditorArea* editorArea();
    TransportBar* transport() const { return transport_; }

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Shows, hides and sizes the panes from the models.
    void relayout();
    // Puts the effects dock into the right pane, once.
    void effectsDock();
    void updateEnabled();
    void applyEnabled();
    // The main window's content height, when there is a main window.
    std::optional<double> contentHeight() const;
    // The dock's room: the content height less 480 (420 without a main window).
    double availableDockHeight() const;
    // The main row's height in this view's height, with the dock at `dock` or without it.
    int mainRowHeight(std::optional<double> dock) const;
    // The least height of the main row's panes (the compact spectrum left out).
    int mainRowMinimum() const;
    double contentWidth() const;
    // The title of the tool shown in the current dock tab, if any.
    std::optional<QString> embeddedTool() const;

    Studio& studio_;
    WorkspacePreferences* preferences_;
    WorkspaceTools* tools_;
    QWidget* commandBar_;
    LibraryPane* library_;
    QWidget* leftPane_;
    ResizeHandle* leftHandle_;
    PanelSurface* centre_;
    QStackedWidget* centreStack_;
    QWidget* emptyWorkspace_;
    EditorArea* editorArea_ = nullptr;
    QWidget* rightPane_;
    // The effects dock's panel; the dock goes in when the pane is first shown.
    PanelSurface* inspectorPanel_;
    EffectsInspector* inspector_ = nullptr;
    ResizeHandle* rightHandle_;
    QWidget* spectrumPane_;
    ResizeHandle* dockHandle_;
    QWidget* dock_;
    QWidget* bottomBar_;
    TransportBar* transport_;
    CompactOutputMeters* meters_;
    QPointer<QWidget> watchedWindow_;
    std::optional<double> leftAnchor_, rightAnchor_, dockAnchor_;
    // What updateEnabled() disabled around a view that stays enabled while busy.
    QList<QPointer<QWidget>> busyDisabled_;
    // The focus a busy state took from the window, given back when it ends.
    QPointer<QWidget> busyFocus_;
    // Whether the current dock tab showed a tool at the last change of the embedded tools.
    bool toolShown_ = false;
    // Whether the build of the parts that wait for a document was queued (at the first paint).
    bool deferredQueued_ = false;
    // Whether a pass of relayout() after a change of the panes' least heights is queued.
    bool relayoutQueued_ = false;
};

// A pane's drag handle: its whole rectangle takes the drag, in global coordinates, and shows the
// resize cursor while the pointer is over it. `moved` reports the translation since the press.
// A view that guards its own controls while the document model is busy carries this property
// set to true: the root view then keeps the path to it enabled and disables the rest, so a take,
// which holds busy, can still be stopped from the recording tool in the dock.
inline constexpr const char* kAnswersWhileBusy = "answersWhileBusy";

class ResizeHandle : public QWidget {
    Q_OBJECT
  public:
    ResizeHandle(Qt::Orientation orientation, const QColor& fill, bool capsule, const QString& name,
                 QWidget* parent = nullptr);

  signals:
    void started();
    void moved(double translation);
    void ended();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Qt::Orientation orientation_;
    QColor fill_;
    bool capsule_;
    std::optional<QPointF> press_;
};

} // namespace tq
