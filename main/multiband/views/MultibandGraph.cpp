#include "main/multiband/views/MultibandGraph.hpp"

#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/multiband/views/MultibandTrackpadSurface.hpp"
#include "main/rackwindows/RackParameterBinding.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tq {

namespace G = MultibandGeometry;

namespace {

// The spectra a band is drawn from: its snapshot when held, else the live model.
struct Source {
    const std::vector<float>* before;
    const std::vector<float>* after;
    const std::vector<float>* peaks;
    double rate;
    int size;
    bool held;
};

Source sourceOf(const LiveSpectrumModel& model, const MultibandFreezeState* frozen, int band) {
    if (frozen) {
        auto found = frozen->bands().find(band);
        if (found != frozen->bands().end()) {
            const MultibandSnapshot& s = found->second;
            return {&s.before, &s.after, &s.peaks, s.rate, s.size, true};
        }
    }
    return {&model.before(), &model.after(), &model.peaks(), model.rate(), model.size(), false};
}

QPen curvePen(const QColor& colour, bool dashed, QVector<qreal> pattern = {}) {
    QPen pen(colour, 1.2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (dashed) {
        // Qt counts dashes in pen widths.
        for (qreal& length : pattern)
            length /= 1.2;
        pen.setDashPattern(pattern);
    }
    return pen;
}

void stroke(QPainter& painter, const std::vector<QPointF>& points, const QPen& pen) {
    if (points.size() < 2) return;
    // A polyline takes the raster engine's line path, far cheaper than stroking a path outline.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.data(), int(points.size()));
}

// Text placed by an anchor point: horizontally by `alignment` (left = leading edge at x), centred
// vertically on y.
void text(QPainter& painter, const QPointF& at, const QString& line, const QFont& font, const QColor& colour,
          Qt::Alignment alignment) {
    painter.setFont(font);
    painter.setPen(colour);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(line);
    double x = at.x();
    if (alignment & Qt::AlignRight)
        x -= width;
    else if (alignment & Qt::AlignHCenter)
        x -= width / 2;
    const double baseline = at.y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), line);
}

QFont monospaced(double size, QFont::Weight weight = QFont::Normal) {
    QFont font = systemFont(size, weight);
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

double normalisedOf(const LiveSpectrumModel& model, float level) {
    const double y = model.normalisedY(level);
    return std::isfinite(y) ? y : 0;
}

} // namespace

// --- Graph ---------------------------------------------------------------------------------------

MultibandGraph::MultibandGraph(Studio& studio, const Uuid& id, LiveSpectrumModel* model,
                               MultibandFreezeState* frozen, MultibandPlotState* plot, QWidget* parent)
    : QWidget(parent), studio_(studio), id_(id), model_(model), frozen_(frozen), plot_(plot) {
    setAccessibleName(QStringLiteral("Multiband spectrum"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    surface_ = new MultibandTrackpadSurface(plot, this);
    surface_->lower();
    for (int k = 1; k <= 3; ++k) {
        handles_[size_t(k) - 1] = new MultibandCrossoverHandle(k, this);
        handles_[size_t(k) - 1]->hide();
    }
    const auto repaint = [this] { update(); };
    if (model_) {
        for (auto signal : {&LiveSpectrumModel::beforeChanged, &LiveSpectrumModel::afterChanged,
                            &LiveSpectrumModel::peaksChanged, &LiveSpectrumModel::showPeaksChanged,
                            &LiveSpectrumModel::floorDBChanged, &LiveSpectrumModel::ceilingDBChanged,
                            &LiveSpectrumModel::rateChanged, &LiveSpectrumModel::sizeChanged})
            connect(model_, signal, this, repaint);
    }
    if (frozen_) connect(frozen_, &MultibandFreezeState::bandsChanged, this, repaint);
    if (plot_)
        connect(plot_, &MultibandPlotState::rangeChanged, this, [this] {
            placeHandles();
            update();
        });
    connect(&studio_.rackViewUpdates(), &RackViewUpdates::changed, this, [this] {
        placeHandles();
        update();
    });
    placeHandles();
}

MultibandGraph::~MultibandGraph() = default;

QSize MultibandGraph::sizeHint() const {
    return {320, 235};
}

QSize MultibandGraph::minimumSizeHint() const {
    return {120, 120};
}

RackEffect MultibandGraph::effect() const {
    for (const RackEffect& slot : studio_.rack())
        if (slot.id == id_) return slot;
    return RackEffect(EffectKind::multiband);
}

G::Layout MultibandGraph::geometry() const {
    return G::layout(width(), height());
}

MultibandCrossoverHandle* MultibandGraph::handle(int crossover) const {
    MultibandCrossoverHandle* h = handles_.at(size_t(crossover) - 1);
    return h->isVisibleTo(const_cast<MultibandGraph*>(this)) ? h : nullptr;
}

void MultibandGraph::setCursorPoint(std::optional<QPointF> point) {
    if (cursor_ == point) return;
    cursor_ = point;
    update();
}

void MultibandGraph::dragCrossover(int crossover, double x) {
    const G::Layout l = geometry();
    if (!plot_) return;
    const double f = G::frequency(plot_->range(), std::clamp((x - G::plotLeft) / l.plotWidth, 0.0, 1.0));
    const EffectParameter& row = masteringParameters().at(size_t(crossover) - 1);
    rackParameterBinding(studio_, id_, row.id, row.range, row.initial).set(f);
}

void MultibandGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeHandles();
}

void MultibandGraph::placeHandles() {
    const G::Layout l = geometry();
    surface_->setGeometry(QRectF(G::plotLeft, G::plotTop, l.plotWidth, l.plotHeight).toRect());
    if (!plot_) return;
    const FrequencySpan range = plot_->range();
    const RackEffect slot = effect();
    for (int k = 1; k <= 3; ++k) {
        MultibandCrossoverHandle* h = handles_[size_t(k) - 1];
        const double v = slot.value("cross" + std::to_string(k));
        if (!(v >= range.lower && v <= range.upper)) {
            h->hide();
            continue;
        }
        h->setValue(v);
        const double centre = G::plotLeft + G::fraction(range, v) * l.plotWidth;
        h->setGeometry(int(std::lround(centre - MultibandCrossoverHandle::handleWidth / 2.0)), 0,
                       MultibandCrossoverHandle::handleWidth, int(std::lround(l.plotHeight + 22)));
        h->show();
        h->raise();
    }
}

void MultibandGraph::mouseMoveEvent(QMouseEvent* event) {
    setCursorPoint(event->position());
    QWidget::mouseMoveEvent(event);
}

void MultibandGraph::leaveEvent(QEvent* event) {
    setCursorPoint(std::nullopt);
    QWidget::leaveEvent(event);
}

void MultibandGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(clip, canvasColor());
    // Everything drawn below lies inside the rounded background; a clip path would make the raster
    // engine mask every later stroke.
    if (!model_ || !plot_) return;
    const LiveSpectrumModel& model = *model_;
    const G::Layout l = geometry();
    const FrequencySpan range = plot_->range();
    const RackEffect slot = effect();
    const std::array<double, 5> cuts = G::cuts(slot);
    const double W = l.plotWidth, H = l.plotHeight;
    const double left = G::plotLeft, top = G::plotTop, right = left + W, bottom = top + H;
    const auto normalised = [&model](float level) { return normalisedOf(model, level); };
    const QColor orange = systemColor(SystemColor::orange);

    // 1. The bands: region, curves, held mark.
    for (int b = 0; b < 4; ++b) {
        const double xLow = std::clamp(G::frequencyX(l, range, cuts[size_t(b)]), left, right);
        const double xHigh = std::clamp(G::frequencyX(l, range, cuts[size_t(b) + 1]), left, right);
        if (!(xHigh > xLow)) continue;
        const QColor tint = G::bandColor(b);
        painter.fillRect(QRectF(xLow, top, xHigh - xLow, H), withOpacity(tint, 0.09));
        const Source source = sourceOf(model, frozen_, b);
        const auto curve = [&](const std::vector<float>& levels) {
            return G::bandCurve(levels, source.rate, source.size, range, l, xLow, xHigh, normalised);
        };
        stroke(painter, curve(*source.before), curvePen(withOpacity(orange, 0.65), source.held, {3, 2}));
        stroke(painter, curve(*source.after), curvePen(accent(), source.held, {3, 2}));
        if (model.showPeaks())
            stroke(painter, curve(*source.peaks), curvePen(withOpacity(Qt::white, 0.75), true, {2, 3}));
        if (source.held)
            text(painter, {(xLow + xHigh) / 2, 35}, QStringLiteral("❄"), systemFont(11), tint,
                 Qt::AlignHCenter);
    }

    // 2. The dB grid, only for a finite, upright display range.
    for (const G::LevelLine& line : G::levelGrid(model.floorDB(), model.ceilingDB(), l, normalised)) {
        painter.setPen(QPen(withOpacity(Qt::white, line.major ? 0.24 : 0.1), 0.6));
        painter.drawLine(QPointF(left, line.y), QPointF(right, line.y));
        if (line.major)
            text(painter, {28, line.y}, QString::number(line.level), monospaced(8), muted(), Qt::AlignRight);
    }
    // 3. The unit.
    text(painter, {16, 10}, QStringLiteral("dBFS"), systemFont(7), muted(), Qt::AlignHCenter);

    // 4. The third-octave grid.
    const QFont labelFont = monospaced(l.compact ? 7 : 8);
    for (const G::FrequencyLine& line : G::frequencyGrid(range)) {
        const double x = G::frequencyX(l, range, line.frequency);
        painter.setPen(QPen(withOpacity(Qt::white, line.major ? 0.27 : 0.13), line.major ? 0.8 : 0.5));
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        const QColor colour = line.major ? QColor(Qt::white) : muted();
        if (l.compact) {
            painter.save();
            painter.translate(x, 28 + H + (line.index % l.rows) * 32);
            painter.rotate(90);
            text(painter, {0, 0}, line.label, labelFont, colour, Qt::AlignLeft);
            painter.restore();
        } else {
            const Qt::Alignment anchor = line.frequency == range.upper ? Qt::AlignRight
                                         : line.frequency == 20        ? Qt::AlignLeft
                                                                       : Qt::AlignHCenter;
            text(painter, {x, 33 + H}, line.label, labelFont, colour, anchor);
        }
    }

    // 5. Cursor and readout.
    const double h = height();
    if (cursor_ && cursor_->x() >= left && cursor_->x() <= right && cursor_->y() >= top &&
        cursor_->y() <= bottom) {
        const QPointF p = *cursor_;
        const double f = G::frequency(range, (p.x() - left) / W);
        const int band = G::bandAt(cuts, f);
        const Source source = sourceOf(model, frozen_, band);
        const float before = spectrumColumnLevel(*source.before, f, f, source.rate, source.size);
        const float after = spectrumColumnLevel(*source.after, f, f, source.rate, source.size);
        const double level = G::cursorLevel(model.floorDB(), model.ceilingDB(), p.y(), l);
        QPen dashed(withOpacity(Qt::white, 0.45), 0.6);
        dashed.setMiterLimit(10);
        dashed.setDashPattern({3 / 0.6, 3 / 0.6});
        painter.setPen(dashed);
        painter.drawLine(QPointF(p.x(), top), QPointF(p.x(), bottom));
        painter.drawLine(QPointF(left, p.y()), QPointF(right, p.y()));
        text(painter, {8, h - 32}, G::cursorLine(f, level), monospaced(9), Qt::white, Qt::AlignLeft);
        text(painter, {8, h - 17},
             f > source.rate / 2 || !(source.rate > 0) ? G::aboveNyquist()
                                                       : G::levelsLine(before, after, source.held),
             monospaced(8), accent(), Qt::AlignLeft);
    } else {
        text(painter, {8, h - 32}, G::idleLine(range), systemFont(8), muted(), Qt::AlignLeft);
        text(painter, {8, h - 18}, G::gestureHint(), systemFont(7), muted(), Qt::AlignLeft);
    }
}

// --- Handle --------------------------------------------------------------------------------------

MultibandCrossoverHandle::MultibandCrossoverHandle(int crossover, MultibandGraph* graph)
    : QWidget(graph), crossover_(crossover), graph_(graph) {
    setCursor(Qt::SizeHorCursor);
    setMouseTracking(true);
    definition(this, G::handleHover(crossover));
}

void MultibandCrossoverHandle::setValue(double value) {
    if (value_ == value && !accessibleName().isEmpty()) return;
    value_ = value;
    setAccessibleName(G::handleName(crossover_, value));
    update();
}

void MultibandCrossoverHandle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = G::bandColor(crossover_);
    const double w = width();
    const double H = std::max(double(height()) - 22, 1.0);
    // The value, 18 high on the canvas colour.
    const QFont font = monospaced(8, QFont::DemiBold);
    const QString label = G::handleLabel(value_);
    const double labelWidth = std::min(QFontMetricsF(font).horizontalAdvance(label) + 6, w);
    painter.fillRect(QRectF((w - labelWidth) / 2, 0, labelWidth, 18), canvasColor());
    painter.setFont(font);
    painter.setPen(tint);
    painter.drawText(QRectF(0, 0, w, 18), Qt::AlignCenter, label);
    // The bar through the plot, then the triangle under it.
    const double bar = std::max(H - 12, 1.0);
    painter.fillRect(QRectF(w / 2 - 1, 18, 2, bar), tint);
    SymbolTable::paint(painter, QRectF(w / 2 - 6, 18 + bar, 12, 12), QStringLiteral("arrowtriangle.up.fill"),
                       tint);
}

void MultibandCrossoverHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return event->ignore();
    graph_->dragCrossover(crossover_, mapTo(graph_, event->position()).x());
}

void MultibandCrossoverHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        // Hover over a handle still moves the graph's cursor.
        graph_->setCursorPoint(mapTo(graph_, event->position()));
        return;
    }
    graph_->dragCrossover(crossover_, mapTo(graph_, event->position()).x());
}

} // namespace tq
