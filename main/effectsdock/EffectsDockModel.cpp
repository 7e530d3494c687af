#include "main/effectsdock/EffectsDockModel.hpp"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tq::EffectsDock {

ListHeight chainListHeight(int count) {
    if (count <= 0) return {45, 48};
    return {45, 44 * std::min(count, 5) + 14};
}

const RackEffect* expandedSlot(const std::vector<RackEffect>& rack, const std::optional<Uuid>& expanded) {
    if (!expanded) return nullptr;
    for (const RackEffect& effect : rack)
        if (effect.id == *expanded) return &effect;
    return nullptr;
}

DetailPage detailPage(const QString& navigationTab, const QString& inspectorTab,
                      const std::vector<RackEffect>& rack, const std::optional<Uuid>& expanded) {
    if (navigationTab == QLatin1String(EffectsPanelNavigation::analysis)) return DetailPage::analysis;
    if (inspectorTab == QLatin1String("Fades")) return DetailPage::fades;
    if (inspectorTab == QLatin1String("Edit")) return DetailPage::edits;
    return expandedSlot(rack, expanded) ? DetailPage::selected : DetailPage::hint;
}

QString displayName(const RackEffect& effect) {
    if (effect.vst3) return QString::fromStdString(effect.vst3->name);
    if (effect.plugin) return QString::fromStdString(effect.plugin->name);
    const std::string_view raw = effect.kind.title();
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

QString kindTag(const RackEffect& effect) {
    if (effect.kind == EffectKind::vst3) return QStringLiteral("VST3");
    // The stored kind keeps its name; the plug-ins it holds here are LV2.
    if (effect.kind == EffectKind::audioUnit) return QStringLiteral("LV2");
    return QStringLiteral("BUILT-IN");
}

bool powerOn(const RackEffect& effect, bool rackBypassed) { return effect.enabled && !rackBypassed; }

QString statusWord(const RackEffect& effect, bool rackBypassed) {
    return powerOn(effect, rackBypassed) ? QStringLiteral("On") : QStringLiteral("Bypassed");
}

QString powerHelp(const RackEffect& effect) {
    return (effect.enabled ? QStringLiteral("Bypass ") : QStringLiteral("Enable ")) + displayName(effect);
}

QString editLabel(const RackEffect& effect) {
    return effect.kind.isPlugin() ? QStringLiteral("Open") : QStringLiteral("Edit");
}

QString editHelp(const RackEffect& effect) {
    return QStringLiteral("Open ") + displayName(effect) + QStringLiteral(" controls");
}

QString removeHelp(const RackEffect& effect) { return QStringLiteral("Remove ") + displayName(effect); }

QString rowNumber(int index) { return QStringLiteral("%1").arg(index + 1, 2, 10, QLatin1Char('0')); }

QString countText(std::size_t count) { return QString::number(qulonglong(count)) + QStringLiteral("/12"); }

QString scopeText(bool hasSelection) {
    return hasSelection ? QStringLiteral("Process: selected region") : QStringLiteral("Process: entire file");
}

std::optional<std::vector<RackEffect>> toggledRack(const std::vector<RackEffect>& rack, const Uuid& id) {
    std::vector<RackEffect> next = rack;
    for (RackEffect& effect : next)
        if (effect.id == id) {
            effect.enabled = !effect.enabled;
            return next;
        }
    return std::nullopt;
}

std::vector<RackEffect> removedRack(const std::vector<RackEffect>& rack, const Uuid& id) {
    std::vector<RackEffect> next;
    for (const RackEffect& effect : rack)
        if (!(effect.id == id)) next.push_back(effect);
    return next;
}

std::vector<double> EnvelopeGeometry::gridLines() const {
    std::vector<double> lines;
    for (int k = 0; k <= 4; ++k) lines.push_back(inset + (height - 2 * inset) * k / 4.0);
    return lines;
}

std::vector<QPointF> envelopeCurve(const std::vector<EnvelopePoint>& points, bool smooth,
                                   const EnvelopeGeometry& geometry) {
    const double plot = std::max(geometry.width - 2 * EnvelopeGeometry::inset, 1.0);
    const int columns = int(plot);
    std::vector<QPointF> curve;
    curve.reserve(size_t(columns) + 1);
    if (points.size() < 2) {
        // Nothing to interpolate: unity without points, the one point's gain with one.
        const double gain = points.empty() ? 1.0 : points.front().gain;
        for (int j = 0; j <= columns; ++j) curve.emplace_back(EnvelopeGeometry::inset + j, geometry.y(gain));
        return curve;
    }
    size_t segment = 0;
    const size_t lastSegment = points.size() - 2;
    for (int j = 0; j <= columns; ++j) {
        const double u = j / plot;
        while (segment < lastSegment && u > points[segment + 1].time) ++segment;
        const EnvelopePoint& a = points[segment];
        const EnvelopePoint& b = points[segment + 1];
        double local = (u - a.time) / std::max(b.time - a.time, 0.000001);
        if (std::isnan(local)) local = 0;
        local = std::clamp(local, 0.0, 1.0);
        const double shaped = a.progress(local, smooth);
        const double gain = (1 - shaped) * a.gain + shaped * b.gain;
        curve.emplace_back(EnvelopeGeometry::inset + j, geometry.y(gain));
    }
    return curve;
}

std::pair<double, double> draggedPoint(const std::vector<EnvelopePoint>& points, int index, QPointF location,
                                       const EnvelopeGeometry& geometry) {
    const double inset = EnvelopeGeometry::inset;
    const int last = int(points.size()) - 1;
    double time = 0;
    if (index == 0) {
        time = 0;
    } else if (index == last) {
        time = 1;
    } else {
        time = std::clamp((location.x() - inset) / (geometry.width - 2 * inset), 0.0, 1.0);
        if (std::isnan(time)) time = 0;
        time = std::max(points[size_t(index - 1)].time + 0.001, std::min(time, points[size_t(index + 1)].time - 0.001));
    }
    double gain = std::clamp(2 * (1 - (location.y() - inset) / (geometry.height - 2 * inset)), 0.0, 2.0);
    if (std::isnan(gain)) gain = 1;
    return {time, gain};
}

std::vector<EnvelopePoint> flatEnvelope() {
    EnvelopePoint start, end;
    start.time = 0;
    start.gain = 1;
    end.time = 1;
    end.gain = 1;
    return {start, end};
}

std::vector<QPointF> fadeCurvePoints(FadeShape shape, bool fadeIn, double width, double height) {
    std::vector<QPointF> curve;
    const int last = width < 1 ? 0 : int(width);
    for (int x = 0; x <= last; ++x) {
        const double p = width < 1 ? 0.0 : x / width;
        const double t = std::clamp(fadeIn ? p : 1 - p, 0.0, 1.0);
        const double g = fadeCurve(shape, t);
        curve.emplace_back(x, 4 + (1 - g) * (height - 8));
    }
    return curve;
}

double fadeSliderCap(double length) { return std::min(std::max(length, 0.02), 30.0); }

double clampFadeDuration(double seconds) {
    if (!std::isfinite(seconds)) return 1;
    return std::max(std::min(seconds, 30.0), 0.01);
}

double clampInsertSeconds(double seconds) {
    if (!std::isfinite(seconds)) return 1;
    return std::max(std::min(seconds, 60.0), 0.001);
}

QString gainReadout(double dB) {
    return QString::asprintf("%+.1f dB", dB);
}

double fieldNumber(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    double value = QLocale().toDouble(trimmed, &ok);
    if (!ok) value = QLocale::c().toDouble(trimmed, &ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

} // namespace tq::EffectsDock

#include "moc_EffectsDockModel.cpp"
