#include "main/devices/AudioHardware.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/NaturalOrder.hpp"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

const char* kWindowHint = " Choose a connected device in Audio devices & recording.";

} // namespace

AudioHardware& AudioHardware::shared() {
    static AudioHardware* registry = new AudioHardware(&applicationSettings());
    return *registry;
}

AudioHardware::AudioHardware(QSettings* settings, QObject* parent) : QObject(parent), settings_(settings) {
    outputUID_ = settings_->value(kOutputDeviceKey).toString();
    inputUID_ = settings_->value(kInputDeviceKey).toString();
    refresh();
}

void AudioHardware::setOutputUID(const QString& uid) {
    if (uid == outputUID_) return;
    outputUID_ = uid;
    emit outputUIDChanged();
}

void AudioHardware::setInputUID(const QString& uid) {
    if (uid == inputUID_) return;
    inputUID_ = uid;
    emit inputUIDChanged();
}

bool AudioHardware::nameBefore(const QString& a, const QString& b) {
    return naturalBefore(a, b);
}

std::vector<AudioDeviceInfo> AudioHardware::listed(const std::vector<DeviceRecord>& records) {
    std::vector<AudioDeviceInfo> list;
    QHash<QString, int> seen;
    for (const DeviceRecord& record : records) {
        const QString base =
            QString::fromStdString(record.hostApi) + u'/' + QString::fromStdString(record.name);
        const int occurrence = ++seen[base];
        if (record.inputs + record.outputs <= 0) continue;
        AudioDeviceInfo info;
        info.id = std::uint32_t(record.index + 1);
        info.uid = occurrence == 1 ? base : base + u'#' + QString::number(occurrence);
        info.name = QString::fromStdString(record.name);
        info.inputs = std::max(0, record.inputs);
        info.outputs = std::max(0, record.outputs);
        info.rate = record.rate;
        list.push_back(std::move(info));
    }
    std::stable_sort(list.begin(), list.end(), [](const AudioDeviceInfo& a, const AudioDeviceInfo& b) {
        return nameBefore(a.name, b.name);
    });
    return list;
}

void AudioHardware::refresh() {
    refreshed_ = std::chrono::steady_clock::now();
    const auto records = PortAudioSystem::shared().refresh();
    // A stream is open: the list in hand stays, and so do its ids.
    if (!records) return;
    std::vector<AudioDeviceInfo> list = listed(*records);
    if (list == devices_) return;
    devices_ = std::move(list);
    emit devicesChanged();
}

AudioDeviceInfo AudioHardware::resolve(const std::vector<AudioDeviceInfo>& devices, const QString& uid,
                                       std::uint32_t defaultID, bool input) {
    for (const AudioDeviceInfo& device : devices) {
        const bool identified = uid.isEmpty() ? device.id == defaultID : device.uid == uid;
        const int channels = input ? device.inputs : device.outputs;
        if (!identified || device.id == 0 || channels <= 0) continue;
        // The first match decides: a device without a usable rate is not passed over.
        if (std::isfinite(device.rate) && device.rate > 0) return device;
        break;
    }
    throw pluginError(std::string("No available ") + (input ? "input" : "output") + " device." + kWindowHint);
}

AudioDeviceInfo AudioHardware::selected(bool input) {
    const int index = PortAudioSystem::shared().defaultDevice(input);
    return resolve(devices_, input ? inputUID_ : outputUID_, index >= 0 ? std::uint32_t(index + 1) : 0,
                   input);
}

int AudioHardware::channelCount(std::uint32_t id, bool input) {
    if (id == 0) return 0;
    for (const DeviceRecord& record : PortAudioSystem::shared().devices())
        if (record.index + 1 == int(id)) return std::max(0, input ? record.inputs : record.outputs);
    return 0;
}

AudioDeviceInfo AudioHardware::playbackDevice() {
    if (captureActive_) throw pluginError("Stop recording before starting playback.");
    // One start resolves the output several times (its check, the player, the stream); re-reading
    // the list costs a PortAudio re-initialisation, so one read serves them all.
    if (std::chrono::steady_clock::now() - refreshed_ > kFreshList) refresh();
    const AudioDeviceInfo device = selected(false);
    const int channels = channelCount(device.id, false);
    if (channels <= 0 || !PortAudioSystem::shared().supportsOutput(int(device.id) - 1, channels, device.rate))
        throw pluginError(std::string("The output device disconnected.") + kWindowHint);
    return device;
}

std::unique_ptr<OutputStream> AudioHardware::configureOutput(OutputSource& source, double sourceRate,
                                                             std::uint32_t sourceChannels, double speed,
                                                             float volume) {
    const AudioDeviceInfo device = playbackDevice();
    if (!std::isfinite(device.rate) || !(device.rate > 0) || device.outputs <= 0)
        throw pluginError("The output device has no usable audio format. Choose another output in Audio "
                          "devices & recording.");
    const OutputDevice target{int(device.id) - 1, device.outputs, device.rate};
    return std::make_unique<OutputStream>(target, source, sourceRate, sourceChannels, speed, volume);
}

void AudioHardware::save() {
    settings_->setValue(kOutputDeviceKey, outputUID_);
    settings_->setValue(kInputDeviceKey, inputUID_);
    settings_->sync();
}

} // namespace tq
