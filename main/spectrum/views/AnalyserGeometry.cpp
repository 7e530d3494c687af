#include "main/spectrum/views/AnalyserGeometry.hpp"

#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"

#include <algorithm>
#include <cmath>

namespace tq::SpectrumGeometry {

namespace {

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A level held to ±10000 dB before it becomes an integer: the cast of a larger float is undefined.
int wholeDB(float value) {
    return int(std::clamp(value, -10000.0f, 10000.0f));
}

} // namespace

QRectF plotRect(QSizeF canvas) {
    return QRectF(28, 6, std::max(canvas.width() - 36, 1.0), std::max(canvas.height() - 23, 1.0));
}

double displayLimit(double rate) {
    if (!std::isfinite(rate)) return 0;
    return std::min(rate * 0.5, 20000.0);
}

bool drawsFrequencies(double fmax) {
    return std::isfinite(fmax) && fmax > 20;
}

double frequencyX(const QRectF& plot, double fmax, double frequency) {
    if (!drawsFrequencies(fmax)) return plot.left();
    const double f = std::max(finiteOr(frequency, 20), 20.0);
    return plot.left() + plot.width() * std::log10(f / 20) / std::log10(fmax / 20);
}

double levelY(const QRectF& plot, double normalised) {
    return plot.bottom() - plot.height() * finiteOr(normalised, 0);
}

std::vector<int> levelGrid(float floorDB, float ceilingDB, bool expanded) {
    std::vector<int> lines;
    if (!std::isfinite(floorDB) || !std::isfinite(ceilingDB) || !(ceilingDB > floorDB)) return lines;
    const int step = expanded ? 12 : 24;
    const float floor = std::clamp(floorDB, -10000.0f, 10000.0f);
    for (int level = wholeDB(ceilingDB); level >= wholeDB(floorDB) && float(level) >= floor; level -= step)
        lines.push_back(level);
    return lines;
}

std::vector<FrequencyLine> frequencyGrid(double fmax) {
    std::vector<FrequencyLine> lines;
    if (!drawsFrequencies(fmax)) return lines;
    const std::pair<double, const char*> all[] = {
        {20, "20"}, {100, "100"}, {1000, "1k"}, {10000, "10k"}, {20000, "20k"}};
    for (const auto& [frequency, label] : all)
        if (frequency <= fmax) lines.push_back({frequency, QString::fromLatin1(label)});
    return lines;
}

std::vector<QPointF> curvePoints(const std::vector<float>& values, const LiveSpectrumModel& model,
                                 const QRectF& plot) {
    std::vector<QPointF> points;
    const double fmax = displayLimit(model.rate());
    if (!drawsFrequencies(fmax)) return points;
    const int columns = std::max(int(plot.width()), 1);
    points.reserve(size_t(columns) + 1);
    const double span = fmax / 20;
    double low = 20;
    for (int i = 0; i <= columns; ++i) {
        const double t = double(i) / columns;
        const double high = 20 * std::pow(span, double(i + 1) / columns);
        const float level = spectrumColumnLevel(values, low, high, model.rate(), model.size());
        const double y = levelY(plot, model.normalisedY(level));
        points.emplace_back(plot.left() + plot.width() * t, std::isfinite(y) ? y : plot.bottom());
        low = high;
    }
    return points;
}

QString accessibleLabel(const LiveSpectrumModel& model) {
    const auto whole = [](double value) {
        return QString::number(qint64(std::clamp(finiteOr(value, 0), -1e15, 1e15)));
    };
    return QStringLiteral("Live frequency spectrum, 20 Hz to ") + whole(displayLimit(model.rate())) +
           QStringLiteral(" Hz, ") + whole(model.floorDB()) + QStringLiteral(" to ") +
           whole(model.ceilingDB()) + QStringLiteral(" dBFS");
}

QString statusWord(bool frozen, bool running) {
    if (frozen) return QStringLiteral("FROZEN");
    return running ? QStringLiteral("LIVE") : QStringLiteral("STOPPED");
}

QString resolutionLine(double rate, int size) {
    const double bin = size > 0 ? rate / size : 0;
    const double window = rate > 0 ? size * 1000.0 / rate : 0;
    return QString::asprintf("Resolution %.2f Hz · window %.0f ms", bin, window);
}

QString settingsSummary(const LiveSpectrumModel& model) {
    return QString::number(model.size()) + QStringLiteral(" FFT · ") +
           QString::fromLatin1(spectrumWindowLabel(model.windowType()).data(),
                               qsizetype(spectrumWindowLabel(model.windowType()).size()));
}

double scopeGain(const std::vector<QPointF>& points) {
    double largest = 0;
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y())) continue;
        largest = std::max({largest, std::abs(point.x()), std::abs(point.y())});
    }
    if (points.empty() || largest < 0.0001) return 16;
    const double gain = 0.85 / largest;
    return gain < 1 ? 1 : std::min(gain, 16.0);
}

double scopeDotRadius(double height) {
    const double d = finiteOr(height, 0) / 120;
    return d >= 2.5 ? 2.5 : std::max(d, 1.3);
}

double scopeRadius(QSizeF canvas) {
    return 0.46 * std::min(canvas.width(), canvas.height());
}

std::optional<QPointF> scopePoint(QPointF point, double gain, QSizeF canvas) {
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()) || !std::isfinite(gain)) return std::nullopt;
    const double r = scopeRadius(canvas);
    const double cx = canvas.width() / 2, cy = canvas.height() / 2;
    return QPointF(cx + std::clamp(point.x() * gain, -1.0, 1.0) * r,
                   cy - std::clamp(point.y() * gain, -1.0, 1.0) * r);
}

double correlationMarkerX(double correlation, double width) {
    const double c = std::clamp(finiteOr(correlation, 0), -1.0, 1.0);
    return (c + 1) / 2 * std::max(width - 3, 1.0);
}

QString correlationReadout(const StereoMeterFrame& frame) {
    if (!frame.active) return QStringLiteral("—");
    return QString::asprintf("%+.2f", finiteOr(frame.correlation, 0));
}

QString correlationDetail(double sideFraction, double balance) {
    // A balance that rounds to zero reads +0%, never -0%.
    double shownBalance = finiteOr(balance, 0) * 100;
    if (std::abs(shownBalance) < 0.5) shownBalance = 0;
    return QString::asprintf("Side %.0f%% · Balance %+.0f%%", finiteOr(sideFraction, 0) * 100, shownBalance);
}

double meterFraction(double level) {
    if (std::isnan(level)) return 0;
    return std::clamp((level + 60) / 60, 0.0, 1.0);
}

double peakMarkerX(double peak, double width) {
    return std::max(0.0, std::min(meterFraction(peak) * width, width - 2));
}

QString meterReadout(double level) {
    if (!(level > -119)) return QStringLiteral("−∞");
    return QString::asprintf("%.1f", level);
}

bool compactMeterRed(double peak) {
    return peak > -0.5;
}

double historyY(double level, double height) {
    return (1 - meterFraction(level)) * height;
}

HistoryPlot historyPlot(const std::vector<LevelHistoryPoint>& history, QSizeF canvas) {
    HistoryPlot plot;
    const double now = history.empty() ? 0 : history.back().time;
    const double w = canvas.width(), h = canvas.height();
    for (const LevelHistoryPoint& point : history) {
        const double x = (1 - (now - point.time) / StereoMeterModel::kHistorySeconds) * w;
        if (!std::isfinite(x) || x < 0) continue;
        plot.rms.emplace_back(x, historyY(point.rms, h));
        plot.peak.emplace_back(x, historyY(point.peak, h));
        if (point.peak >= 0) plot.clips.push_back(x);
    }
    return plot;
}

} // namespace tq::SpectrumGeometry
