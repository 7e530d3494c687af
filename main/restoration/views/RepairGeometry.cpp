#include "main/restoration/views/RepairGeometry.hpp"

#include "main/spectrum/StereoMeterModel.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

GraphWindow repairGraphWindow(const std::optional<TimeRange>& selection, double frames, double rate,
                              bool playing, double playhead) {
    const double lower = selection ? selection->lower : 0;
    const double upper = selection ? selection->upper : (rate > 0 ? frames / rate : 0);
    const double length = upper - lower;
    if (!playing) return {lower, length};
    const double window = std::min(length, 0.05);
    const double start = std::max(lower, std::min(upper - window, playhead - window / 2));
    return {start, window};
}

GraphFrames repairGraphFrames(const GraphWindow& window, double rate, long long frames) {
    const auto whole = [](double v) {
        if (!std::isfinite(v)) return v > 0 ? (long long)1 << 62 : -((long long)1 << 62);
        return (long long)std::floor(v);
    };
    const long long i0 = std::clamp(whole(rate * window.start), 0LL, std::max(frames - 1, 0LL));
    const long long i1 = std::max(std::min(frames, whole(rate * (window.start + window.length))), i0 + 1);
    return {i0, i1};
}

int repairGraphColumns(double width) {
    return width < 3 ? 2 : int(std::floor(width));
}

ColumnReads repairColumnReads(const GraphFrames& frames, int columns, int column) {
    const long long span = frames.i1 - frames.i0;
    const long long lo = frames.i0 + (long long)column * span / columns;
    const long long hi = std::max(lo + 1, frames.i0 + (long long)(column + 1) * span / columns);
    const long long end = std::min(hi, frames.i1);
    const long long step = hi - lo < 12 ? 1 : (hi - lo) / 12;
    return {lo, end, step};
}

double repairLaneY(double value, int lane, double laneHeight) {
    return (0.5 - 0.44 * value) * laneHeight + lane * laneHeight;
}

QString repairLaneLabel(int channels, int lane) {
    if (channels == 1) return QStringLiteral("MONO");
    return QStringLiteral("CH %1").arg(lane + 1);
}

QString repairGraphCaption(bool playing, int channels) {
    QString text = QStringLiteral("YOUR AUDIO \u00b7 Orange: before \u00b7 Teal: after \u00b7 \u00b11 full scale \u00b7 ");
    text += playing ? QStringLiteral("50 ms following playback") : QStringLiteral("selected region / full file");
    if (channels > 2) text += QStringLiteral(" \u00b7 first two channels shown");
    return text;
}

QString repairLivePlotsCaption(int channels) {
    if (channels == 1) return QStringLiteral("MONO \u00b7 Width is zero. Spectrum compares this tool\u2019s input and output.");
    if (channels >= 3)
        return QStringLiteral("STEREO MONITOR \u00b7 Before / after Repair & Master, before the effects rack and "
                              "listening gain.");
    return QStringLiteral("L / R \u00b7 Before / after Repair & Master, before the effects rack and listening gain.");
}

double repairCompactGraphWidth(double availableWidth) {
    return std::max(availableWidth - 350, 430.0);
}

double repairWidthScale(const std::vector<QPointF>& before, const std::vector<QPointF>& after) {
    double m = 0;
    bool any = false;
    for (const auto* list : {&before, &after})
        for (const QPointF& p : *list) {
            any = true;
            // A NaN coordinate never raises the maximum.
            for (double v : {std::abs(p.x()), std::abs(p.y())})
                if (v > m) m = v;
        }
    if (!any || !(m >= 0.00001)) return 64;
    return std::clamp(0.85 / m, 1.0, 64.0);
}

QPointF repairWidthDot(QPointF point, double scale, double width, double height) {
    const double cx = width / 2, cy = height / 2, r = 0.43 * std::min(width, height);
    const auto pin = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -1.0, 1.0); };
    return {cx + pin(point.x() * scale) * r, cy - pin(point.y() * scale) * r};
}

std::pair<QString, QString> repairWidthReadout(const StereoMeterFrame& frame) {
    if (!frame.active)
        return {QStringLiteral("Side      \u2014"), QStringLiteral("Corr      \u2014")};
    return {QString::asprintf("Side %5.1f%%", frame.sideFraction * 100),
            QString::asprintf("Corr %+.2f", frame.correlation)};
}

QPointF momentaryPoint(std::size_t index, std::size_t count, double lufs, double width, double height) {
    const double divisor = count > 1 ? double(count - 1) : 1.0;
    const double r = std::isnan(lufs) ? 1.0 : std::clamp(lufs / -60.0, 0.0, 1.0);
    return {double(index) / divisor * width, height * r};
}

QString integratedText(const std::optional<double>& lufs) {
    return lufs ? QString::asprintf("%.2f LUFS", *lufs) : QStringLiteral("Unavailable");
}

QString dcOffsetText(const std::vector<double>& dc) {
    QStringList parts;
    for (double v : dc)
        parts << QString::asprintf("%.4f%%", v * 100);
    return parts.join(QStringLiteral(" / "));
}

QString correlationText(const std::optional<double>& correlation) {
    return correlation ? QString::asprintf("%+.3f", *correlation) : QStringLiteral("N/A");
}

bool reportIsFresh(bool hasReport, const ReportContext& report, const ReportContext& now) {
    if (!hasReport) return false;
    if (report.revision != now.revision) return false;
    if (!report.file || !now.file || *report.file != *now.file) return false;
    if (report.range.has_value() != now.range.has_value()) return false;
    if (report.range && (report.range->lower != now.range->lower || report.range->upper != now.range->upper))
        return false;
    return report.channel == now.channel;
}

double normalisedLoudnessTarget(double target) {
    if (!std::isfinite(target)) return -16;
    return std::max(std::min(target, 0.0), -60.0);
}

} // namespace tq
