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

void ParametricGraph::renderResponse(const Shown& shown) {
    ++responseRenders_;
    const double ratio = devicePixelRatioF();
    // The picture's memory is kept from one drawing to the next while the size stays.
    if (picture_.size() != shown.size * ratio || picture_.format() != QImage::Format_ARGB32_Premultiplied) {
        picture_ = QImage(shown.size * ratio, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
    }
    picture_.fill(Qt::transparent);
    QPainter painter(&picture_);
    paintResponse(painter, shown.size);
}

void ParametricGraph::paintResponse(QPainter& painter, QSizeF size) {
    const Shown shown = shown_ ? *shown_ : current();
    const RackEffect& effect = shown.effect;
    const QRectF plot = plotArea(size);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(lineColor(), 1));
    const std::vector<QLineF> grid = gridLines(plot);
    painter.drawLines(grid.data(), int(grid.size()));

    const int n = bandCount(effect);
    const ResponseColumns columns = responseColumns(plot, shown.rate > 0 ? shown.rate : 48000);
    std::vector<double> combined(columns.x.size(), 0.0);
    painter.save();
    painter.setClipRect(plot);
    const double middle = plot.center().y();
    for (int k = 0; k < n; ++k) {
        const std::vector<Biquad> sections =
            Biquad::eqBandFilters(effect, k, shown.rate > 0 ? shown.rate : 48000);
        const std::vector<double> db = responseDB(columns, sections);
        for (size_t i = 0; i < db.size(); ++i)
            combined[i] += db[i];
        const std::vector<QPointF> points = responsePoints(columns, db, plot);
        if (points.empty()) continue;
        const bool selected = k == shown.selected;
        const QColor colour = bandColor(k);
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
    const std::vector<QPointF> total = responsePoints(columns, combined, plot);
    if (!total.empty()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.65f), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(total.data(), int(total.size()));
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.95f), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(total.data(), int(total.size()));
    }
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
