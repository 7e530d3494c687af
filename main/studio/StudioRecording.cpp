// Studio: the recorder of takes. It reaches the studio through its host: the busy flag, stopping
// playback and opening the finished take as a new tab.
#include "main/devices/AudioRecorder.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ApplicationSettings.hpp"

#include <QTimer>

namespace tq {

AudioRecorder& Studio::recorder() {
    if (!recorder_) {
        RecorderHost host;
        host.busy = [this] { return busy(); };
        host.setBusy = [this](bool value) { setBusy(value); };
        host.stopPlayback = [this] { stop(); };
        host.open = [this](const QString& path) { load({QUrl::fromLocalFile(path)}); };
        host.tell = [this](const QString& message) {
            setStatus(message);
            // The take opening meanwhile reports itself when it is in: the word of the save stays.
            // The watch ends there, or after a minute should the take never come in.
            auto* watch = new QObject(this);
            QTimer::singleShot(60000, watch, &QObject::deleteLater);
            connect(this, &Studio::statusChanged, watch, [this, message, watch] {
                if (!status().startsWith(QStringLiteral("Opened "))) return;
                watch->deleteLater();
                setStatus(message);
            });
        };
        recorder_ = new AudioRecorder(std::move(host), AudioHardware::shared(), applicationSettings(), this);
    }
    return *recorder_;
}

} // namespace tq
