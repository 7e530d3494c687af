#pragma once
// SpectrumOptions: the "FFT options…" button of the spectrum views. Pressing it makes a
// SpectrumSettingsUpdates and a SpectrumSettingsPanel on its model and shows them as the tool
// "FFT settings" (620 × 450): in the dock when that is a docked title, else in the floating
// utility panel of the tool-window registry, whose content a second press replaces in place.
//
// SpectrumSettingsPanel: the six settings of one analyser (FFT size, window, averaging, frequency
// smoothing, display floor and ceiling), each written into the model the moment it is picked,
// and the resolution line. Expanded: a scroll area with segmented pickers; compact (docked): an
// adaptive grid of menu pickers. It redraws on SpectrumSettingsUpdates::changed only, never with
// the spectra. Main thread only.
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace tq {

class LiveSpectrumModel;
class SpectrumSettingsUpdates;
class StableReadout;

class SpectrumOptions : public QPushButton {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "FFT settings";
    static constexpr int panelWidth = 620;
    static constexpr int panelHeight = 450;

    explicit SpectrumOptions(LiveSpectrumModel* model, QWidget* parent = nullptr);
    LiveSpectrumModel* model() const;

    // What a press does; returns the window, or null when the panel went into the dock.
    static QWidget* open(LiveSpectrumModel& model);

  private:
    QPointer<LiveSpectrumModel> model_;
};

// One setting's choices: labels and what each stores.
struct SpectrumSetting {
    QString heading;
    QString label;
    QStringList choices;
    // The index of the model's current value, or -1.
    std::function<int(const LiveSpectrumModel&)> current;
    std::function<void(LiveSpectrumModel&, int)> choose;
};
// The six settings in the order shown.
const std::vector<SpectrumSetting>& spectrumSettings();

class SpectrumSettingsPanel : public QWidget {
    Q_OBJECT
  public:
    // Takes ownership of `updates`. No `compact` means the compact-tool flag of where it is shown.
    explicit SpectrumSettingsPanel(SpectrumSettingsUpdates* updates, std::optional<bool> compact = {},
                                   QWidget* parent = nullptr);

    LiveSpectrumModel* model() const;
    bool compact() const { return compact_; }
    // The picker of setting `index` (a SegmentedPicker expanded, a menu button compact).
    QWidget* picker(int index) const { return pickers_.at(size_t(index)); }
    StableReadout* resolution() const { return resolution_; }
    int refreshCount() const { return refreshCount_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build();
    void refresh();

    SpectrumSettingsUpdates* updates_;
    std::optional<bool> requested_;
    bool compact_ = false;
    QWidget* body_ = nullptr;
    std::vector<QWidget*> pickers_;
    StableReadout* resolution_ = nullptr;
    int refreshCount_ = 0;
};

} // namespace tq
