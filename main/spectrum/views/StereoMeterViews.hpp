#pragma once
// The stereo picture of a StereoMeterModel: StereoScopePlot (the current block's samples, mid
// upwards and side to the right, at an automatic display gain), CorrelationPlot (the correlation
// on a red-to-green bar with its readout, scale and side / balance line) and MeterPlotWindow (one
// of the two large, as the content of the "Stereo image" or "Correlation" window). They redraw on
// every published frame and never write to the model. Main thread only.
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <vector>

class QLabel;
class QPainter;

namespace tq {

class StereoMeterModel;
class StableReadout;

class StereoScopePlot : public QWidget {
    Q_OBJECT
  public:
    explicit StereoScopePlot(StereoMeterModel* model, QWidget* parent = nullptr);
    static void paintScope(QPainter& painter, QSizeF size, const std::vector<QPointF>& points);
    int paintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<StereoMeterModel> model_;
    int paintCount_ = 0;
};

// The bar alone.
class CorrelationBar : public QWidget {
    Q_OBJECT
  public:
    explicit CorrelationBar(StereoMeterModel* model, QWidget* parent = nullptr);
    static void paintBar(QPainter& painter, QSizeF size, double correlation);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<StereoMeterModel> model_;
};

class CorrelationPlot : public QWidget {
    Q_OBJECT
  public:
    explicit CorrelationPlot(StereoMeterModel* model, QWidget* parent = nullptr);
    QLabel* readout() const { return readout_; }
    QLabel* detail() const { return detail_; }
    CorrelationBar* bar() const { return bar_; }

  private:
    void refresh();

    QPointer<StereoMeterModel> model_;
    QLabel* readout_;
    CorrelationBar* bar_;
    QLabel* detail_;
};

class MeterPlotWindow : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* stereoTitle = "Stereo image";
    static constexpr const char* correlationTitle = "Correlation";

    MeterPlotWindow(StereoMeterModel* model, bool stereo, QWidget* parent = nullptr);
    QLabel* stateLabel() const { return state_; }

    // Opens (or refreshes) the "Stereo image" or "Correlation" window on `model`: 660 × 480 at
    // first, never smaller than 420 × 300, its frame kept under "Tonquill.plot.<title>".
    static QWidget* openWindow(StereoMeterModel& model, bool stereo);

  private:
    void refresh();

    QPointer<StereoMeterModel> model_;
    QLabel* state_;
};

} // namespace tq
