#pragma once
// The texts and values the devices tool shows, as pure functions of the device registry's and the
// recorder's values: the entries of the device pickers, a device's rate text, the entries of the
// first-channel picker in both layouts, and the input level's fraction and colour. Any thread.
#include "main/devices/AudioHardware.hpp"

#include <QColor>
#include <QString>

#include <vector>

namespace tq::AudioDevicesText {

// One entry of a picker: its title and the value it stands for (a UID, or a channel index).
struct DeviceEntry {
    QString title;
    QString uid;
    bool operator==(const DeviceEntry&) const = default;
};
struct ChannelEntry {
    QString title;
    int channel = 0;
    bool operator==(const ChannelEntry&) const = default;
};

// The system default first, "Disconnected device" for a stored UID that no listed device with
// channels in the direction has, then the devices with channels in the direction, in list order.
std::vector<DeviceEntry> deviceEntries(const std::vector<AudioDeviceInfo>& devices, const QString& storedUID,
                                       bool input);
// "48000 Hz", or "rate unavailable" for a rate that is not finite, not above 0 or not below 768001.
QString rateText(double rate);
// The channels a take records: the mode when it is not 0 (all inputs), else up to 16 inputs.
int channelCount(int channelMode, int inputs);
// The first-channel picker's entries for a device with `inputs` channels.
std::vector<ChannelEntry> firstChannelEntries(int inputs, int channelMode, bool compact);
// The level bar: −60 dBFS and below empty, 0 dBFS and above full.
double levelFraction(double peakDB);
// Red once the take clipped, else the accent colour.
QColor levelColour(bool clipped);

} // namespace tq::AudioDevicesText
