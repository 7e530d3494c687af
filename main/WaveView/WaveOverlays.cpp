// What the canvas paints over its cached image at every paint: spectral box, selection with the
// gain preview, edges, envelope, fade handles and gain box, markers, play head and the dBFS gutter;
// in the overview strip only the visible-range box and the play head. The positions here are the
// ones the event handlers hit.
#include "main/WaveView/WaveColours.hpp"
#include "main/WaveView/WaveNSView.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>

namespace tq {

namespace {

void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, colour);
}

// A handle with a black outline of width 3 under its fill.
void handle(QPainter& p, const QPainterPath& shape, const QColor& fill) {
    p.strokePath(shape, QPen(Qt::black, 3));
    p.fillPath(shape, fill);
}

void text(QPainter& p, double x, double y, const QString& value, const QFont& font, const QColor& colour) {
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(x, y, 400, 40), Qt::AlignLeft | Qt::AlignTop, value);
}

// The grid under the gain preview: musical ticks or twelfths across the lane, and lines at the
// lane's top, quarters and bottom.
QPainterPath previewGrid(const Studio& s, const WaveGeometry& g, const QRectF& lane) {
    QPainterPath grid;
    const double W = g.plotWidth();
    const MusicalGrid music = s.musicGrid();
    if (music.enabled) {
        const double from = g.viewport.lower * g.duration(), to = g.viewport.upper * g.duration();
        for (const GridTick& tick : music.ticks(from, to, W)) {
            grid.moveTo(g.x(tick.time), lane.top());
            grid.lineTo(g.x(tick.time), lane.bottom());
        }
    } else {
        for (int i = 1; i <= 11; ++i) {
            grid.moveTo(i * W / 12, lane.top());
            grid.lineTo(i * W / 12, lane.bottom());
        }
    }
    for (double f : {0.0, 0.25, 0.75, 1.0}) {
        grid.moveTo(0, lane.top() + lane.height() * f);
        grid.lineTo(W, lane.top() + lane.height() * f);
    }
    return grid;
}

} // namespace

void WaveNSView::paintOverlays(QPainter& p, const WaveGeometry& g) {
    const Studio& s = *studio_;
    const double W = g.plotWidth(), H = g.height;
    p.save();
    p.setClipRect(QRectF(0, 0, W, H));

    const std::optional<TimeRange>& selection = s.selection();
    const QColor selectionColour = s.selectionColor();
    const QColor yellow = systemColor(SystemColor::yellow);

    // Spectral box: 20 Hz at the area's bottom, half the rate at its top, logarithmic.
    if (s.spectralBand() && selection && (g.spectral() || g.hybrid())) {
        const double top = g.spectral() ? 0 : H / 2, areaHeight = g.spectral() ? H : H / 2;
        const auto y = [&](double f) {
            return (1 - std::log(std::max(f, 20.0) / 20) / std::log(g.rate / 40)) * areaHeight + top;
        };
        const QRectF box(QPointF(g.x(selection->lower), y(s.spectralBand()->upper)),
                         QPointF(g.x(selection->upper), y(s.spectralBand()->lower)));
        p.fillRect(box, withOpacity(yellow, 0.18));
        p.setPen(QPen(yellow, 2));
        p.drawRect(box);
    }

    if (selection) {
        const double left = g.x(selection->lower), right = g.x(selection->upper);
        const std::optional<int> channel = s.selectedChannel();
        const QRectF band = channel && !g.spectral()
                                ? QRectF(left, *channel * g.laneHeight(), right - left, g.laneHeight())
                                : QRectF(left, 0, right - left, H);
        p.fillRect(band, withOpacity(selectionColour, 0.09));

        // The selected waveform in the selection colour, scaled live by the pending gain.
        const double dB = s.compare() || s.previewEnabled() ? 0 : s.selectionGainDB();
        const double gain = std::pow(10.0, dB / 20);
        std::set<int> erased;
        for (const Trace& entry : waveformGeometry_) {
            if (channel && entry.channel != *channel) continue;
            const QRectF r = band.intersected(entry.lane).intersected(QRectF(rect()));
            if (r.isEmpty()) continue;
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            if (dB != 0 && erased.insert(entry.channel).second) {
                p.fillRect(r, canvasColor());
                p.fillRect(r, withOpacity(selectionColour, 0.09));
                p.strokePath(previewGrid(s, g, entry.lane),
                             QPen(calibratedWhite(std::min(0.4 * s.gridContrast(), 0.65)), 0.6));
            }
            const QTransform scaled(1, 0, 0, gain, 0, entry.mid - gain * entry.mid);
            p.strokePath(scaled.map(entry.path), tracePen(selectionColour, p.device()->devicePixelRatioF()));
            p.fillPath(scaled.map(entry.dots), selectionColour);
            QPainterPath centre;
            centre.moveTo(0, entry.mid);
            centre.lineTo(W, entry.mid);
            p.strokePath(centre, dashedPen(calibratedWhite(0.72, 0.75), 0.7, 4, 4));
            p.restore();
        }

        p.setPen(QPen(withOpacity(selectionColour, 0.9), 1));
        p.drawLine(QPointF(band.left(), band.top()), QPointF(band.left(), band.bottom()));
        p.drawLine(QPointF(band.right(), band.top()), QPointF(band.right(), band.bottom()));
        for (double edge : {band.left(), band.right()})
            fillRounded(p, QRectF(edge - 5, band.center().y() - 22, 10, 44), 3, selectionColour);
    }

    const TimeRange range = s.range();
    const double span = range.upper - range.lower;
    std::vector<EnvelopePoint> points = s.envelopePoints();
    std::stable_sort(points.begin(), points.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    // The model keeps at least two points; fewer draw nothing.
    if (s.showEnvelope() && points.size() >= 2) {
        QPainterPath curve;
        size_t segment = 0;
        for (int k = 0; k <= 400; ++k) {
            const double f = k / 400.0;
            while (segment < points.size() - 2 && f > points[segment + 1].time)
                ++segment;
            const EnvelopePoint& a = points[segment];
            const EnvelopePoint& b = points[segment + 1];
            const double t = std::clamp((f - a.time) / std::max(b.time - a.time, 1e-6), 0.0, 1.0);
            const double progress = a.progress(t, s.envelopeSmooth());
            const QPointF point(g.x(range.lower + f * span),
                                g.envelopeY((1 - progress) * a.gain + progress * b.gain));
            if (k == 0)
                curve.moveTo(point);
            else
                curve.lineTo(point);
        }
        p.strokePath(curve,
                     QPen(QColor::fromRgbF(0, 0, 0, 0.9f), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(curve, QPen(yellow, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));

        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const EnvelopePoint& a = points[i];
            const EnvelopePoint& b = points[i + 1];
            if (std::abs(a.gain - b.gain) <= 1e-6) continue;
            double m = 0.5;
            if (a.curve && std::isfinite(*a.curve) && std::abs(*a.curve) > 1e-4)
                m = std::pow(2.0, -std::pow(2.0, std::clamp(*a.curve, -4.0, 4.0)));
            const double x = g.x(range.lower + (a.time + b.time) / 2 * span);
            if (x < 0 || x > W) continue;
            QPainterPath square;
            square.addRoundedRect(QRectF(x - 7, g.envelopeY(b.gain * m + a.gain * (1 - m)) - 7, 14, 14), 3,
                                  3);
            handle(p, square, systemColor(SystemColor::cyan));
        }
        for (const EnvelopePoint& point : points) {
            const double x = std::max(8.0, std::min(g.x(range.lower + point.time * span), W - 8));
            QPainterPath circle;
            circle.addEllipse(QPointF(x, g.envelopeY(point.gain)), 7, 7);
            handle(p, circle, yellow);
        }
    }

    const bool waveTools = WorkspacePreferences::shared().value().showWaveTools.value_or(true);
    if (waveTools && s.canEdit() && !g.spectral()) {
        const auto [in, out] = WaveFadeShape::fractions(s.envelopePoints());
        const struct {
            double time, fraction;
            QColor colour;
            const char* label;
        } fades[] = {
            {range.lower + span * in, in, systemColor(SystemColor::green), "IN \u2197"},
            {range.upper - span * out, out, systemColor(SystemColor::pink), "OUT \u2198"},
        };
        for (const auto& fade : fades) {
            const double x = g.x(fade.time);
            if (!g.visible(x)) continue;
            // The box stays inside the plot and off the channel names; its dashed line still points
            // at the true position.
            const QRectF box = g.fadeChip(x);
            fillRounded(p, box, 5, withOpacity(fade.colour, 0.95));
            text(p, box.left() + 3, box.top() + 5, QString::fromUtf8(fade.label), systemFont(9, QFont::Bold),
                 Qt::black);
            if (fade.fraction > 0) {
                p.setPen(dashedPen(fade.colour, 1, 3, 3));
                p.drawLine(QPointF(box.center().x(), box.bottom()), QPointF(x, H / 2));
            }
        }
        fillRounded(p, QRectF(W / 2 - 55, H - 27, 110, 22), 5,
                    withOpacity(systemColor(SystemColor::cyan), 0.95));
        text(p, W / 2 - 48, H - 23, QString::asprintf("\u2195 Gain %+.1f dB", s.selectionGainDB()),
             systemFont(10, QFont::Bold), Qt::black);
    }

    const QColor orange = systemColor(SystemColor::orange);
    for (const Cue& marker : s.markers()) {
        const double x = g.x(marker.time);
        if (!g.visible(x)) continue;
        p.setPen(dashedPen(withOpacity(orange, 0.75), 1, 2, 5));
        p.drawLine(QPointF(x, 0), QPointF(x, H));
        fillRounded(p, QRectF(x - 4, 0, 8, 18), 2, orange);
        text(p, x + 7, 2, marker.name, systemFont(10, QFont::Medium), orange);
    }

    const double head = g.x(s.playhead());
    if (g.visible(head)) {
        p.setPen(QPen(s.playheadColor(), 1));
        p.drawLine(QPointF(head, 0), QPointF(head, H));
        p.fillRect(QRectF(head - 3, 0, 6, 6), s.playheadColor());
    }
    p.restore();

    if (!g.spectral()) paintGutter(p, g);
}

void WaveNSView::paintGutter(QPainter& p, const WaveGeometry& g) {
    const double W = g.plotWidth(), H = g.height;
    p.fillRect(QRectF(W, 0, WaveGeometry::gutterWidth, H), QColor::fromRgbF(0.12f, 0.135f, 0.15f, 0.96f));
    const QFont font = monospacedFont(9, QFont::Medium);
    for (const GutterLabel& label : g.gutterLabels()) {
        if (label.infinity) {
            text(p, W + 6, label.y, label.text, font, lightGray());
            continue;
        }
        p.fillRect(label.box, calibratedWhite(0.12, 0.9));
        text(p, W + 8, label.y, label.text, font, calibratedWhite(0.85));
    }
    if (const std::optional<QRectF> caption = g.caption())
        text(p, caption->left(), caption->top(), QStringLiteral("dBFS"), systemFont(9), lightGray());
}

void WaveNSView::paintOverview(QPainter& p, const WaveGeometry& g) {
    const double W = g.plotWidth(), H = g.height;
    const TimeRange shown = studio_->viewport();
    const QRectF visible(shown.lower * W, 0, (shown.upper - shown.lower) * W, H);
    p.fillRect(visible, withOpacity(accentNS(), 0.08));
    p.setPen(QPen(withOpacity(accentNS(), 0.7), 1));
    p.drawRect(visible.adjusted(0.5, 0.5, -0.5, -0.5));
    const double x = W * studio_->playhead() / std::max(g.duration(), 1e-6);
    p.fillRect(QRectF(x - 1, 0, 2, H), studio_->playheadColor());
}

} // namespace tq
