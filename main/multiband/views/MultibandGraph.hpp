#pragma once
// MultibandGraph: the log-frequency picture of the four-band mastering compressor: per band a
// tinted region with the before-rack (orange), after-rack (accent) and peak-hold (white, dashed)
// curves of Studio's live spectrum, or of the band's frozen snapshot (dashed, with a snowflake);
// the dB and third-octave grids; a crossover handle per visible crossover; and a cursor readout.
// The frequency range is the plot state's, moved by the touchpad surface laid over the plot and by
// the zoom buttons of the views that place the graph.
//
// A handle is a child widget 42 × (H + 22) centred on its crossover; dragging it writes the
// crossover through the rack parameter binding at every move (clamped to the row's range there),
// so the live chain follows the drag and the settings history records one step per gesture.
//
// Each repaint draws the curves from the live model, the slot (re-read from Studio's rack), the
// frozen bands and the range; a curve has one point per column of width whatever the FFT size.
// What changes only with the size, the range, the crossovers and the display range is kept
// between repaints as two pictures: the canvas with its band tints under the curves, and the
// grids with their labels (and the idle readout) over them. Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/multiband/views/MultibandGeometry.hpp"
#endif

#include <array>
#include <memory>
#include <optional>

namespace tq {

class LiveSpectrumModel;
class MultibandFreezeState;
class MultibandPlotState;
class MultibandTrackpadSurface;
class Studio;

class MultibandCrossoverHandle;
class CurveCanvas;

class MultibandGraph : public QWidget {
    Q_OBJECT
  public:
    MultibandGraph(Studio& studio, const Uuid& id, LiveSpectrumModel* model, MultibandFreezeState* frozen,
                   MultibandPlotState* plot, QWidget* parent = nullptr);
    ~MultibandGraph() override;

    // The slot shown: the first in the rack with the id, else a default multiband placeholder.
    RackEffect effect() const;
    MultibandGeometry::Layout geometry() const;
    MultibandPlotState* plotState() const { return plot_; }
    MultibandTrackpadSurface* surface() const { return surface_; }
    // Handle k (1 … 3), null while its crossover lies outside the range.
    MultibandCrossoverHandle* handle(int crossover) const;
    // The cursor point in graph coordinates (none while the pointer is away).
    const std::optional<QPointF>& cursor() const { return cursor_; }
    void setCursorPoint(std::optional<QPointF> point);
    // Writes crossover k for a drag at graph x.
    void dragCrossover(int crossover, double x);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void placeHandles();
    // What the kept pictures were drawn for.
    struct Under {
        QSize size;
        double ratio = 1;
        FrequencySpan range;
        std::array<double, 5> cuts{};
        QRgb canvas = 0;
        bool tints = false;
        bool operator==(const Under&) const = default;
    };
    struct Over {
        QSize size;
        double ratio = 1;
        FrequencySpan range;
        float floorDB = 0;
        float ceilingDB = 0;
        bool idle = false;
        QRgb muted = 0;
        bool operator==(const Over&) const = default;
    };
    const QImage& under(const Under& key);
    const QImage& over(const Over& key);

    Studio& studio_;
    Uuid id_;
    QPointer<LiveSpectrumModel> model_;
    QPointer<MultibandFreezeState> frozen_;
    QPointer<MultibandPlotState> plot_;
    MultibandTrackpadSurface* surface_;
    std::array<MultibandCrossoverHandle*, 3> handles_{};
    std::optional<QPointF> cursor_;
    QImage under_;
    QImage over_;
    std::optional<Under> underKey_;
    std::optional<Over> overKey_;
    std::unique_ptr<CurveCanvas> curves_;
};

// One crossover's handle: its value above a bar in the band colour and an up-pointing triangle.
class MultibandCrossoverHandle : public QWidget {
    Q_OBJECT
  public:
    static constexpr int handleWidth = 42;

    MultibandCrossoverHandle(int crossover, MultibandGraph* graph);
    int crossover() const { return crossover_; }
    void setValue(double value);
    double value() const { return value_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    int crossover_;
    MultibandGraph* graph_;
    double value_ = 0;
};

} // namespace tq
