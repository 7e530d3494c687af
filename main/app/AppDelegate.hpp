#pragma once
// AppDelegate: the interactive run of Marrowdeck. launch() creates the one Studio, sets the
// program's look, builds the dark main window (1420 × 910, at least 1080 × 800) around the content
// that the main window's factory makes, installs the event monitor, builds the menus, shows the
// splash over the window and opens the files handed over on the command line. Files that arrive
// before launch are queued. The monitor is removed when the delegate goes. Main thread only.
#include "main/app/BrindlewickStartupController.hpp"

#include <QMainWindow>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

namespace tq {

class EventMonitor;
class Studio;

class AppDelegate : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* windowTitle = "Lorvane Brindlewick";
    static constexpr const char* desktopFileName = "audio.lorvane.brindlewick";

    // Makes the main window's content over the studio. Set by the main window's code.
    using ContentFactory = std::function<QWidget*(Studio&, AppDelegate&)>;
    static ContentFactory& contentFactory();

    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The menu bar's builder (step 9 of the launch) and the opener of handed-over files (step 12);
    // both unset until their code exists.
    std::function<void(AppDelegate&)> buildMenus;
    std::function<void(const QStringList&)> openDocuments;
    // Given the files handed over before launch() once the studio exists, so that their read can
    // begin while the window is built, or the studio take over the one begun at the program's start
    // (openDocuments still opens them once it has been drawn).
    std::function<void(const QStringList&)> preloadDocuments;

    void launch();
    // Files handed over by the system: queued before launch and until the main window has first
    // been drawn (a second at most), opened at once afterwards.
    void open(const QStringList& files);

    QMainWindow* window() const { return window_; }
    Studio* studio() const { return studio_.get(); }
    EventMonitor* monitor() const { return monitor_; }
    BrindlewickStartupController& startup() { return startup_; }
    const QStringList& pendingOpenURLs() const { return pendingOpenURLs_; }

    // Shows the About box as its tool window.
    void showAbout(std::function<void()> openManual);

  private:
    QPointer<QMainWindow> window_;
    std::unique_ptr<Studio> studio_;
    EventMonitor* monitor_ = nullptr;
    BrindlewickStartupController startup_;
    QStringList pendingOpenURLs_;
    // From launch until the main window has first been drawn: documents handed over queue.
    bool waitingForWindow_ = false;
    // Opens the queued documents.
    void openPending();
    // Asks for the device list in the background, once the documents being read (if any) are in.
    void askForDevicesWhenIdle();
    // Runs `then` once `window` has been exposed (at once when it is), or after a second at most.
    void afterFirstExpose(QWidget* window, std::function<void()> then);
};

} // namespace tq
