#pragma once
// RepairMasterSettings: the settings of the four repair tools that the restoration panel edits and
// the live repair preview and Apply read: the tool (by its display name), the impulse sensitivity,
// the three band widths, the three band drives and the colour mix. Each field publishes its own
// change; the band arrays are always assigned whole, three values each. Nothing is stored: every
// launch starts from the defaults.
//
// Main thread only.
// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/restoration/FinishPreset.hpp"
#endif

#include <QObject>
#include <QString>

#include <vector>

namespace tq {

class RepairMasterSettings : public QObject {
    Q_OBJECT
  public:
    explicit RepairMasterSettings(QObject* parent = nullptr);

    const QString& tool() const { return tool_; }
    void setTool(const QString& value);
    double sensitivity() const { return sensitivity_; }
    void setSensitivity(double value);
    const std::vector<double>& widths() const { return widths_; }
    void setWidths(const std::vector<double>& value);
    const std::vector<double>& drives() const { return drives_; }
    void setDrives(const std::vector<double>& value);
    double mix() const { return mix_; }
    void setMix(double value);

    // The tool name followed directly by sensitivity, mix, widths 0-2 and drives 0-2 in the shared
    // number form, joined with ",": any change of a field changes it.
    QString signature() const;

    // Copies a preset of the current tool into the settings, clamped to each field's range; a
    // preset of another tool, or without exactly three widths and three drives, changes nothing.
    void load(const FinishPreset& preset);

    // The settings as a preset value (a new id, no name).
    FinishPreset snapshot() const;

  signals:
    void toolChanged();
    void sensitivityChanged();
    void widthsChanged();
    void drivesChanged();
    void mixChanged();

  private:
    QString tool_ = QString::fromLatin1(kImpulseClean);
    double sensitivity_ = 50;
    std::vector<double> widths_{100, 100, 100};
    std::vector<double> drives_{0, 0, 0};
    double mix_ = 30;
};

} // namespace tq
