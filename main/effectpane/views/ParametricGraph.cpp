#include "main/effectpane/views/ParametricGraph.hpp"

#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQPointMouseView.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstring>

namespace tq {

using namespace EQGeometry;

// The response layer between the backdrop and the points: it shows the graph's kept picture.
class EQResponseLayer : public QWidget {
  public:
    explicit EQResponseLayer(ParametricGraph* graph) : QWidget(graph), graph_(graph) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), graph_->response());
    }

  private:
    ParametricGraph* graph_;
};

ParametricGraph::ParametricGraph(Studio& studio, const Uuid& effectID, RackViewUpdates& updates,
                                 QWidget* parent)
    : QWidget(parent), studio_(&studio), effectID_(effectID) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAccessibleName(QStringLiteral("Parametric EQ graph"));
    backdrop_ = new EQSpectrumBackdrop(&studio.liveSpectrum(), this);
    responseLayer_ = new EQResponseLayer(this);
    points_ = new EQPointMouseView(this);
    points_->setStudio(&studio);
    points_->setEffectID(effectID);
    definition(points_, QString::fromUtf8(hoverText));
    connect(&updates, &RackViewUpdates::changed, this, &ParametricGraph::refresh);
    // A drag step or a menu choice shows at once, before the coalesced announcement.
    connect(points_, &EQPointMouseView::edited, this, &ParametricGraph::refresh);
    resize(sizeHint());
}

ParametricGraph::Shown ParametricGraph::current() const {
    Shown shown{studio_ ? slotOrDefault(*studio_, effectID_) : RackEffect(EffectKind::parametric),
                studio_ ? studio_->selectedEQBand() : 0, studio_ ? studio_->clip().rate : 48000, size()};
    return shown;
}

void ParametricGraph::refresh() {
    Shown now = current();
    if (shown_ && *shown_ == now) return;
    shown_ = std::move(now);
    stale_ = true;
    responseLayer_->update();
    points_->update();
}

void ParametricGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QRect all = rect();
    backdrop_->setGeometry(all.adjusted(int(plotInset), int(plotInset), -int(plotInset), -int(plotInset)));
    responseLayer_->setGeometry(all);
    points_->setGeometry(all);
    refresh();
}

const QImage& ParametricGraph::response() {
    if (!shown_) shown_ = current();
    if (stale_ || picture_.isNull() || picture_.size() != shown_->size * devicePixelRatioF()) {
        renderResponse(*shown_);
        stale_ = false;
    }
    return picture_;
}

namespace {

// The polyline without the points that lie within 0.02 of the straight line through their
// neighbours kept (a flat run or a straight slope becomes a few segments of at most 32 points):
// the same curve on screen, with far fewer joins to stroke.
std::vector<QPointF> simplified(const std::vector<QPointF>& points) {
    constexpr double tolerance = 0.02;
    constexpr size_t longest = 32;
    if (points.size() < 3) return points;
    std::vector<QPointF> kept;
    kept.reserve(points.size());
    kept.push_back(points.front());
    size_t anchor = 0;
    for (size_t i = 2; i < points.size(); ++i) {
        // Whether every point between the anchor and i lies on the chord from one to the other.
        const QPointF a = points[anchor], b = points[i];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::hypot(dx, dy);
        bool straight = std::isfinite(length) && i - anchor <= longest;
        for (size_t j = anchor + 1; straight && j < i; ++j) {
            const QPointF p = points[j];
            const double across = length > 0 ? std::abs(dx * (p.y() - a.y()) - dy * (p.x() - a.x())) / length
                                             : std::hypot(p.x() - a.x(), p.y() - a.y());
            straight = across <= tolerance;
        }
        if (!straight) {
            kept.push_back(points[i - 1]);
            anchor = i - 1;
        }
    }
    kept.push_back(points.back());
    return kept;
}

// The polyline with each run of points lying beyond the plot's top or bottom by more than `margin`
// reduced to the run's first and last point. A segment between two such points lies beyond the
// same edge (the half-plane is convex), and a stroke or fill there is clipped away: the picture
// stays the same while the strokes skip the far parts of steep slopes.
std::vector<QPointF> withinPlot(const std::vector<QPointF>& points, const QRectF& plot, double margin) {
    const auto side = [&](const QPointF& p) {
        return p.y() > plot.bottom() + margin ? 1 : p.y() < plot.top() - margin ? -1 : 0;
    };
    std::vector<QPointF> kept;
    kept.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const int here = side(points[i]);
        // An inner point of a run beyond one edge: its neighbours lie beyond the same edge.
        if (here != 0 && i > 0 && i + 1 < points.size() && side(points[i - 1]) == here &&
            side(points[i + 1]) == here)
            continue;
        kept.push_back(points[i]);
    }
    return kept;
}

// What a curve is stroked and filled from.
std::vector<QPointF> drawn(const std::vector<QPointF>& points, const QRectF& plot) {
    // Beyond the widest pen's half width and a pixel of antialiasing.
    constexpr double margin = 4;
    return simplified(withinPlot(points, plot, margin));
}

} // namespace

void ParametricGraph::updateCurves(const Shown& shown, const QRectF& plot) {
    const double rate = shown.rate > 0 ? shown.rate : 48000;
    const bool newColumns = plot != columnsPlot_ || rate != columnsRate_ || columns_.x.empty();
    if (newColumns) {
        columns_ = responseColumns(plot, rate);
        columnsPlot_ = plot;
        columnsRate_ = rate;
    }
    const int n = bandCount(shown.effect);
    curves_.resize(size_t(std::max(n, 0)));
    std::vector<double> combined(columns_.x.size(), 0.0);
    for (int k = 0; k < n; ++k) {
        BandCurve& curve = curves_[size_t(k)];
        std::vector<Biquad> sections = Biquad::eqBandFilters(shown.effect, k, rate);
        if (newColumns || sections != curve.sections || curve.db.size() != columns_.x.size()) {
            curve.sections = std::move(sections);
            curve.db = responseDB(columns_, curve.sections);
            curve.points = drawn(responsePoints(columns_, curve.db, plot), plot);
        }
        for (size_t i = 0; i < curve.db.size() && i < combined.size(); ++i)
            combined[i] += curve.db[i];
    }
    combined_ = drawn(responsePoints(columns_, combined, plot), plot);
}

void ParametricGraph::drawBand(QPainter& painter, int band, bool selected, const QRectF& plot) const {
    const std::vector<QPointF>& points = curves_[size_t(band)].points;
    if (points.empty()) return;
    const double middle = plot.center().y();
    const QColor colour = bandColor(band);
    QPolygonF shape(qsizetype(points.size()) + 2);
    std::copy(points.begin(), points.end(), shape.begin());
    shape[qsizetype(points.size())] = QPointF(plot.right(), middle);
    shape[qsizetype(points.size()) + 1] = QPointF(plot.left(), middle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(colour, selected ? 0.22 : 0.06));
    // The faint fills show no edge of their own (the stroke draws it), so they are filled without
    // antialiasing, which costs most of a redraw while a point is dragged.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPolygon(shape);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(withOpacity(colour, selected ? 0.9 : 0.35), selected ? 2 : 1));
    painter.drawPolyline(points.data(), int(points.size()));
}

void ParametricGraph::drawCombined(QPainter& painter, const QRectF&) const {
    if (combined_.empty()) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.65f), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(combined_.data(), int(combined_.size()));
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(combined_.data(), int(combined_.size()));
}

QImage ParametricGraph::layerImage(QSize size, double ratio) const {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

void ParametricGraph::renderResponse(const Shown& shown) {
    ++responseRenders_;
    const double ratio = devicePixelRatioF();
    const QRectF plot = plotArea(shown.size);
    updateCurves(shown, plot);
    const int n = bandCount(shown.effect);
    // The band drawn live between the layers: the selected one (the one a drag moves).
    const int split = shown.selected >= 0 && shown.selected < n ? shown.selected : n;
    bool keep = layers_ && layers_->split == split && layers_->bands == n && layers_->size == shown.size &&
                layers_->rate == columnsRate_ && layers_->ratio == ratio;
    for (int k = 0; keep && k < n; ++k)
        keep = k == split || layers_->sections[size_t(k)] == curves_[size_t(k)].sections;
    if (!keep) {
        Layers layers{split, n, shown.size, columnsRate_, ratio, {}};
        for (int k = 0; k < n; ++k)
            layers.sections.push_back(curves_[size_t(k)].sections);
        below_ = layerImage(shown.size, ratio);
        {
            QPainter painter(&below_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(lineColor(), 1));
            const std::vector<QLineF> grid = gridLines(plot);
            painter.drawLines(grid.data(), int(grid.size()));
            painter.setClipRect(plot);
            for (int k = 0; k < split; ++k)
                drawBand(painter, k, false, plot);
        }
        above_ = QImage();
        if (split + 1 < n) {
            above_ = layerImage(shown.size, ratio);
            QPainter painter(&above_);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(plot);
            for (int k = split + 1; k < n; ++k)
                drawBand(painter, k, false, plot);
        }
        layers_ = std::move(layers);
    }
    // The picture's memory is kept from one drawing to the next while the size stays.
    if (picture_.size() != shown.size * ratio || picture_.format() != QImage::Format_ARGB32_Premultiplied) {
        picture_ = QImage(shown.size * ratio, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
    }
    // The under layer starts on a clear picture: copied as it is.
    std::memcpy(picture_.bits(), below_.constBits(), size_t(picture_.sizeInBytes()));
    QPainter painter(&picture_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(plot);
    if (split < n) drawBand(painter, split, true, plot);
    if (!above_.isNull()) {
        painter.setClipping(false);
        painter.drawImage(QPointF(0, 0), above_);
        painter.setClipRect(plot);
    }
    drawCombined(painter, plot);
}

void ParametricGraph::paintResponse(QPainter& painter, QSizeF size) {
    const Shown shown = shown_ ? *shown_ : current();
    const QRectF plot = plotArea(size);
    updateCurves(shown, plot);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(lineColor(), 1));
    const std::vector<QLineF> grid = gridLines(plot);
    painter.drawLines(grid.data(), int(grid.size()));
    painter.setClipRect(plot);
    const int n = bandCount(shown.effect);
    for (int k = 0; k < n; ++k)
        drawBand(painter, k, k == shown.selected, plot);
    drawCombined(painter, plot);
    painter.restore();
}

void ParametricGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(canvasColor());
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace tq

#include "moc_ParametricGraph.cpp"
