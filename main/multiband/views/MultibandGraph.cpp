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
#include <climits>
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

} // namespace

// The graph's curves as the raster engine strokes a 1.2-wide pen with flat caps and miter joins
// (miter limit 10, a bevel beyond it), drawn straight into a premultiplied picture: per curve a
// coverage mask (the largest coverage of any piece: segment bodies, dash ends, miter points),
// then one blend of the curve's colour through it, so the curves cost a fraction of stroking
// their outlines.
class CurveCanvas {
  public:
    // A clear picture of `size` (logical) at `origin` in the graph, `ratio` device pixels a point.
    void begin(QSizeF size, QPointF origin, double ratio) {
        const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
        if (image_.size() != pixels) {
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
            coverage_.assign(size_t(pixels.width()) * size_t(pixels.height()), 0.0f);
            low_.assign(size_t(pixels.width()), INT_MAX);
            high_.assign(size_t(pixels.width()), -1);
        }
        image_.setDevicePixelRatio(ratio);
        image_.fill(Qt::transparent);
        origin_ = origin;
        ratio_ = ratio;
    }
    const QImage& image() const { return image_; }
    QPointF origin() const { return origin_; }

    // `dashes`: on and off lengths in points along the curve from its start; none for a solid line.
    void stroke(const std::vector<QPointF>& points, const QColor& colour, double width,
                const std::vector<double>& dashes, double miterLimit) {
        if (points.size() < 2 || image_.isNull()) return;
        const std::vector<QPointF> q = straightened(points);
        const double half = width * ratio_ / 2;
        std::vector<double> pattern;
        double period = 0;
        for (double length : dashes) {
            pattern.push_back(length * ratio_);
            period += length * ratio_;
        }
        if (!(period > 0)) pattern.clear();
        double along = 0;
        for (size_t i = 0; i + 1 < q.size(); ++i) {
            const double length = norm(q[i + 1] - q[i]);
            segment(q[i], q[i + 1], half, pattern, period, along, i == 0, i + 2 == q.size());
            along += length;
            if (i + 2 < q.size()) miter(q[i], q[i + 1], q[i + 2], half, miterLimit);
        }
        blend(colour);
    }

  private:
    // The points in device pixels, without those lying within a twentieth of a pixel of the chord
    // between their kept neighbours (runs of at most 16 points): the same line with fewer joins.
    std::vector<QPointF> straightened(const std::vector<QPointF>& points) const {
        constexpr double tolerance = 0.05;
        constexpr size_t longest = 16;
        std::vector<QPointF> q(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            q[i] = (points[i] - origin_) * ratio_;
        if (q.size() < 3) return q;
        std::vector<QPointF> kept{q.front()};
        size_t anchor = 0;
        for (size_t i = 2; i < q.size(); ++i) {
            const QPointF a = q[anchor], b = q[i];
            const double dx = b.x() - a.x(), dy = b.y() - a.y();
            const double length = std::sqrt(dx * dx + dy * dy);
            bool straight = i - anchor <= longest && length > 1e-9;
            for (size_t j = anchor + 1; straight && j < i; ++j) {
                const QPointF p = q[j] - a;
                // Across the chord, and within it.
                const double t = (p.x() * dx + p.y() * dy) / length;
                straight = std::abs(dx * p.y() - dy * p.x()) / length <= tolerance && t >= 0 && t <= length;
            }
            if (!straight) {
                kept.push_back(q[i - 1]);
                anchor = i - 1;
            }
        }
        kept.push_back(q.back());
        return kept;
    }
    static double norm(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }
    // Coverage of a pixel by a band `halfWidth` either side of a line at distance `d`.
    static float across(double d, double halfWidth) {
        return float(std::clamp(std::min(d + halfWidth, 0.5) - std::max(d - halfWidth, -0.5), 0.0, 1.0));
    }
    // Coverage along a line by its flat ends at 0 and `length`, for a pixel centre projected at t.
    static float ends(double t, double length) {
        return float(std::clamp(std::min(t + 0.5, length) - std::max(t - 0.5, 0.0), 0.0, 1.0));
    }
    void mark(int x, int y, float value) {
        if (!(value > 0)) return;
        float& at = coverage_[size_t(y) * size_t(image_.width()) + size_t(x)];
        if (value > at) at = value;
        low_[size_t(x)] = std::min(low_[size_t(x)], y);
        high_[size_t(x)] = std::max(high_[size_t(x)], y);
        left_ = std::min(left_, x);
        right_ = std::max(right_, x);
    }
    // Pixels within reach of the piece from a to b.
    template <typename Cover>
    void visit(QPointF a, QPointF b, double reach, Cover cover) {
        const int x0 = std::max(int(std::floor(std::min(a.x(), b.x()) - reach)), 0);
        const int x1 = std::min(int(std::ceil(std::max(a.x(), b.x()) + reach)), image_.width() - 1);
        const int y0 = std::max(int(std::floor(std::min(a.y(), b.y()) - reach)), 0);
        const int y1 = std::min(int(std::ceil(std::max(a.y(), b.y()) + reach)), image_.height() - 1);
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 1e-9) || !std::isfinite(length)) return;
        const double ux = dx / length, uy = dy / length;
        if (x0 > x1 || y0 > y1) return;
        const auto at = [&](int x, int y) {
            const double px = x + 0.5 - a.x(), py = y + 0.5 - a.y();
            // t along the piece, d across it.
            const double t = px * ux + py * uy;
            const double d = std::abs(px * uy - py * ux);
            if (d > reach || t < -reach || t > length + reach) return;
            mark(x, y, cover(t, d, length));
        };
        // Only the pixels within reach of the piece's line: along rows for a steep piece, along
        // columns for a flat one.
        if (std::abs(uy) >= std::abs(ux)) {
            for (int y = y0; y <= y1; ++y) {
                const double py = y + 0.5 - a.y();
                const double u = (py * ux - reach) / uy, v = (py * ux + reach) / uy;
                const int from = std::max(x0, int(std::floor(std::min(u, v) + a.x() - 0.5)));
                const int to = std::min(x1, int(std::ceil(std::max(u, v) + a.x() - 0.5)));
                for (int x = from; x <= to; ++x)
                    at(x, y);
            }
        } else {
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.x();
                const double u = (px * uy - reach) / ux, v = (px * uy + reach) / ux;
                const int from = std::max(y0, int(std::floor(std::min(u, v) + a.y() - 0.5)));
                const int to = std::min(y1, int(std::ceil(std::max(u, v) + a.y() - 0.5)));
                for (int y = from; y <= to; ++y)
                    at(x, y);
            }
        }
    }
    // A segment's body; its ends are flat at the curve's first and last point, and round inside
    // the curve (where the miter or bevel of the join covers them).
    void segment(QPointF a, QPointF b, double half, const std::vector<double>& pattern, double period,
                 double start, bool flatStart, bool flatEnd) {
        visit(a, b, half + 0.5, [&](double t, double d, double length) -> float {
            float c;
            if (t < 0 && !flatStart) {
                c = across(std::sqrt(t * t + d * d), half);
            } else if (t > length && !flatEnd) {
                c = across(std::sqrt((t - length) * (t - length) + d * d), half);
            } else {
                c = across(d, half);
                if (flatStart) c *= float(std::clamp(t + 0.5, 0.0, 1.0));
                if (flatEnd) c *= float(std::clamp(length - t + 0.5, 0.0, 1.0));
            }
            if (!pattern.empty() && c > 0) {
                // The dash under the pixel, by the curve's length at its centre.
                const double s = start + std::clamp(t, 0.0, length);
                const double phase = s - std::floor(s / period) * period;
                double on = 0;
                float dash = 0;
                for (size_t k = 0; k < pattern.size(); k += 2) {
                    const double length = pattern[k];
                    const double off = k + 1 < pattern.size() ? pattern[k + 1] : 0;
                    // Coverage by this dash, from the start of its stretch.
                    dash = std::max(dash, ends(phase - on, length));
                    // The same dash one period earlier or later, for pixels at the period's edges.
                    dash = std::max(dash, ends(phase + period - on, length));
                    dash = std::max(dash, ends(phase - period - on, length));
                    on += length + off;
                }
                c *= dash;
            }
            return c;
        });
    }
    // The miter point at b between the segments a→b and b→c, where it lies within the limit.
    void miter(QPointF a, QPointF b, QPointF c, double half, double limit) {
        const double l1 = norm(b - a);
        const double l2 = norm(c - b);
        if (!(l1 > 1e-9) || !(l2 > 1e-9)) return;
        const QPointF u1 = (b - a) / l1, u2 = (c - b) / l2;
        const double cosTurn = u1.x() * u2.x() + u1.y() * u2.y();
        // The angle between the two segments at b, and the miter's reach from b.
        const double sinHalf = std::sqrt(std::max((1 + cosTurn) / 2, 0.0));
        if (!(sinHalf > 1e-9)) return;
        const double reach = half / sinHalf;
        // Beyond the limit the join is a bevel, which the segments' round ends cover; a point
        // reaching less than a twentieth of a pixel past them shows nothing.
        if (reach > limit * half || reach <= half + 0.05) return;
        QPointF outward = u1 - u2;
        const double size = norm(outward);
        if (!(size > 1e-9)) return;
        outward /= size;
        const QPointF tip = b + outward * reach;
        // Its width falls from the pen's at b to nothing at the tip.
        visit(b, tip, half + 0.5, [&](double t, double d, double length) -> float {
            if (t < 0 || t > length + 0.5) return 0;
            const double w = half * std::clamp(1 - t / length, 0.0, 1.0);
            return across(d, w) * ends(t, length);
        });
    }
    void blend(const QColor& colour) {
        // The colour at each coverage step, premultiplied, and what it leaves of the pixel under it.
        const QRgb premultiplied = qPremultiply(colour.rgba());
        std::array<QRgb, 256> source;
        std::array<int, 256> keep;
        for (int k = 0; k < 256; ++k) {
            const int a = (qAlpha(premultiplied) * k + 127) / 255;
            source[size_t(k)] = qRgba((qRed(premultiplied) * k + 127) / 255, (qGreen(premultiplied) * k + 127) / 255,
                                      (qBlue(premultiplied) * k + 127) / 255, a);
            keep[size_t(k)] = 255 - a;
        }
        // v × m / 255, rounded.
        const auto scaled = [](int v, int m) {
            const int t = v * m + 128;
            return (t + (t >> 8)) >> 8;
        };
        const int width = image_.width();
        for (int x = std::max(left_, 0); x <= right_ && x < width; ++x) {
            if (high_[size_t(x)] < 0) continue;
            for (int y = low_[size_t(x)]; y <= high_[size_t(x)]; ++y) {
                float& c = coverage_[size_t(y) * size_t(width) + size_t(x)];
                if (c > 0) {
                    const size_t k = size_t(c * 255 + 0.5f);
                    const QRgb s = source[k];
                    const int m = keep[k];
                    QRgb* pixel = reinterpret_cast<QRgb*>(image_.scanLine(y)) + x;
                    const QRgb d = *pixel;
                    *pixel = qRgba(qRed(s) + scaled(qRed(d), m), qGreen(s) + scaled(qGreen(d), m),
                                   qBlue(s) + scaled(qBlue(d), m), qAlpha(s) + scaled(qAlpha(d), m));
                }
                c = 0;
            }
            low_[size_t(x)] = INT_MAX;
            high_[size_t(x)] = -1;
        }
        left_ = INT_MAX;
        right_ = -1;
    }

    QImage image_;
    std::vector<float> coverage_;
    std::vector<int> low_, high_;
    // The columns marked since the last blend.
    int left_ = INT_MAX, right_ = -1;
    QPointF origin_;
    double ratio_ = 1;
};

namespace {

// The curves' pen: 1.2 wide, flat caps, miter joins up to ten times the width; the room kept
// around the plot for the miter points.
constexpr double curveWidth = 1.2;
constexpr double curveMiterLimit = 10;
constexpr double curveMargin = 8;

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
    : QWidget(parent), studio_(studio), id_(id), model_(model), frozen_(frozen), plot_(plot),
      curves_(std::make_unique<CurveCanvas>()) {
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
    if (const RackEffect* slot = studio_.rackSlot(id_)) return *slot;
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

namespace {

QImage clearImage(QSize size, double ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

const QImage& MultibandGraph::under(const Under& key) {
    if (underKey_ && *underKey_ == key) return under_;
    under_ = clearImage(key.size, key.ratio);
    QPainter painter(&under_);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath canvas;
    canvas.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(key.size)), 4, 4);
    painter.fillPath(canvas, QColor::fromRgba(key.canvas));
    const G::Layout l = G::layout(key.size.width(), key.size.height());
    const double left = G::plotLeft, right = left + l.plotWidth;
    for (int b = 0; key.tints && b < 4; ++b) {
        const double xLow = std::clamp(G::frequencyX(l, key.range, key.cuts[size_t(b)]), left, right);
        const double xHigh = std::clamp(G::frequencyX(l, key.range, key.cuts[size_t(b) + 1]), left, right);
        if (!(xHigh > xLow)) continue;
        painter.fillRect(QRectF(xLow, G::plotTop, xHigh - xLow, l.plotHeight), withOpacity(G::bandColor(b), 0.09));
    }
    underKey_ = key;
    return under_;
}

const QImage& MultibandGraph::over(const Over& key) {
    if (overKey_ && *overKey_ == key) return over_;
    over_ = clearImage(key.size, key.ratio);
    QPainter painter(&over_);
    painter.setRenderHint(QPainter::Antialiasing);
    const G::Layout l = G::layout(key.size.width(), key.size.height());
    const FrequencySpan range = key.range;
    const double H = l.plotHeight;
    const double left = G::plotLeft, top = G::plotTop, right = left + l.plotWidth, bottom = top + H;
    const QColor dim = QColor::fromRgba(key.muted);
    // The key holds the display range the model maps levels by.
    const LiveSpectrumModel& model = *model_;
    const auto normalised = [&model](float level) { return normalisedOf(model, level); };

    // The dB grid, only for a finite, upright display range.
    for (const G::LevelLine& line : G::levelGrid(key.floorDB, key.ceilingDB, l, normalised)) {
        painter.setPen(QPen(withOpacity(Qt::white, line.major ? 0.24 : 0.1), 0.6));
        painter.drawLine(QPointF(left, line.y), QPointF(right, line.y));
        if (line.major)
            text(painter, {28, line.y}, QString::number(line.level), monospaced(8), dim, Qt::AlignRight);
    }
    // The unit.
    text(painter, {16, 10}, QStringLiteral("dBFS"), systemFont(7), dim, Qt::AlignHCenter);

    // The third-octave grid.
    const QFont labelFont = monospaced(l.compact ? 7 : 8);
    for (const G::FrequencyLine& line : G::frequencyGrid(range)) {
        const double x = G::frequencyX(l, range, line.frequency);
        painter.setPen(QPen(withOpacity(Qt::white, line.major ? 0.27 : 0.13), line.major ? 0.8 : 0.5));
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
        const QColor colour = line.major ? QColor(Qt::white) : dim;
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

    // The readout while the pointer is away.
    if (key.idle) {
        const double h = key.size.height();
        text(painter, {8, h - 32}, G::idleLine(range), systemFont(8), dim, Qt::AlignLeft);
        text(painter, {8, h - 18}, G::gestureHint(), systemFont(7), dim, Qt::AlignLeft);
    }
    overKey_ = key;
    return over_;
}

void MultibandGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double ratio = devicePixelRatioF();
    const std::optional<FrequencySpan> shownRange =
        plot_ ? std::optional<FrequencySpan>(plot_->range()) : std::nullopt;
    const RackEffect slot = effect();
    const std::array<double, 5> cuts = G::cuts(slot);
    // The canvas (rounded, corner 4) and the band tints. Everything drawn after lies inside it; a
    // clip path would make the raster engine mask every later stroke.
    painter.drawImage(QPointF(0, 0), under({size(), ratio, shownRange.value_or(FrequencySpan{}), cuts,
                                            canvasColor().rgba(), model_ && plot_}));
    if (!model_ || !plot_) return;
    painter.setRenderHint(QPainter::Antialiasing);
    const LiveSpectrumModel& model = *model_;
    const G::Layout l = geometry();
    const FrequencySpan range = *shownRange;
    const double W = l.plotWidth, H = l.plotHeight;
    const double left = G::plotLeft, top = G::plotTop, right = left + W, bottom = top + H;
    const auto normalised = [&model](float level) { return normalisedOf(model, level); };
    const QColor orange = systemColor(SystemColor::orange);

    // 1. The bands' curves, then their held marks.
    curves_->begin(QSizeF(W + 2 * curveMargin, H + 2 * curveMargin),
                   QPointF(left - curveMargin, top - curveMargin), ratio);
    const auto dashes = [](bool dashed, std::vector<double> pattern) {
        return dashed ? pattern : std::vector<double>();
    };
    std::vector<std::pair<QPointF, QColor>> marks;
    for (int b = 0; b < 4; ++b) {
        const double xLow = std::clamp(G::frequencyX(l, range, cuts[size_t(b)]), left, right);
        const double xHigh = std::clamp(G::frequencyX(l, range, cuts[size_t(b) + 1]), left, right);
        if (!(xHigh > xLow)) continue;
        const QColor tint = G::bandColor(b);
        const Source source = sourceOf(model, frozen_, b);
        const auto curve = [&](const std::vector<float>& levels) {
            return G::bandCurve(levels, source.rate, source.size, range, l, xLow, xHigh, normalised);
        };
        curves_->stroke(curve(*source.before), withOpacity(orange, 0.65), curveWidth, dashes(source.held, {3, 2}),
                        curveMiterLimit);
        curves_->stroke(curve(*source.after), accent(), curveWidth, dashes(source.held, {3, 2}), curveMiterLimit);
        if (model.showPeaks())
            curves_->stroke(curve(*source.peaks), withOpacity(Qt::white, 0.75), curveWidth, {2, 3}, curveMiterLimit);
        if (source.held) marks.emplace_back(QPointF((xLow + xHigh) / 2, 35), tint);
    }
    painter.drawImage(curves_->origin(), curves_->image());
    for (const auto& [at, tint] : marks)
        text(painter, at, QStringLiteral("❄"), systemFont(11), tint, Qt::AlignHCenter);

    // 2. The grids, their labels and the idle readout.
    const bool hovering = cursor_ && cursor_->x() >= left && cursor_->x() <= right && cursor_->y() >= top &&
                          cursor_->y() <= bottom;
    painter.drawImage(QPointF(0, 0),
                      over({size(), ratio, range, model.floorDB(), model.ceilingDB(), !hovering, muted().rgba()}));

    // 3. Cursor and readout.
    const double h = height();
    if (hovering) {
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

#include "moc_MultibandGraph.cpp"
