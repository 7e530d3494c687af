#include "main/rackwindows/DynamicsGraphics.hpp"

#include "main/devices/LiveRackPlayer.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "main/devices/LiveRenderState.hpp"
#include "main/studio/Studio.hpp"
#include "live/TonquillLive.h"

#include <algorithm>
#include <cmath>

namespace tq {

bool hasDynamicsPanel(EffectKind kind) {
    return kind == EffectKind::gate || kind == EffectKind::compressor || kind == EffectKind::limiter;
}

double dynamicsOutputDB(double x, const RackEffect& effect) {
    switch (effect.kind) {
    case EffectKind::gate: {
        const double threshold = effect.value("threshold");
        return x < threshold ? x - effect.value("reduction") : x;
    }
    case EffectKind::limiter:
        return std::min(x + effect.value("drive"), effect.value("ceiling"));
    case EffectKind::compressor: {
        const double d = x - effect.value("threshold");
        const double slope = 1 - 1 / std::max(effect.value("ratio"), 1.0);
        const double knee = effect.value("knee");
        const double over = (knee > 0 && d > -knee / 2 && d < knee / 2)
                                ? slope * (d + knee / 2) * (d + knee / 2) / (2 * knee)
                                : slope * std::max(d, 0.0);
        const double reduction = std::min(over, effect.value("range"));
        const double gain = std::pow(10.0, (effect.value("makeup") - reduction) / 20);
        const double wet = effect.value("mix") / 100;
        return x + 20 * std::log10(std::max(wet * gain + (1 - wet), 1e-12));
    }
    default:
        return x;
    }
}

double DynamicsTransferGeometry::plotWidth() const { return std::max(width - 54, 1.0); }
double DynamicsTransferGeometry::plotHeight() const { return std::max(height - 38, 1.0); }
QRectF DynamicsTransferGeometry::plot() const { return {38, 8, plotWidth(), plotHeight()}; }
double DynamicsTransferGeometry::x(double v) const { return 38 + plotWidth() * (v - low) / span; }
double DynamicsTransferGeometry::y(double v) const { return 8 + plotHeight() * (high - v) / span; }

std::string DynamicsTransferGeometry::handleKey(EffectKind kind) {
    return kind == EffectKind::limiter ? "ceiling" : "threshold";
}

double DynamicsTransferGeometry::handleLevel(const RackEffect& effect) {
    return effect.value(handleKey(effect.kind));
}

QPointF DynamicsTransferGeometry::handleCentre(const RackEffect& effect) const {
    const double level = handleLevel(effect);
    const double out = dynamicsOutputDB(level, effect);
    const double top = out < high ? 8 + plotHeight() * (high - std::max(out, low)) / span : 8;
    return {x(level), top};
}

double DynamicsTransferGeometry::dragValue(EffectKind kind, QPointF position) const {
    if (kind == EffectKind::limiter) return high - span * (position.y() - 8) / plotHeight();
    return low + span * (position.x() - 38) / plotWidth();
}

std::vector<int> DynamicsTransferGeometry::levelLabels(double labelHeight) const {
    // Eight 12 dB steps from −96 to 0: thinning by a divisor of eight keeps both ends.
    const double step = plotHeight() * 12 / span;
    int every = 1;
    while (every < 8 && step * every < labelHeight)
        every *= 2;
    std::vector<int> levels;
    for (int v = -96; v <= 0; v += 12 * every)
        levels.push_back(v);
    return levels;
}

std::vector<QPointF> DynamicsTransferGeometry::curve(const RackEffect& effect) const {
    std::vector<QPointF> points;
    points.reserve(curvePoints);
    for (int i = 0; i < curvePoints; ++i) {
        const double v = low + i * span / (curvePoints - 1);
        points.emplace_back(x(v), y(std::clamp(dynamicsOutputDB(v, effect), low, high)));
    }
    return points;
}

QString DynamicsTransferGeometry::hoverText(const RackEffect& effect, double cursorX) const {
    const double in = std::clamp((cursorX - 38) / plotWidth() * span + low, low, high);
    return QString::asprintf("IN %.1f \u2192 OUT %.1f dB", in, dynamicsOutputDB(in, effect));
}

QString dynamicsCaption(EffectKind kind) {
    return QStringLiteral("INPUT dBFS \u2192 OUTPUT dBFS \u00b7 Drag the highlighted point to set ") +
           (kind == EffectKind::limiter ? QStringLiteral("ceiling") : QStringLiteral("threshold")) +
           QStringLiteral(".");
}

QString dynamicsHelp(EffectKind kind) {
    if (kind == EffectKind::limiter)
        return QStringLiteral("5 ms lookahead \u00b7 sample-peak ceiling, not a true-peak limiter. Input drive "
                              "feeds the limiter; the output ceiling remains fixed.");
    if (kind == EffectKind::compressor)
        return QStringLiteral("Soft knee controls the transition into compression. Wet mix blends compressed "
                              "and dry audio. GR shows the wet compressor\u2019s reduction before makeup gain.");
    return QStringLiteral("The curve shows the settled open/closed levels. Attack opens the gate; release "
                          "smooths its envelope and closing gain.");
}

DynamicsReading dynamicsReading(Studio& studio, const Uuid& id) {
    if (!studio.playing() || !studio.liveRackEnabled() || studio.rackBypassed() || studio.compare())
        return DynamicsReading::idle();
    LiveRackPlayer* player = studio.livePlayer();
    if (!player) return DynamicsReading::idle();
    const auto state = player->state();
    if (!state) return DynamicsReading::idle();
    for (const auto& step : state->steps()) {
        if (!step || step->id() != id) continue;
        if (!step->control() || !tq_enabled(step->control())) return DynamicsReading::idle();
        TqBuiltin* builtin = step->builtin();
        if (!builtin) return DynamicsReading::idle();
        DynamicsReading reading;
        reading.input = tq_builtin_dynamics_meter(builtin, 0);
        reading.output = tq_builtin_dynamics_meter(builtin, 1);
        reading.reduction = tq_builtin_dynamics_meter(builtin, 2);
        return reading;
    }
    return DynamicsReading::idle();
}

namespace DynamicsHistory {

void append(std::vector<DynamicsReading>& readings, const DynamicsReading& reading) {
    readings.push_back(reading);
    if (readings.size() > size_t(length)) readings.erase(readings.begin(), readings.end() - length);
}

DynamicsReading newest(const std::vector<DynamicsReading>& readings) {
    return readings.empty() ? DynamicsReading::idle() : readings.back();
}

QString readoutText(double value) {
    if (value <= -119) return QStringLiteral("\u2212\u221e dB");
    return QString::asprintf("%.1f dB", value);
}

double x(int k, int n, double width) {
    return 26 + std::max(width - 27, 1.0) * double(k + length - n) / (length - 1);
}

double y(double value, double height) { return std::clamp(value / -72 * height, 0.0, height); }

} // namespace DynamicsHistory

} // namespace tq
