#pragma once
// QuitGuard: the one question asked before the application ends. confirmExit() refuses while a
// recording take is prepared or running (it opens the audio devices tool with the recorder's
// message) or while a long operation holds busy (an opening of audio files or of a session is
// given up instead: it may never end), and asks "Close Lorvane Brindlewick?" when any
// open document, the rack, the pending selection gain or the gain envelope holds work. Every way
// out goes through it: the Quit command (quit()), the main window's close, the last window closing
// and the desktop's logout request. The application ends only through `terminate`. Alerts go
// through the dialog interface. Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QSessionManager;

namespace tq {

class Studio;

class QuitGuard : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* recordingMessage = "Stop and save your recording before quitting.";

    explicit QuitGuard(Studio& studio, QObject* parent = nullptr);

    // Whether ending now would lose work: the per-document test on every open document (its edits,
    // markers, audio only in memory, rack effects, snapshots), then the rack, the selection gain
    // and the envelope.
    static bool holdsWork(const Studio& studio);
    // The guard: true when the application may end now.
    bool confirmExit();

    // Watches the main window's close, the last window closing and the desktop's logout. Open tool
    // windows keep the application running after the main window closes.
    void install(QWidget* mainWindow);
    // "Quit Lorvane Brindlewick": the guard, then the end.
    void quit();

    // Ends the application (QCoreApplication::exit by default); tests record it instead.
    std::function<void()> terminate;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void lastWindowClosed();
    void commitData(QSessionManager& manager);

    Studio& studio_;
    QPointer<QWidget> mainWindow_;
    // The main window's close was allowed and nothing changed since: its last-window end does not
    // ask a second time.
    bool allowed_ = false;
    bool ending_ = false;
};

} // namespace tq
