#include "main/multiband/views/MultibandGeometry.hpp"

#include "main/audio/model/EffectKind.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <algorithm>
#include <cmath>

namespace tq::MultibandGeometry {

const QStringList& bandNames() {
    static const QStringList names{QStringLiteral("Low"), QStringLiteral("Low mid"),
                                   QStringLiteral("High mid"), QStringLiteral("High")};
    return names;
}

QColor bandColor(int band) {
    double hue = band * 0.61803398875 + 0.56;
    hue -= std::floor(hue);
    return QColor::fromHsvF(float(hue), 0.6f, 0.98f, 1.0f);
}

Layout layout(double width, double height) {
    Layout l;
    l.width = width;
    l.height = height;
    l.plotWidth = std::max(width - 42, 1.0);
    l.compact = l.plotWidth < 1000;
    l.rows = l.plotWidth < 240 ? 2 : 1;
    l.reserve = l.plotWidth < 240 ? 94 : l.plotWidth < 1000 ? 60 : 48;
    l.plotHeight = std::max(height - 44 - l.reserve, 1.0);
    return l;
}

double frequency(const FrequencySpan& range, double fraction) {
    return range.lower * std::pow(range.upper / range.lower, std::clamp(fraction, 0.0, 1.0));
}

double fraction(const FrequencySpan& range, double frequency) {
    return std::log(frequency / range.lower) / std::log(range.upper / range.lower);
}

double frequencyX(const Layout& layout, const FrequencySpan& range, double f) {
    return plotLeft + fraction(range, f) * layout.plotWidth;
}

double levelY(const Layout& layout, double normalised) {
    return plotTop + (1 - normalised) * layout.plotHeight;
}

std::array<double, 5> cuts(const RackEffect& effect) {
    return {20, effect.value("cross1"), effect.value("cross2"), effect.value("cross3"), 20000};
}

int bandAt(const std::array<double, 5>& cuts, double f) {
    for (int k = 0; k < 4; ++k)
        if (cuts[size_t(k) + 1] > f) return k;
    return 3;
}

std::vector<QPointF> bandCurve(const std::vector<float>& levels, double rate, int size,
                               const FrequencySpan& range, const Layout& layout, double xLow, double xHigh,
                               const std::function<double(float)>& normalised) {
    std::vector<QPointF> points;
    if (levels.empty()) return points;
    const double span = xHigh - xLow;
    int n = int(span);
    if (n < 2) n = 1;
    const double step = span / n;
    const double W = layout.plotWidth;
    points.reserve(size_t(n) + 1);
    // Each column's upper frequency is the next column's lower one: computed once.
    double next = frequency(range, (xLow - plotLeft) / W);
    for (int c = 0; c <= n; ++c) {
        const double x = xLow + c * step;
        const double f = next;
        const double f2 = frequency(range, (std::min(x + step, xHigh) - plotLeft) / W);
        next = f2;
        if (!(f <= rate / 2)) continue;
        const float level = spectrumColumnLevel(levels, f, f2, rate, size);
        points.emplace_back(x, levelY(layout, normalised(level)));
    }
    return points;
}

std::vector<LevelLine> levelGrid(float floorDB, float ceilingDB, const Layout& layout,
                                 const std::function<double(float)>& normalised) {
    std::vector<LevelLine> lines;
    if (!std::isfinite(floorDB) || !std::isfinite(ceilingDB) || floorDB > ceilingDB) return lines;
    // Integer parts of values held where a 64-bit integer holds them and a walk ends soon.
    const auto whole = [](float v) { return std::int64_t(std::trunc(std::clamp(double(v), -1e6, 1e6))); };
    const std::int64_t top = whole(ceilingDB);
    const std::int64_t bottom = whole(floorDB);
    const double plotBottom = plotTop + layout.plotHeight;
    for (std::int64_t v = top; v >= bottom; v -= 12) {
        const double y = levelY(layout, normalised(float(v)));
        if (y > plotBottom + 0.5) break;
        lines.push_back({v, y, v % 24 == 0});
    }
    return lines;
}

const std::array<double, 31>& thirdOctaveCentres() {
    static const std::array<double, 31> centres{
        20,  25,   31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
        800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    return centres;
}

std::vector<FrequencyLine> frequencyGrid(const FrequencySpan& range) {
    static const std::array<double, 10> octaves{31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
    std::vector<FrequencyLine> lines;
    const auto& centres = thirdOctaveCentres();
    for (size_t t = 0; t < centres.size(); ++t) {
        const double f = centres[t];
        if (f < range.lower || f > range.upper) continue;
        const bool major = std::find(octaves.begin(), octaves.end(), f) != octaves.end();
        lines.push_back({int(t), f, major, gridLabel(f)});
    }
    return lines;
}

QString gridLabel(double f) {
    return f >= 1000 ? QString::asprintf("%gk", f / 1000) : QString::asprintf("%g", f);
}

QString handleLabel(double value) {
    return value >= 1000 ? QString::asprintf("%.2fk", value / 1000) : QString::asprintf("%.0f", value);
}

QString handleName(int crossover, double value) {
    return QStringLiteral("Crossover %1, %2 Hz").arg(crossover).arg(qint64(value));
}

QString handleHover(int crossover) {
    const EffectParameter& row = masteringParameters().at(size_t(crossover) - 1);
    return QStringLiteral("Drag to adjust ") + QString::fromStdString(row.title) +
           QStringLiteral(" within ") + QString::number(qint64(row.range.lower)) + QStringLiteral("–") +
           QString::number(qint64(row.range.upper)) + QStringLiteral(" Hz");
}

double cursorLevel(float floorDB, float ceilingDB, double y, const Layout& layout) {
    return ceilingDB - (double(ceilingDB) - floorDB) * (y - plotTop) / layout.plotHeight;
}

QString cursorLine(double f, double level) {
    return QString::asprintf("%.2f Hz · cursor %.1f dBFS", f, level);
}

QString levelsLine(double before, double after, bool held) {
    return QString::asprintf("Before %.1f · After %.1f dBFS", before, after) +
           (held ? QStringLiteral(" · held") : QString());
}

QString aboveNyquist() {
    return QStringLiteral("Above Nyquist · no spectrum data");
}

QString idleLine(const FrequencySpan& range) {
    return QString::asprintf("%.1f–%.1f Hz · hover for frequency / dBFS", range.lower, range.upper);
}

QString gestureHint() {
    return QStringLiteral("Pinch: zoom at cursor · two-finger horizontal scroll: pan");
}

double meterFill(double reduction, double barWidth) {
    if (!(reduction > 0) || !(barWidth > 0)) return 0;
    return barWidth * std::min(reduction / 24, 1.0);
}

QString meterText(double reduction) {
    return QString::asprintf("\u2212%.1f dB", std::isfinite(reduction) ? std::max(reduction, 0.0) : 0.0);
}

QString informationLine(double rate, int size) {
    const double bin = size > 0 ? rate / size : 0;
    const double window = rate > 0 ? size * 1000.0 / rate : 0;
    return QString::asprintf("%.2f Hz · %.0f ms", bin, window);
}

int expandedWidth(std::optional<double> screenWidth) {
    if (!screenWidth || !std::isfinite(*screenWidth)) return 1280;
    return int(std::clamp(*screenWidth - 40, 1000.0, 1280.0));
}

} // namespace tq::MultibandGeometry
