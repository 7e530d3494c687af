#pragma once
// AudioHardware: the one registry of the machine's audio devices. It lists them (through
// PortAudio) with their channel counts and rates, remembers the user's output and input choice by
// device UID in the settings, resolves the device that playback or recording must use, opens the
// output stream on the chosen output, and carries "Tonquill.StopAuditions", the application-wide
// request that every audition player stop.
//
// Identity: `id` is the PortAudio device index + 1 (0 is no device) and is valid only until the
// next re-initialisation of PortAudio; the UID, host API name + "/" + device name ("#2", "#3", ...
// appended to repeated names, in PortAudio's order), is what the settings keep.
//
// The list is read only by refresh(): at creation, by the devices window, when the system's sound
// card folder changes (watchSoundCards, in the background), when a recording begins, and by
// playbackDevice() only when there is no list yet or the device it resolves fails. While a stream
// is open PortAudio cannot be re-initialised, so such a refresh keeps the list (see
// PortAudioSystem).
//
// The application's registry never waits for the sound server at launch: it starts with no
// devices in the "waiting" state, asks for the list in the background and publishes it when it
// comes (every list PortAudio reads is published, a late one included, since it renews the ids).
// A wait with a deadline that passes (a refresh, a playback start) leaves the "not responding"
// state until a list comes.
//
// Main thread only.
#include <QObject>
#include <QSettings>
#include <QString>

#ifndef Q_MOC_RUN
#include "platform/devices/OutputStream.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tq {

struct AudioDeviceInfo {
    std::uint32_t id = 0;
    QString uid;
    QString name;
    int inputs = 0;
    int outputs = 0;
    double rate = 0;
    bool operator==(const AudioDeviceInfo&) const = default;
};

inline constexpr const char* kOutputDeviceKey = "Tonquill.OutputDevice";
inline constexpr const char* kInputDeviceKey = "Tonquill.InputDevice";
// The name of the application-wide stop request.
inline constexpr const char* kStopAuditions = "Tonquill.StopAuditions";

class AudioHardware : public QObject {
    Q_OBJECT
  public:
    // The shared registry, made on first use with the application's settings.
    static AudioHardware& shared();

    // A registry over `settings` (tests give their own): reads the two UIDs, then refresh(); when
    // `waitForList` is false, the list stays unasked for ("waiting") until the first
    // requestRefresh() or refresh().
    explicit AudioHardware(QSettings* settings, QObject* parent = nullptr, bool waitForList = true);
    ~AudioHardware() override;

    enum class ListState { waiting, ready, notResponding };
    ListState listState() const { return listState_; }
    // "Waiting for the sound server…", PortAudioSystem::kNotResponding, or nothing once listed.
    QString listStateText() const;

    const std::vector<AudioDeviceInfo>& devices() const { return devices_; }
    const QString& outputUID() const { return outputUID_; }
    void setOutputUID(const QString& uid);
    const QString& inputUID() const { return inputUID_; }
    void setInputUID(const QString& uid);
    // True while the recorder runs a take; not published.
    bool captureActive() const { return captureActive_; }
    void setCaptureActive(bool active) { captureActive_ = active; }

    // Re-reads the list, waiting for it at most PortAudioSystem::kListDeadline; publishes it only
    // when it differs. Past the deadline the state turns "not responding".
    void refresh();
    // Asks for the list again without waiting for it.
    void requestRefresh();
    // The device to use in a direction, from the current list (no refresh). Throws PluginError.
    AudioDeviceInfo selected(bool input);
    static constexpr std::chrono::milliseconds kFreshList{1000};
    // The output for playback, from the list in hand, after a liveness check. The list is read
    // first only when there is none; a device that fails the check or is not listed is looked
    // for once more in a new list (unless the list was read within kFreshList and names the device;
    // a list without it is read again at once). Throws PluginError.
    AudioDeviceInfo playbackDevice();
    // What a player says when its output went from under it (the device, or the sound server with
    // it): the words playbackDevice() refuses a gone device with.
    static std::string outputDisconnected();
    // Reads the list again in the background whenever the entries of `folder` (the sound card
    // device nodes) change. The shared registry watches /dev/snd.
    void watchSoundCards(const QString& folder);
    // Opens (does not start) an output stream on playbackDevice() for the source. Throws
    // PluginError, or DeviceError with PortAudio's own text when it refuses the stream. A converter
    // `prepared` beforehand (without its source) serves when it fits the source and the device;
    // else one is made here.
    std::unique_ptr<OutputStream> configureOutput(OutputSource& source, double sourceRate,
                                                  std::uint32_t sourceChannels, double speed, float volume,
                                                  std::unique_ptr<RateConverter> prepared = nullptr);
    void save();
    // Posts the stop request (after the caller stopped its own playback).
    void postStopAuditions() { emit stopAuditions(); }

    // Channels of a device in one direction; 0 for an unknown id.
    static int channelCount(std::uint32_t id, bool input);
    // The matching rule: the first device whose UID matches (with an empty UID: whose id is the
    // default) and that has channels in the direction; it must have a usable rate.
    static AudioDeviceInfo resolve(const std::vector<AudioDeviceInfo>& devices, const QString& uid,
                                   std::uint32_t defaultID, bool input);
    // The list made from PortAudio's devices: UIDs numbered, devices without channels left out,
    // sorted by name with numbers in names compared by value.
    static std::vector<AudioDeviceInfo> listed(const std::vector<DeviceRecord>& records);
    // Whether name a sorts before name b (numbers by value, case-insensitive, locale-aware where
    // the locale supports it).
    static bool nameBefore(const QString& a, const QString& b);

  signals:
    void devicesChanged();
    void listStateChanged();
    void outputUIDChanged();
    void inputUIDChanged();
    // "Tonquill.StopAuditions": every audition player stops.
    void stopAuditions();

  private:
    void take(const DeviceListing& listing);
    void setListState(ListState state);

    QSettings* settings_;
    int listener_ = 0;
    std::uint64_t serial_ = 0;
    ListState listState_ = ListState::waiting;
    std::chrono::steady_clock::time_point refreshed_;
    std::vector<AudioDeviceInfo> devices_;
    int defaultInput_ = -1;
    int defaultOutput_ = -1;
    QString outputUID_;
    QString inputUID_;
    bool captureActive_ = false;
};

} // namespace tq
