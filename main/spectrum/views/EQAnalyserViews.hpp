#pragma once
// The live spectrum behind the equaliser editors: EQSpectrumBackdrop draws the spectra of a
// LiveSpectrumModel on the EQ graph's own frequency axis (20 Hz to 20 kHz, a third of the width per
// decade) and its display range vertically; EQFrequencyRuler labels that axis; EQSpectrumControls
// is the two-line strip with the spectrum's state and its most used switches. The backdrop takes
// no mouse and is hidden from accessibility, so the graph above it keeps the pointer. All three
// repaint on the model's signals only. Main thread only.
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <vector>

class QLabel;
class QPainter;
class QPushButton;

namespace tq {

class PanelCheckBox;
class SpectrumOptions;
class StableReadout;

namespace EQSpectrumGeometry {

// x of a frequency on a width: W × log10(f / 20) / 3.
double frequencyX(double width, double frequency);
// Where a trace ends: the lower of half the rate and 20 kHz.
double traceTop(double rate);
// The points of one trace over a canvas: column k spans 20 × 1000^(k/N) … 20 × 1000^((k+1)/N)
// (N = the whole width, at least 1) at its column level; the trace stops after the column that
// reaches past traceTop. Empty when traceTop is under 20 Hz.
std::vector<QPointF> tracePoints(const std::vector<float>& values, const LiveSpectrumModel& model,
                                 QSizeF size);
// "Spectrum -96…0 dBFS" (both ends truncated).
QString rangeText(float floorDB, float ceilingDB);

} // namespace EQSpectrumGeometry

class EQSpectrumBackdrop : public QWidget {
    Q_OBJECT
  public:
    explicit EQSpectrumBackdrop(LiveSpectrumModel* model, QWidget* parent = nullptr);
    LiveSpectrumModel* model() const { return model_; }
    // Draws the traces over a canvas of `size` (what paintEvent draws).
    void paintTraces(QPainter& painter, QSizeF size) const;
    int paintCount() const { return paintCount_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPointer<LiveSpectrumModel> model_;
    int paintCount_ = 0;
};

class EQFrequencyRuler : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rulerHeight = 13;
    explicit EQFrequencyRuler(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, rulerHeight}; }
    QSize minimumSizeHint() const override { return {60, rulerHeight}; }

    struct Label {
        QString text;
        double centreX;
    };
    // The five labels at a width, by their centres.
    static std::vector<Label> labels(double width);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class EQSpectrumControls : public QWidget {
    Q_OBJECT
  public:
    explicit EQSpectrumControls(LiveSpectrumModel* model, QWidget* parent = nullptr);
    LiveSpectrumModel* model() const { return model_; }
    QLabel* rangeLabel() const { return range_; }
    PanelCheckBox* beforeSwitch() const { return before_; }
    StableReadout* sourceReadout() const { return source_; }
    StableReadout* stateReadout() const { return state_; }
    QPushButton* freezeButton() const { return freeze_; }
    SpectrumOptions* optionsButton() const { return options_; }

  private:
    void refresh();

    QPointer<LiveSpectrumModel> model_;
    QLabel* range_ = nullptr;
    PanelCheckBox* before_ = nullptr;
    StableReadout* source_ = nullptr;
    StableReadout* state_ = nullptr;
    QPushButton* freeze_ = nullptr;
    SpectrumOptions* options_ = nullptr;
};

} // namespace tq
