// Studio: the recorder of takes. It reaches the studio through its host: the busy flag, stopping
// playback and opening the finished take as a new tab.
#include "main/devices/AudioRecorder.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ApplicationSettings.hpp"

namespace tq {

AudioRecorder& Studio::recorder() {
    if (!recorder_) {
        RecorderHost host;
        host.busy = [this] { return busy(); };
        host.setBusy = [this](bool value) { setBusy(value); };
        host.stopPlayback = [this] { stop(); };
        host.open = [this](const QString& path) { load({QUrl::fromLocalFile(path)}); };
        recorder_ = new AudioRecorder(std::move(host), AudioHardware::shared(), applicationSettings(), this);
    }
    return *recorder_;
}

} // namespace tq
