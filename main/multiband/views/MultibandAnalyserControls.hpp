#pragma once
// MultibandSpectrumControls: the display settings of the live spectrum behind the multiband graph
// (Studio's rack-output spectrum, shared with the EQ and the live spectrum views): the FFT size
// and smoothing pop-ups in an adaptive grid, "Peak hold", "Reset peaks" (the peaks become a copy
// of the after spectrum; frozen bands keep their snapshots), "Bass detail" (32768 points, no
// smoothing, 0.3 s averaging, set in that order through the model's setters as one settings step)
// and the bin spacing and window length. Every choice goes straight to the model; the view keeps
// nothing and redraws on the settings' changes only, never with the spectra. Main thread only.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QPushButton;

namespace tq {

class PanelCheckBox;
class SpectrumSettingsUpdates;
class StableReadout;

class MultibandSpectrumControls : public QWidget {
    Q_OBJECT
  public:
    // Takes ownership of `updates`.
    explicit MultibandSpectrumControls(SpectrumSettingsUpdates* updates, QWidget* parent = nullptr);

    static const std::vector<int>& sizes();
    // 0 (None), 3, 6, 12, 24.
    static const std::vector<int>& smoothings();

    QComboBox* sizePicker() const { return size_; }
    QComboBox* smoothingPicker() const { return smoothing_; }
    PanelCheckBox* peakHold() const { return peakHold_; }
    QPushButton* resetPeaks() const { return reset_; }
    QPushButton* bassDetail() const { return bass_; }
    StableReadout* information() const { return information_; }

    // What the buttons do.
    void resetPeaksNow();
    void bassDetailNow();

  private:
    void refresh();

    SpectrumSettingsUpdates* updates_;
    QComboBox* size_;
    QComboBox* smoothing_;
    PanelCheckBox* peakHold_;
    QPushButton* reset_;
    QPushButton* bass_;
    StableReadout* information_;
};

} // namespace tq
