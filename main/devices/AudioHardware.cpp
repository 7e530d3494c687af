#include "main/devices/AudioHardware.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/NaturalOrder.hpp"

#include <QFileSystemWatcher>
#include <QHash>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

const char* kWindowHint = " Choose a connected device in Audio devices & recording.";
// Documents hold no descriptors, so closing them would not help: the limit must be raised.
std::string descriptorsShort(int needed) {
    const auto [free, limit] = PortAudioSystem::descriptorsLeft();
    std::string text = "Too few files can be opened for playback to reach the output device: ";
    if (limit >= 0)
        text += std::to_string(free) + " of this program's limit of " + std::to_string(limit) +
                " open files are free, and playback needs " + std::to_string(needed) + ". ";
    else
        text += "playback needs " + std::to_string(needed) + " more open files. ";
    return text + "Raise the limit of open files (ulimit -n) and play again.";
}

} // namespace

AudioHardware& AudioHardware::shared() {
    static AudioHardware* registry = [] {
        auto* made = new AudioHardware(&applicationSettings(), nullptr, false);
        made->watchSoundCards(QStringLiteral("/dev/snd"));
        return made;
    }();
    return *registry;
}

AudioHardware::AudioHardware(QSettings* settings, QObject* parent, bool waitForList)
    : QObject(parent), settings_(settings) {
    outputUID_ = settings_->value(kOutputDeviceKey).toString();
    inputUID_ = settings_->value(kInputDeviceKey).toString();
    // Called on the sound thread; the listing reaches this registry by a queued call, which Qt
    // drops once the registry is gone (the listener is removed before that).
    listener_ = PortAudioSystem::shared().addListener([this](const DeviceListing& listing) {
        QMetaObject::invokeMethod(
            this, [this, listing] { take(listing); }, Qt::QueuedConnection);
    });
    // Without waiting, the first list is asked for by whoever needs it first (the window once it
    // has been drawn, a play, a recording, the devices window): the sound system's start would
    // otherwise take its share of the cores that the window is being built on.
    if (waitForList) refresh();
}

AudioHardware::~AudioHardware() {
    PortAudioSystem::shared().removeListener(listener_);
}

QString AudioHardware::listStateText() const {
    switch (listState_) {
    case ListState::waiting:
        return QStringLiteral("Waiting for the sound server…");
    case ListState::notResponding:
        return QString::fromLatin1(PortAudioSystem::kNotResponding);
    case ListState::ready:
        break;
    }
    return {};
}

void AudioHardware::setListState(ListState state) {
    if (state == listState_) return;
    listState_ = state;
    emit listStateChanged();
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
    std::optional<DeviceListing> listing;
    try {
        listing = PortAudioSystem::shared().refreshListing();
    } catch (const DeviceError&) {
        setListState(ListState::notResponding);
        return;
    }
    refreshed_ = std::chrono::steady_clock::now();
    // A stream is open: the list in hand stays, and so do its ids.
    if (!listing) {
        setListState(ListState::ready);
        return;
    }
    take(*listing);
}

void AudioHardware::requestRefresh() {
    if (listState_ != ListState::ready) setListState(ListState::waiting);
    PortAudioSystem::shared().refreshInBackground();
    // The answer comes through the listener; past the deadline the wait is called off.
    QTimer::singleShot(PortAudioSystem::kListDeadline, this, [this, asked = serial_] {
        if (serial_ == asked && listState_ == ListState::waiting) setListState(ListState::notResponding);
    });
}

void AudioHardware::take(const DeviceListing& listing) {
    // A listing older than the one in hand came late through the queue.
    if (listing.serial < serial_) return;
    serial_ = listing.serial;
    refreshed_ = std::chrono::steady_clock::now();
    defaultInput_ = listing.defaultInput;
    defaultOutput_ = listing.defaultOutput;
    std::vector<AudioDeviceInfo> list = listed(listing.devices);
    const bool changed = list != devices_;
    devices_ = std::move(list);
    setListState(ListState::ready);
    if (changed) emit devicesChanged();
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
    const int index = input ? defaultInput_ : defaultOutput_;
    return resolve(devices_, input ? inputUID_ : outputUID_, index >= 0 ? std::uint32_t(index + 1) : 0,
                   input);
}

int AudioHardware::channelCount(std::uint32_t id, bool input) {
    if (id == 0) return 0;
    for (const DeviceRecord& record : PortAudioSystem::shared().devices())
        if (record.index + 1 == int(id)) return std::max(0, input ? record.inputs : record.outputs);
    return 0;
}

std::string AudioHardware::outputDisconnected() {
    return std::string("The output device disconnected.") + kWindowHint;
}

AudioDeviceInfo AudioHardware::playbackDevice() {
    if (captureActive_) throw pluginError("Stop recording before starting playback.");
    // Only what the start will use: a stream's share while the session is up, a session's else.
    const int needed = PortAudioSystem::shared().descriptorsNeeded();
    if (!PortAudioSystem::descriptorsFree(needed)) throw pluginError(descriptorsShort(needed));
    // The list in hand serves every start: re-reading it re-initialises PortAudio, which probes
    // every sound card of the machine (a quarter of a second, and ALSA's complaints on standard
    // error). It is read afresh when the system reports a change (watchSoundCards), from the
    // devices window, and here only when there is none yet or the device it names fails.
    // A session whose sound server went is begun anew, with the list of what is there now.
    if (listState_ != ListState::ready || PortAudioSystem::shared().sessionLost()) refresh();
    if (listState_ != ListState::ready) throw pluginError(PortAudioSystem::kNotResponding);
    const auto live = [this] {
        const AudioDeviceInfo device = selected(false);
        const int channels = channelCount(device.id, false);
        if (channels <= 0 ||
            !PortAudioSystem::shared().supportsOutput(int(device.id) - 1, channels, device.rate))
            throw pluginError(outputDisconnected());
        return device;
    };
    try {
        return live();
    } catch (const PluginError&) {
        // The device came or went since the list was read: read it again, once. A list that names
        // no output at all (a sound server that was not there) is read again however fresh it is.
        bool listed = true;
        try {
            selected(false);
        } catch (const PluginError&) {
            listed = false;
        }
        if (listed && std::chrono::steady_clock::now() - refreshed_ <= kFreshList) throw;
        refresh();
        if (listState_ != ListState::ready) throw pluginError(PortAudioSystem::kNotResponding);
        return live();
    }
}

void AudioHardware::watchSoundCards(const QString& folder) {
    // A card plugged in or out adds or removes its device nodes; the list is read again in the
    // background once the nodes have settled.
    auto* watcher = new QFileSystemWatcher(this);
    if (!watcher->addPath(folder)) return;
    auto* settle = new QTimer(this);
    settle->setSingleShot(true);
    settle->setInterval(500);
    connect(watcher, &QFileSystemWatcher::directoryChanged, settle, qOverload<>(&QTimer::start));
    connect(settle, &QTimer::timeout, this, &AudioHardware::requestRefresh);
}

std::unique_ptr<OutputStream> AudioHardware::configureOutput(OutputSource& source, double sourceRate,
                                                             std::uint32_t sourceChannels, double speed,
                                                             float volume,
                                                             std::unique_ptr<RateConverter> prepared) {
    const AudioDeviceInfo device = playbackDevice();
    if (!std::isfinite(device.rate) || !(device.rate > 0) || device.outputs <= 0)
        throw pluginError("The output device has no usable audio format. Choose another output in Audio "
                          "devices & recording.");
    const OutputDevice target{int(device.id) - 1, device.outputs, device.rate};
    if (!prepared ||
        !prepared->converts(sourceRate, sourceChannels, device.rate, std::uint32_t(device.outputs)))
        return std::make_unique<OutputStream>(target, source, sourceRate, sourceChannels, speed, volume);
    prepared->setSpeed(speed);
    prepared->setVolume(volume);
    prepared->setSource(source);
    return std::make_unique<OutputStream>(target, std::move(prepared));
}

void AudioHardware::save() {
    settings_->setValue(kOutputDeviceKey, outputUID_);
    settings_->setValue(kInputDeviceKey, inputUID_);
    settings_->sync();
}

} // namespace tq

#include "moc_AudioHardware.cpp"
