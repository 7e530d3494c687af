#pragma once
// DetachedRackController: the floating effects rack of one Studio. It owns one top-level panel
// (a tool window that stays above the main window), made on the first show() and reused after
// every close, and keeps Studio::rackDetached in step with it: true while the panel is shown,
// false however it closes (title bar, dock(), the event monitor's Escape), because the panel's
// close event calls windowWillClose().
//
// The panel is 940 × 720 at first, never smaller than 780 × 640, centred when no frame is saved;
// its frame is kept under "TonquillDetachedRack" by the tool-window registry. Its content is a
// DetachedRackView. Studio::detachedRack() makes the controller as a child of the Studio; the
// panel goes with it. Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tq {

class DetachedRackController;
class Studio;

// The panel: a plain top-level widget whose close event tells the controller.
class DetachedRackWindow : public QWidget {
    Q_OBJECT
  public:
    explicit DetachedRackWindow(DetachedRackController& controller);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPointer<DetachedRackController> controller_;
};

class DetachedRackController : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* title = "Lorvane Brindlewick · Effects rack";
    static constexpr const char* toolName = "Effects rack";
    static constexpr const char* autosaveName = "TonquillDetachedRack";
    static constexpr int width = 940;
    static constexpr int height = 720;
    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 640;

    explicit DetachedRackController(Studio& studio);
    ~DetachedRackController() override;

    // Opens the panel (made on first use) or shows it again as it was; marks the rack detached.
    void show();
    // Closes the panel, if any, and marks the rack docked.
    void dock();
    // The panel is closing, however: the rack is docked again.
    void windowWillClose();

    // Null until the first show().
    QWidget* window() const { return window_; }
    Studio* studio() const;

  private:
    QPointer<Studio> studio_;
    QPointer<DetachedRackWindow> window_;
};

} // namespace tq
