#pragma once
// The level meters of a StereoMeterModel: StandardLevelMeter (RMS bars with sample-peak markers
// and readouts, −60…0 dBFS, and the hold reset), OutputHistoryPlot (the last 12 s of sample peak
// and RMS with red clip marks; Clear, and expand into the "Output level history" window) and
// CompactOutputMeters (two sample-peak bars and the clip / reset button, exactly 210 × 44).
// They repaint on frameChanged, clippedChanged and levelHistoryChanged and write only through
// resetHold() and clearLevelHistory(). Main thread only.
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace tq {

class StereoMeterModel;

// One painted piece of a meter view (bars, history canvas); counts its paints.
class MeterCanvas : public QWidget {
    Q_OBJECT
  public:
    using Painter = std::function<void(QPainter&, QSizeF)>;
    MeterCanvas(Painter painter, QWidget* parent = nullptr);
    int paintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Painter painter_;
    int paintCount_ = 0;
};

class StandardLevelMeter : public QWidget {
    Q_OBJECT
  public:
    StandardLevelMeter(StereoMeterModel* model, bool multichannel = false, QWidget* parent = nullptr);
    QPushButton* resetButton() const { return reset_; }
    // One channel row's bar: the track, the RMS gradient to f(fill) × w and the peak marker.
    static void bar(QPainter& painter, const QRectF& rect, double fill, double marker);

  private:
    void refresh();

    QPointer<StereoMeterModel> model_;
    QPushButton* reset_;
    std::vector<MeterCanvas*> rows_;
};

class OutputHistoryPlot : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* windowTitle = "Output level history";
    static constexpr int windowWidth = 780;
    static constexpr int windowHeight = 420;

    OutputHistoryPlot(StereoMeterModel* model, bool expanded = false, QWidget* parent = nullptr);
    MeterCanvas* canvas() const { return canvas_; }
    QPushButton* expandButton() const { return expand_; }
    QPushButton* clearButton() const { return clear_; }
    // Draws the history into a canvas of `size`.
    static void paintHistory(QPainter& painter, QSizeF size, const StereoMeterModel& model);
    // Opens (or refreshes) the expanded window on `model`.
    static QWidget* openWindow(StereoMeterModel& model);

  private:
    void refresh();

    QPointer<StereoMeterModel> model_;
    MeterCanvas* canvas_;
    QPushButton* expand_ = nullptr;
    QPushButton* clear_;
    QLabel* state_;
};

class CompactOutputMeters : public QWidget {
    Q_OBJECT
  public:
    static constexpr int meterWidth = 210;
    static constexpr int meterHeight = 44;

    explicit CompactOutputMeters(StereoMeterModel* model, QWidget* parent = nullptr);
    QPushButton* resetButton() const { return reset_; }
    MeterCanvas* meters() const { return meters_; }
    // One meter row: label, the 90 × 5 bar and the readout, from `origin`.
    static void meter(QPainter& painter, QPointF origin, const QString& label, double peak);

  private:
    void refresh();

    QPointer<StereoMeterModel> model_;
    MeterCanvas* meters_;
    QPushButton* reset_;
};

} // namespace tq
