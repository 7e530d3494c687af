#include "main/app/QuitGuard.hpp"

#include "main/app/MenuCalls.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QSessionManager>

#include <cmath>

namespace tq {

QuitGuard::QuitGuard(Studio& studio, QObject* parent) : QObject(parent), studio_(studio) {
    terminate = [] { QCoreApplication::exit(0); };
    // An approval stands only for the work it was given for.
    connect(&studio_, &Studio::changed, this, [this] { allowed_ = false; });
    connect(&studio_, &Studio::sessionsChanged, this, [this] { allowed_ = false; });
}

bool QuitGuard::holdsWork(const Studio& studio) {
    // Every open document, not only the active one: effects set up in another tab are work too.
    for (const Session& session : studio.sessions())
        if (studio.documentHoldsWork(session.id)) return true;
    if (!studio.rack().empty()) return true;
    if (studio.selectionGainDB() != 0) return true;
    for (const EnvelopePoint& point : studio.envelopePoints())
        if (std::abs(point.gain - 1) > 1e-6) return true;
    return false;
}

bool QuitGuard::confirmExit() {
    AudioRecorder& recorder = studio_.recorder();
    if (recorder.recording() || recorder.pending()) {
        menucalls::showAudioDevices(studio_);
        recorder.setMessage(QString::fromLatin1(recordingMessage));
        return false;
    }
    // An opening may never end (a stalled file system): quitting gives it up rather than wait.
    if (studio_.busy() && !studio_.cancelOpening()) {
        AlertRequest request;
        request.message = QStringLiteral("An operation is still running");
        request.informative = QStringLiteral("Wait for it to finish before closing Lorvane Brindlewick.");
        request.buttons = {QStringLiteral("OK")};
        Dialogs::current().alert(request);
        return false;
    }
    if (!holdsWork(studio_)) return true;
    AlertRequest request;
    request.message = QStringLiteral("Close Lorvane Brindlewick?");
    request.informative = QStringLiteral(
        "There are edits or processing settings in this session. Save any work you want to keep before "
        "quitting. This check may also appear for work you have already exported.");
    request.buttons = {QStringLiteral("Keep Open"), QStringLiteral("Quit")};
    return Dialogs::current().alert(request) == 1;
}

void QuitGuard::install(QWidget* mainWindow) {
    mainWindow_ = mainWindow;
    if (mainWindow) mainWindow->installEventFilter(this);
    // The end after the last window is ours to decide: Qt would quit without asking.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &QuitGuard::lastWindowClosed);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &QuitGuard::commitData, Qt::DirectConnection);
}

void QuitGuard::quit() {
    if (!confirmExit()) return;
    ending_ = true;
    terminate();
}

bool QuitGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_ && event->type() == QEvent::Close && !ending_) {
        if (!confirmExit()) {
            event->ignore();
            return true;
        }
        allowed_ = true;
    }
    return QObject::eventFilter(watched, event);
}

void QuitGuard::lastWindowClosed() {
    // Tool windows may outlive the main window; the end comes with the last of them.
    if (ending_ || (mainWindow_ && mainWindow_->isVisible())) return;
    if (allowed_ || confirmExit()) {
        ending_ = true;
        terminate();
    } else if (mainWindow_) {
        // Refused with no window left: bring the editor back rather than run unseen.
        mainWindow_->show();
    }
}

void QuitGuard::commitData(QSessionManager& manager) {
    if (ending_) return;
    bool allowed = false;
    if (manager.allowsInteraction()) {
        allowed = confirmExit();
        manager.release();
    } else {
        // No question may be asked: only an end that loses nothing goes ahead.
        const AudioRecorder& recorder = studio_.recorder();
        const bool taken = recorder.recording() || recorder.pending() || holdsWork(studio_);
        allowed = !taken && (!studio_.busy() || studio_.cancelOpening());
    }
    if (allowed)
        ending_ = true;
    else
        manager.cancel();
}

} // namespace tq

#include "moc_QuitGuard.cpp"
