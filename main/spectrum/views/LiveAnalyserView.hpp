#pragma once
// LiveSpectrumView: one live analyser as a frequency plot (level in dBFS over a logarithmic axis
// from 20 Hz to the display limit) with its header (title, state word and, by form, the expand,
// FFT options and open-larger buttons) and, unless compact, the curve switches, the settings
// summary, Freeze / Resume and Reset peaks. The canvas repaints through update() on the spectra,
// the display range, the rate and the size, so a publish of three spectra paints it once; the rows
// follow only their own settings. The view writes showBefore, showPeaks, frozen and peaks, and the
// layout's dock tab and `libraries` flag (the compact chevron). Main thread only.
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <optional>

class QLabel;
class QPainter;
class QPushButton;

namespace tq {

class LiveSpectrumModel;
class PanelCheckBox;
class SpectrumOptions;
class StableReadout;
class WorkspacePreferences;
class WorkspaceTools;

// The plot itself; takes no pointer input. Counts its paints (tests and the benchmark read it).
class LiveSpectrumCanvas : public QWidget {
    Q_OBJECT
  public:
    LiveSpectrumCanvas(LiveSpectrumModel* model, bool expanded, QWidget* parent = nullptr);
    int paintCount() const { return paintCount_; }
    // Draws the plot into `painter` over a canvas of `size` (what paintEvent draws).
    void paintPlot(QPainter& painter, QSizeF size) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refreshLabel();

    QPointer<LiveSpectrumModel> model_;
    bool expanded_;
    int paintCount_ = 0;
};

class LiveSpectrumView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* largerTitle = "Live spectrum";
    static constexpr int largerWidth = 850;
    static constexpr int largerHeight = 460;

    // Null layout and tools mean the shared instances; no plotHeight means the form's default
    // (at least 260 expanded, 130 otherwise).
    LiveSpectrumView(LiveSpectrumModel* model, bool expanded, bool compact,
                     std::optional<int> plotHeight = {}, WorkspacePreferences* layout = nullptr,
                     QWidget* parent = nullptr, WorkspaceTools* tools = nullptr);

    LiveSpectrumModel* model() const;
    LiveSpectrumCanvas* canvas() const { return canvas_; }
    StableReadout* statusReadout() const { return status_; }
    // Null in the forms that leave them out.
    QPushButton* expandButton() const { return expand_; }
    QPushButton* largerButton() const { return larger_; }
    QPushButton* freezeButton() const { return freeze_; }
    QPushButton* resetPeaksButton() const { return resetPeaks_; }
    PanelCheckBox* beforeSwitch() const { return before_; }
    PanelCheckBox* holdSwitch() const { return hold_; }
    SpectrumOptions* optionsButton() const { return options_; }
    // The rows under the plot (null when compact).
    QWidget* rows() const { return rows_; }

    // Opens the larger window on `model` (the open-larger button does this).
    static QWidget* openLarger(LiveSpectrumModel& model);

  private:
    void refreshState();
    void refreshSettings();
    void refreshChevron();

    QPointer<LiveSpectrumModel> model_;
    WorkspacePreferences* layout_;
    WorkspaceTools* tools_;
    LiveSpectrumCanvas* canvas_;
    StableReadout* status_;
    QPushButton* expand_ = nullptr;
    QPushButton* larger_ = nullptr;
    QPushButton* freeze_ = nullptr;
    QPushButton* resetPeaks_ = nullptr;
    PanelCheckBox* before_ = nullptr;
    PanelCheckBox* hold_ = nullptr;
    SpectrumOptions* options_ = nullptr;
    StableReadout* source_ = nullptr;
    QLabel* summary_ = nullptr;
    QWidget* rows_ = nullptr;
};

} // namespace tq
