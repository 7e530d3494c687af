#include "main/restoration/RepairMasterSettings.hpp"

#include "main/audio/clip/NumberText.hpp"

#include <algorithm>

namespace tq {

namespace {

// NaN clamps to the lower end, like any value below the range.
double clamped(double value, double low, double high) {
    return value >= low ? std::min(value, high) : low;
}

std::vector<double> clampedAll(const std::vector<double>& values, double low, double high) {
    std::vector<double> out;
    for (double value : values)
        out.push_back(clamped(value, low, high));
    return out;
}

} // namespace

RepairMasterSettings::RepairMasterSettings(QObject* parent) : QObject(parent) {}

void RepairMasterSettings::setTool(const QString& value) {
    if (tool_ == value) return;
    tool_ = value;
    emit toolChanged();
}

void RepairMasterSettings::setSensitivity(double value) {
    if (sensitivity_ == value) return;
    sensitivity_ = value;
    emit sensitivityChanged();
}

void RepairMasterSettings::setWidths(const std::vector<double>& value) {
    if (widths_ == value) return;
    widths_ = value;
    emit widthsChanged();
}

void RepairMasterSettings::setDrives(const std::vector<double>& value) {
    if (drives_ == value) return;
    drives_ = value;
    emit drivesChanged();
}

void RepairMasterSettings::setMix(double value) {
    if (mix_ == value) return;
    mix_ = value;
    emit mixChanged();
}

QString RepairMasterSettings::signature() const {
    std::string numbers = numberText(sensitivity_) + "," + numberText(mix_);
    for (const std::vector<double>* band : {&widths_, &drives_})
        for (double value : *band)
            numbers += "," + numberText(value);
    return tool_ + QString::fromStdString(numbers);
}

void RepairMasterSettings::load(const FinishPreset& preset) {
    if (QString::fromStdString(preset.tool) != tool_) return;
    if (preset.widths.size() != 3 || preset.drives.size() != 3) return;
    setSensitivity(clamped(preset.sensitivity, 0, 100));
    setWidths(clampedAll(preset.widths, 0, 200));
    setDrives(clampedAll(preset.drives, 0, 24));
    setMix(clamped(preset.mix, 0, 100));
}

FinishPreset RepairMasterSettings::snapshot() const {
    FinishPreset preset;
    preset.tool = tool_.toStdString();
    preset.sensitivity = sensitivity_;
    preset.widths = widths_;
    preset.drives = drives_;
    preset.mix = mix_;
    return preset;
}

} // namespace tq

#include "moc_RepairMasterSettings.cpp"
