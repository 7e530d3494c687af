#include "main/devices/views/AudioDevicesText.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <algorithm>
#include <cmath>

namespace tq::AudioDevicesText {

namespace {

int channels(const AudioDeviceInfo& device, bool input) {
    return input ? device.inputs : device.outputs;
}

} // namespace

std::vector<DeviceEntry> deviceEntries(const std::vector<AudioDeviceInfo>& devices, const QString& storedUID,
                                       bool input) {
    std::vector<DeviceEntry> entries;
    entries.push_back(
        {input ? QStringLiteral("System default input") : QStringLiteral("System default output"), {}});
    const bool listed = std::any_of(devices.begin(), devices.end(), [&](const AudioDeviceInfo& device) {
        return device.uid == storedUID && channels(device, input) > 0;
    });
    // A saved choice of an unplugged interface stays visible and selected.
    if (!storedUID.isEmpty() && !listed)
        entries.push_back({QStringLiteral("Disconnected device"), storedUID});
    for (const AudioDeviceInfo& device : devices) {
        const int count = channels(device, input);
        if (count <= 0) continue;
        entries.push_back({device.name + QStringLiteral(" · ") + QString::number(count) +
                               QStringLiteral(" ch · ") + rateText(device.rate),
                           device.uid});
    }
    return entries;
}

QString rateText(double rate) {
    if (!std::isfinite(rate) || rate <= 0 || rate >= 768001) return QStringLiteral("rate unavailable");
    return QString::number(static_cast<long long>(rate)) + QStringLiteral(" Hz");
}

int channelCount(int channelMode, int inputs) {
    return channelMode != 0 ? channelMode : std::min(inputs, 16);
}

std::vector<ChannelEntry> firstChannelEntries(int inputs, int channelMode, bool compact) {
    const int width = channelCount(channelMode, inputs);
    const int count = std::max(1, inputs - width + 1);
    std::vector<ChannelEntry> entries;
    for (int k = 0; k < count; ++k) {
        const QString first = QString::number(k + 1);
        const QString span = width == 1 ? first : first + QStringLiteral("–") + QString::number(k + 2);
        if (compact)
            entries.push_back({span, k});
        else
            entries.push_back(
                {(width == 1 ? QStringLiteral("Input ") : QStringLiteral("Inputs ")) + span, k});
    }
    return entries;
}

double levelFraction(double peakDB) {
    if (std::isnan(peakDB)) return 0;
    return std::clamp((peakDB + 60) / 60, 0.0, 1.0);
}

QColor levelColour(bool clipped) {
    return clipped ? systemColor(SystemColor::red) : accent();
}

} // namespace tq::AudioDevicesText
