#pragma once
// The three plots of the detailed analysis, painted on `canvasColor`: SpectrumPlot (the averaged
// spectrum of every channel over a log frequency axis to Nyquist, with a level grid),
// HistogramPlot (the 48-bin level distribution, channels over each other) and PhasePlot (the
// stereo phase scope's dots). Each keeps a copy of what it draws; the geometry is PlotGeometry.
// The first channel is drawn in `accent`, every further one in orange. Main thread only.
#include "main/analysis/DetailedAnalysis.hpp"

#include <QWidget>

namespace tq {

// The colour of a report's channel in the plots and channel labels.
QColor channelColour(size_t channel);

class SpectrumPlot : public QWidget {
    Q_OBJECT
  public:
    explicit SpectrumPlot(const DetailedAnalysis& report, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<std::vector<double>> spectrum_;
    double rate_;
    double binHz_;
};

class HistogramPlot : public QWidget {
    Q_OBJECT
  public:
    explicit HistogramPlot(std::vector<std::array<double, 48>> values, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<std::array<double, 48>> values_;
};

class PhasePlot : public QWidget {
    Q_OBJECT
  public:
    explicit PhasePlot(std::vector<PhasePoint> points, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::vector<PhasePoint> points_;
};

} // namespace tq
