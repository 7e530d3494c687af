#include "main/WaveView/WaveGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

WaveGeometry WaveGeometry::make(double width, double height, const QString& mode, bool overview,
                                const AudioClip& clip, const TimeRange& viewport, double verticalZoom) {
    WaveGeometry g;
    g.width = width;
    g.height = height;
    g.overview = overview;
    g.mode = overview ? WaveMode::waveform : mode;
    g.channels = int(clip.channelCount());
    g.frames = clip.frames();
    g.rate = clip.rate;
    g.viewport = overview ? TimeRange{0, 1} : viewport;
    g.verticalZoom = overview ? 1 : verticalZoom;
    return g;
}

double WaveGeometry::plotWidth() const {
    if (overview) return std::max(width, 1.0);
    return std::max(spectral() ? width : width - gutterWidth, 1.0);
}

double WaveGeometry::x(double time) const {
    const double total = duration();
    // Without audio everything stands at the start rather than dividing by zero.
    const double fraction = total > 0 ? time / total : 0;
    return (fraction - viewport.lower) / (viewport.upper - viewport.lower) * plotWidth();
}

double WaveGeometry::timeAt(double xPosition) const {
    const double w = plotWidth();
    const double fraction = std::clamp(w >= 1 ? xPosition / w : xPosition, 0.0, 1.0);
    const double total = duration();
    double t = total * (viewport.lower + fraction * (viewport.upper - viewport.lower));
    if (rate > 0) t = std::round(t * rate) / rate;
    return std::max(std::min(t, total), 0.0);
}

std::vector<GutterLabel> WaveGeometry::gutterLabels() const {
    struct Candidate {
        int rank;
        GutterLabel label;
    };
    std::vector<Candidate> candidates;
    const double W = plotWidth(), h = laneHeight();
    // A label's box must fit in its lane with a point to spare at the top.
    if (h < labelBoxHeight + 1) return {};
    const auto levelText = [](int level) {
        return level == 0 ? QStringLiteral("0") : QString::asprintf("%+d", level);
    };
    for (int c = 0; c < channels; ++c) {
        const double top = laneTop(c), bottom = top + h;
        const auto clamped = [&](double y) {
            return std::max(top + 1, std::min(y, bottom - labelBoxHeight));
        };
        candidates.push_back({0, {c, clamped(mid(c) - 5), QStringLiteral("\u2212\u221E"), true, {}}});
        const double limit = (rectified() ? 0.9 : 0.5) * h - 2;
        int rank = 3;
        bool outermost = true;
        for (int level : {12, 6, 0, -6, -12, -24, -48}) {
            const double a = std::pow(10.0, level / 20.0) * amplitude();
            if (!(a < limit && a >= 10)) continue;
            const int order = outermost ? 1 : level == 0 ? 2 : rank++;
            outermost = false;
            for (int offset : {-1, 1}) {
                if (rectified() && offset == 1) continue;
                candidates.push_back(
                    {order, {c, clamped(mid(c) + offset * a - 5), levelText(level), false, {}}});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.rank < b.rank; });

    std::vector<GutterLabel> labels;
    for (const Candidate& candidate : candidates) {
        const double from = candidate.label.y + glyphTop, to = candidate.label.y + glyphBottom;
        if (std::none_of(labels.begin(), labels.end(), [&](const GutterLabel& placed) {
                return from < placed.y + glyphBottom && placed.y + glyphTop < to;
            }))
            labels.push_back(candidate.label);
    }
    std::sort(labels.begin(), labels.end(),
              [](const GutterLabel& a, const GutterLabel& b) { return a.y < b.y; });
    // Boxes stand 12 high from their text's top, within the lane; where two would overlap they
    // meet halfway between their glyphs.
    for (size_t i = 0; i < labels.size(); ++i) {
        const double laneBottom = laneTop(labels[i].channel) + h;
        double upper = labels[i].y, lower = std::min(labels[i].y + labelBoxHeight, laneBottom);
        if (i > 0 && labels[i - 1].y + labelBoxHeight > upper)
            upper = std::max(upper, (labels[i - 1].y + glyphBottom + labels[i].y + glyphTop) / 2);
        if (i + 1 < labels.size() && lower > labels[i + 1].y)
            lower = std::min(lower, (labels[i].y + glyphBottom + labels[i + 1].y + glyphTop) / 2);
        labels[i].box = QRectF(W + 3, upper, 39, lower - upper);
    }
    return labels;
}

double WaveGeometry::chipCentre(double handleX) const {
    const double W = plotWidth();
    double centre = std::max(23.0, std::min(handleX, W - 23));
    // A chip never covers a channel's name: it stands clear to the right of the box it would meet.
    for (int c = 0; c < channels; ++c) {
        const QRectF label = channelLabel(c).adjusted(-2, -2, 2, 2);
        const QRectF chip(centre - chipHalfWidth, chipTop, 2 * chipHalfWidth, chipHeight);
        if (chip.intersects(label))
            centre = std::max(centre, std::min(label.right() + chipHalfWidth, W - 23));
    }
    return centre;
}

QRectF WaveGeometry::channelLabel(int channel) const {
    const double top = laneTop(channel), bottom = top + laneHeight();
    QRectF box(4, top + 3, 82, 18);
    const double belowChips = chipTop + chipHeight + 2;
    if (box.top() < belowChips && box.bottom() > chipTop - 2 && belowChips + box.height() <= bottom)
        box.moveTop(belowChips);
    return box;
}

std::optional<QRectF> WaveGeometry::caption() const {
    if (spectral() || overview || channels < 1) return std::nullopt;
    const QRectF room(88, 3, 26, 12);
    if (room.bottom() > laneHeight() || room.right() > plotWidth()) return std::nullopt;
    const std::vector<GutterLabel> levels = gutterLabels();
    if (std::all_of(levels.begin(), levels.end(), [](const GutterLabel& label) { return label.infinity; }))
        return std::nullopt;
    const QRectF clear = room.adjusted(-2, -2, 2, 2);
    for (int c = 0; c < channels; ++c)
        if (clear.intersects(channelLabel(c))) return std::nullopt;
    return room;
}

} // namespace tq
