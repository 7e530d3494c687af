#pragma once
// The views under the restoration panel's controls that show what the chosen tool does:
// RepairAudioGraph, the document's waveform before (orange) and after (accent) the treatment, read
// from the prepared repair source with the words last sent, so it follows every slider move without
// playback; RepairWidthPlot, the before/after stereo scatter with side-energy and correlation
// readouts; RepairLivePlots, the live spectrum of the repair stage beside the width plot. They hold
// no state of their own and repaint on their models' signals. Main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;

namespace tq {

class LiveSpectrumModel;
class LiveSpectrumView;
class RepairPreview;
class StereoMeterModel;
class Studio;

class RepairGraphCanvas;

class RepairAudioGraph : public QWidget {
    Q_OBJECT
  public:
    RepairAudioGraph(RepairPreview& preview, Studio& studio, double height, QWidget* parent = nullptr);

    QWidget* canvas() const;
    QLabel* captionLabel() const { return caption_; }
    // Paints the waveform canvas of w × h (inside the 8-point padding).
    void paintWaveform(class QPainter& painter, double width, double height) const;
    // The number of tq_repair_sample calls of the last paint.
    long long lastAfterReads() const { return afterReads_; }

  private:
    void refresh();
    void refreshCaption();

    QPointer<RepairPreview> preview_;
    QPointer<Studio> studio_;
    RepairGraphCanvas* canvas_;
    QLabel* caption_;
    mutable long long afterReads_ = 0;
};

class RepairWidthPlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* help =
        "Orange is the stereo image before this tool; teal is after. Both use the same display scale. Side "
        "energy is Side / (Mid + Side), not the width control percentage. Negative correlation warns of "
        "cancellation when summed to mono.";

    RepairWidthPlot(StereoMeterModel& before, StereoMeterModel& after, QWidget* parent = nullptr);

    QWidget* scatter() const { return scatter_; }
    QLabel* beforeSide() const { return beforeSide_; }
    QLabel* beforeCorrelation() const { return beforeCorr_; }
    QLabel* afterSide() const { return afterSide_; }
    QLabel* afterCorrelation() const { return afterCorr_; }
    void paintScatter(class QPainter& painter, double width, double height) const;

  private:
    void refresh();

    QPointer<StereoMeterModel> before_;
    QPointer<StereoMeterModel> after_;
    QWidget* scatter_;
    QLabel* beforeSide_;
    QLabel* beforeCorr_;
    QLabel* afterSide_;
    QLabel* afterCorr_;
};

class RepairLivePlots : public QWidget {
    Q_OBJECT
  public:
    RepairLivePlots(LiveSpectrumModel& model, int channels, QWidget* parent = nullptr);

    LiveSpectrumView* spectrum() const { return spectrum_; }
    RepairWidthPlot* widthPlot() const { return width_; }
    QLabel* captionLabel() const { return caption_; }
    void setChannels(int channels);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    LiveSpectrumView* spectrum_;
    RepairWidthPlot* width_;
    QLabel* caption_;
};

} // namespace tq
