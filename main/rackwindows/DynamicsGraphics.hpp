#pragma once
// The numbers behind the dynamics panel of the gate, compressor and limiter: the settled output
// level for a steady input (the transfer curve), the plot's geometry (axes, handle, drag and hover),
// the live meter reading of one slot and the level history's geometry. Pure functions but
// dynamicsReading, which reads the live engine's meter words (main thread, no locks).
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tq {

class Studio;

// True for the gate, the compressor and the limiter.
bool hasDynamicsPanel(EffectKind kind);

// The settled output level (dB) for a steady input level (dB) through the slot; other kinds pass
// the input unchanged.
double dynamicsOutputDB(double input, const RackEffect& effect);

// The transfer plot of a view W × H: both axes −96 … +6 dB.
struct DynamicsTransferGeometry {
    static constexpr double low = -96;
    static constexpr double high = 6;
    static constexpr double span = 102;
    static constexpr int curvePoints = 513;
    static constexpr double handleSide = 14;

    double width = 0;
    double height = 0;

    double plotWidth() const;
    double plotHeight() const;
    QRectF plot() const;
    double x(double level) const;
    double y(double level) const;

    // The parameter the handle moves: "ceiling" for the limiter, else "threshold".
    static std::string handleKey(EffectKind kind);
    // The level of that parameter (its value through RackEffect::value).
    static double handleLevel(const RackEffect& effect);
    QPointF handleCentre(const RackEffect& effect) const;
    // The value a drag to `position` asks for (not clamped: the binding clamps).
    double dragValue(EffectKind kind, QPointF position) const;
    // The levels labelled on the vertical axis, lowest first: every grid line (−96, −84, … 0)
    // while labels `labelHeight` high fit between neighbours, else every second, fourth or only
    // the two ends, so a short plot keeps legible labels and always both ends of the axis.
    std::vector<int> levelLabels(double labelHeight) const;
    // The curve's points in view coordinates, outputs clamped to the axis.
    std::vector<QPointF> curve(const RackEffect& effect) const;
    // "IN %.1f → OUT %.1f dB" for a pointer at x.
    QString hoverText(const RackEffect& effect, double cursorX) const;
};

// "INPUT dBFS → OUTPUT dBFS · Drag the highlighted point to set threshold." (ceiling for the limiter).
QString dynamicsCaption(EffectKind kind);
// The help text under the panel.
QString dynamicsHelp(EffectKind kind);

// One meter reading of a live dynamics step.
struct DynamicsReading {
    double input = -120;
    double output = -120;
    double reduction = 0;

    static DynamicsReading idle() { return {}; }
    bool operator==(const DynamicsReading&) const = default;
};

// The live reading of the slot, or the idle reading unless it is heard through the live rack now.
DynamicsReading dynamicsReading(Studio& studio, const Uuid& id);

// The level history: 120 readings of 0.1 s.
namespace DynamicsHistory {
constexpr int length = 120;
// Appends a reading and drops the oldest beyond 120.
void append(std::vector<DynamicsReading>& readings, const DynamicsReading& reading);
// The newest reading, or the idle one.
DynamicsReading newest(const std::vector<DynamicsReading>& readings);
// "−∞ dB" at −119 or below, else "%.1f dB".
QString readoutText(double value);
// x of reading k of n on a canvas `width` wide.
double x(int k, int n, double width);
// y of a value (levels; reductions are passed negated) on a canvas `height` high: 0 at the top,
// −72 at the bottom, clamped.
double y(double value, double height);
} // namespace DynamicsHistory

} // namespace tq
