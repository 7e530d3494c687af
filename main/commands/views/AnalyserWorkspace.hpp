#pragma once
// SpectrumWorkspace: the dock page of the "Spectrum" and "Stereo" tabs: the live spectrum of the
// output after the rack with its controls row, the level meter over the output history, and the
// stereo image over the phase correlation, side by side. It arranges the spectrum views and sets
// a few display flags of the spectrum model; it analyses nothing. Its heights follow its own
// height (the dock hands one only at creation). The stereo image and the correlation open in
// windows of their own, registered in the tool-window registry under "Stereo image" and
// "Correlation" and reused with fresh content at the frame they had. Main thread only.
#include <QByteArray>
#include <QList>
#include <QRect>
#include <QWidget>

#include <optional>

class QPushButton;
class QSettings;

namespace tq {

class LiveSpectrumModel;
class LiveSpectrumView;
class OutputHistoryPlot;
class CorrelationPlot;
class PanelCheckBox;
class StandardLevelMeter;
class StereoMeterModel;
class StereoScopePlot;
class Studio;
class ToolWindows;

// The detached stereo-image and correlation windows.
namespace PlotWindows {
constexpr int contentWidth = 660;
constexpr int contentHeight = 480;
constexpr int minimumWidth = 420;
constexpr int minimumHeight = 300;
constexpr int titleStrip = 28;
// "Tonquill.plot." and the key.
QString frameName(const QString& key);
// Whether the frame's title strip (its top 28 points, full width) meets the available area of at
// least one screen; false without screens.
bool titleStripVisible(const QRect& frame, const QList<QRect>& available);
// The window frame kept in saved geometry bytes; none when they are not a saved geometry.
std::optional<QRect> savedFrame(const QByteArray& geometry);
// The available areas of the screens now.
QList<QRect> availableAreas();
// Shows the stereo image (`stereo`) or correlation window on `meters`: the registered window with
// fresh content at its frame, else a new one, its frame restored from `settings` (centred when its
// title strip would be off every screen). Null registry and settings mean the shared ones.
QWidget* show(StereoMeterModel& meters, bool stereo, ToolWindows* registry = nullptr,
              QSettings* settings = nullptr);
} // namespace PlotWindows

class SpectrumWorkspace : public QWidget {
    Q_OBJECT
  public:
    static constexpr int meterWidth = 270;
    static constexpr int paneGap = 12;
    static constexpr int correlationHeight = 70;

    SpectrumWorkspace(Studio& studio, LiveSpectrumModel& model, double height, QWidget* parent = nullptr);

    // Sizes from the page width W and the height handed in.
    static int spectrumWidth(double width) { return int(std::min(width * 0.5, 700.0)); }
    static int plotHeight(double height) { return int(std::max(height - 115, 100.0)); }
    static int historyHeight(double height) { return int(std::max(height - 180, 85.0)); }
    static int scopeHeight(double height) { return int(std::max(height - 140, 70.0)); }

    double pageHeight() const { return height_; }
    void setPageHeight(double height);

    QWidget* spectrumPane() const { return spectrumPane_; }
    QWidget* meterColumn() const { return meterColumn_; }
    QWidget* stereoPane() const { return stereoPane_; }
    LiveSpectrumView* spectrum() const { return spectrum_; }
    StandardLevelMeter* meter() const { return meter_; }
    bool multichannelMeter() const { return multichannel_; }
    OutputHistoryPlot* history() const { return history_; }
    StereoScopePlot* scope() const { return scope_; }
    CorrelationPlot* correlation() const { return correlation_; }
    PanelCheckBox* beforeSwitch() const { return before_; }
    PanelCheckBox* holdSwitch() const { return hold_; }
    QPushButton* freezeButton() const { return freeze_; }
    QPushButton* resetPeaksButton() const { return resetPeaks_; }
    QPushButton* expandStereoButton() const { return expandStereo_; }
    QPushButton* expandCorrelationButton() const { return expandCorrelation_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refreshControls();
    void refreshMeter();
    void applySizes();

    Studio& studio_;
    LiveSpectrumModel& model_;
    double height_;
    QWidget* spectrumPane_;
    QWidget* meterColumn_;
    QWidget* stereoPane_;
    LiveSpectrumView* spectrum_;
    StandardLevelMeter* meter_ = nullptr;
    bool multichannel_ = false;
    OutputHistoryPlot* history_;
    StereoScopePlot* scope_;
    CorrelationPlot* correlation_;
    PanelCheckBox* before_;
    PanelCheckBox* hold_;
    QPushButton* freeze_;
    QPushButton* resetPeaks_;
    QPushButton* expandStereo_;
    QPushButton* expandCorrelation_;
};

} // namespace tq
