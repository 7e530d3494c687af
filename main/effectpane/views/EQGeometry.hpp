#pragma once
// The parametric EQ editors' geometry and rules as plain functions, so the views draw and act on
// what these compute and tests check them by tables: band colours and positions, the plot area,
// where a band's point sits, which point a click hits, the point-drag rule, the response curves
// and the grid. Frequency runs over three decades from 20 Hz (left) to 20 kHz (right); gain from
// +24 dB (top) to -24 dB (bottom) with y growing downward. Main thread only where a Studio is
// involved, any thread otherwise.
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/model/RackEffect.hpp"

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace tq {

class Studio;

namespace EQGeometry {

constexpr int maxBands = 20;
constexpr double plotInset = 14;
constexpr double handleDiameter = 22;
constexpr double hitRadius = 16;

// "b3f": the key of one field of one band.
std::string bandKey(int band, char field);
// The effective "bands" value as a whole number.
int bandCount(const RackEffect& effect);
// Band n's colour: hue frac(n × 0.61803398875 + 0.56), saturation 0.6, brightness 0.98. One colour
// per band everywhere it is shown.
QColor bandColor(int band);
// A band's 1-based place in frequency order (index + 1 for a band not in the order).
int bandPosition(const RackEffect& effect, int band);
// Whether a band filters: enabled above 0 and its type not "Off".
bool bandActive(const RackEffect& effect, int band);

// The plot inside a view: inset 14 on every side, at least 1 wide and high.
QRectF plotArea(QSizeF size);
// Where a band's point sits: x by its frequency, y by its gain for the gain types (0 to 2), on the
// 0 dB line for every other type.
QPointF eqPointPosition(const RackEffect& effect, int band, const QRectF& plot);
// The band whose point is at most 16 from `point`: the nearest, the lower index on a tie.
std::optional<int> hitBand(const RackEffect& effect, QPointF point, const QRectF& plot);

// A point drag from where it began.
struct PointDrag {
    int band = 0;
    double originFrequency = 0;
    double originGain = 0;
    // The plot when the drag began.
    QSizeF plot;
};
// The drag rule: the slot after a drag by `delta` (y downward). Unless `lockFrequency` (Shift) the
// frequency becomes f0 × 1000^(dx / width) within 20…20000 Hz; unless `lockGain` (Alt), and only
// for the gain types, the gain becomes g0 − 48 × dy / height within ±24 dB. A band out of range or
// an empty plot leaves the slot as it was.
RackEffect draggedPoint(const RackEffect& effect, const PointDrag& drag, QPointF delta, bool lockFrequency,
                        bool lockGain);
// The drag rule applied to slot `id` of the studio's rack: writes only when the slot changed.
// True when it wrote.
bool applyPointDrag(Studio& studio, const Uuid& id, const PointDrag& drag, QPointF delta, bool lockFrequency,
                    bool lockGain);

// The columns of a response curve over a plot: x = 0, 2, 4, … up to the whole width, each with its
// frequency's cos ω, sin ω, cos 2ω and sin 2ω, computed once for all bands.
struct ResponseColumns {
    std::vector<double> x;
    std::vector<double> cos1, sin1, cos2, sin2;
};
ResponseColumns responseColumns(const QRectF& plot, double rate);
// The response in dB at each column of a list of sections (0 dB without sections).
std::vector<double> responseDB(const ResponseColumns& columns, const std::vector<Biquad>& sections);
// The curve's points: (minX + x, minY + height × (0.5 − dB / 48)).
std::vector<QPointF> responsePoints(const ResponseColumns& columns, const std::vector<double>& db,
                                    const QRectF& plot);

// The grid: five level lines (+24, +12, 0, −12, −24 dB), then five frequency lines (20 Hz,
// 100 Hz, 1 kHz, 10 kHz, 20 kHz).
std::vector<QLineF> gridLines(const QRectF& plot);

// The slot `id` of the rack, or a fresh parametric EQ (every field its default) when it is gone.
RackEffect slotOrDefault(const Studio& studio, const Uuid& id);
// Whether the rack holds slot `id`.
const RackEffect* findSlot(const Studio& studio, const Uuid& id);

} // namespace EQGeometry

} // namespace tq
