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

} // namespace tq
