#pragma once
// ParametricGraph: the interactive response graph of one parametric EQ slot. Back to front: the
// canvas (rounded, corner 5), the live spectrum of the studio's "After rack" model inset 14, the
// grid with every band's curve in its colour (faint, the selected one stronger) and the combined
// curve in shadowed white, then the point surface that takes the mouse.
//
// It follows RackViewUpdates. The response is drawn once into a picture and kept: it is drawn
// again only when the slot, the selected band, the rate of the audio on screen or the size
// changes, so a spectrum tick repaints the backdrop over the kept picture and nothing is
// recomputed. Drawing it again recomputes only the curves of bands whose filters changed, and
// keeps the bands under and over the selected one as two layers: a drag of the selected point
// draws that band and the combined curve between them. A slot that has left the rack shows the default bands, with inert points. The host
// sets the height (180 in the inspector, 145 in the detached controls). Main thread only.
#include <QImage>
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#endif

#include <optional>

namespace tq {

class EQPointMouseView;
class EQSpectrumBackdrop;
class RackViewUpdates;
class Studio;

class ParametricGraph : public QWidget {
    Q_OBJECT
  public:
    static constexpr double cornerRadius = 5;
    static constexpr const char* hoverText = "Drag frequency and gain. Shift locks frequency; Alt locks "
                                             "gain. Right-click a point to delete, bypass "
                                             "or change its filter.";

    ParametricGraph(Studio& studio, const Uuid& effectID, RackViewUpdates& updates,
                    QWidget* parent = nullptr);

    const Uuid& effectID() const { return effectID_; }
    EQPointMouseView* pointView() const { return points_; }
    EQSpectrumBackdrop* backdrop() const { return backdrop_; }
    // How often the response picture was drawn (tests and the benchmark read it).
    int responseRenders() const { return responseRenders_; }

    // Reads the studio again; draws the response anew only when what it shows changed.
    void refresh();
    // Draws the canvas and the response layer (not the children) into `painter` at `size`.
    void paintResponse(QPainter& painter, QSizeF size);

    QSize sizeHint() const override { return {300, 180}; }
    QSize minimumSizeHint() const override { return {60, 60}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    friend class EQResponseLayer;
    struct Shown {
        RackEffect effect;
        int selected = 0;
        double rate = 0;
        QSize size;
        bool operator==(const Shown&) const = default;
    };
    // One band's curve as last computed, and the filters it was computed from.
    struct BandCurve {
        std::vector<Biquad> sections;
        std::vector<double> db;
        std::vector<QPointF> points;
    };
    // What the two kept layers show: the bands under the split band, and those over it.
    struct Layers {
        int split = -1;
        int bands = 0;
        QSize size;
        double rate = 0;
        double ratio = 1;
        std::vector<std::vector<Biquad>> sections;
    };
    Shown current() const;
    const QImage& response();
    void renderResponse(const Shown& shown);
    // Brings the kept curves up to `shown` over `plot` (the columns, then each band whose filters
    // changed, then the combined curve).
    void updateCurves(const Shown& shown, const QRectF& plot);
    void drawBand(QPainter& painter, int band, bool selected, const QRectF& plot) const;
    void drawCombined(QPainter& painter, const QRectF& plot) const;
    QImage layerImage(QSize size, double ratio) const;

    EQGeometry::ResponseColumns columns_;
    QRectF columnsPlot_;
    double columnsRate_ = 0;
    std::vector<BandCurve> curves_;
    std::vector<QPointF> combined_;
    std::optional<Layers> layers_;
    QImage below_;
    QImage above_;

    QPointer<Studio> studio_;
    Uuid effectID_;
    EQSpectrumBackdrop* backdrop_ = nullptr;
    QWidget* responseLayer_ = nullptr;
    EQPointMouseView* points_ = nullptr;
    std::optional<Shown> shown_;
    QImage picture_;
    bool stale_ = true;
    int responseRenders_ = 0;
};

} // namespace tq
