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
    std::vector<GutterLabel> labels, baselines;
    // The glyphs of a label whose text top is y: digits and signs of the 9-point font.
    std::vector<std::pair<double, double>> taken;
    const auto glyphs = [](double y) { return std::pair(y + 2, y + 11); };
    const auto place = [&](double y) {
        const auto [from, to] = glyphs(y);
        for (const auto& [a, b] : taken)
            if (from < b && a < to) return false;
        taken.emplace_back(from, to);
        return true;
    };
    // A baseline's mark needs the room of its glyphs; lanes narrower than that show none.
    for (int c = 0; c < channels && laneHeight() >= 11; ++c)
        if (place(mid(c) - 5)) baselines.push_back({c, mid(c) - 5, QStringLiteral("\u2212\u221E"), true});
    for (int c = 0; c < channels; ++c) {
        const double top = laneTop(c), bottom = top + laneHeight();
        const double limit = (rectified() ? 0.9 : 0.5) * laneHeight() - 2;
        for (int level : {12, 6, 0, -6, -12, -24, -48}) {
            const double a = std::pow(10.0, level / 20.0) * amplitude();
            if (!(a < limit && a >= 10)) continue;
            for (int offset : {-1, 1}) {
                if (rectified() && offset == 1) continue;
                const double y = std::max(top + 1, std::min(mid(c) + offset * a - 5, bottom - 12));
                if (place(y))
                    labels.push_back(
                        {c, y, level == 0 ? QStringLiteral("0") : QString::asprintf("%+d", level), false});
            }
        }
    }
    labels.insert(labels.end(), baselines.begin(), baselines.end());
    return labels;
}

} // namespace tq
