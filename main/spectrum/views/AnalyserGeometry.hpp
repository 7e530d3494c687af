#pragma once
// The geometry of the spectrum and meter plots as plain functions, so the views paint what these
// compute and tests check it without pixels: the spectrum plot's rectangle, display limit, axes,
// grids and curve columns; the stereo scope's gain and points; the correlation marker; the level
// meters' fraction and readouts; the output history's points. No function ever returns a point
// that is not finite. Any thread.
#include "main/spectrum/StereoMeterModel.hpp"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace tq {

class LiveSpectrumModel;

namespace SpectrumGeometry {

// --- Live spectrum plot --------------------------------------------------------------------------

// The plot inside a canvas: 28 on the left for level labels, 17 under it for frequency labels.
QRectF plotRect(QSizeF canvas);
// The display limit: half the rate, at most 20 kHz (0 for a rate that is not finite).
double displayLimit(double rate);
// Whether anything can be drawn along the frequency axis (a limit above 20 Hz).
bool drawsFrequencies(double fmax);
// x of a frequency on the logarithmic axis from 20 Hz to fmax.
double frequencyX(const QRectF& plot, double fmax, double frequency);
// y of a level already mapped to 0…1 (normalisedY of the model).
double levelY(const QRectF& plot, double normalised);

// The levels of the grid lines, from the ceiling down in steps of 12 (expanded) or 24 dB, the last
// on or above the floor. None for a range that is empty, upside down or not finite; the range is
// held to ±10000 dB, so a huge one still ends.
std::vector<int> levelGrid(float floorDB, float ceilingDB, bool expanded);

struct FrequencyLine {
    double frequency;
    QString label;
};
// 20, 100, 1k, 10k and 20k, each only up to fmax; none when fmax is 20 Hz or less.
std::vector<FrequencyLine> frequencyGrid(double fmax);

// The N + 1 points of a curve, N = the plot's whole width in points (at least 1): column i spans
// 20 × (fmax/20)^(i/N) to 20 × (fmax/20)^((i+1)/N) and stands at its spectrumColumnLevel. Empty
// when nothing can be drawn along the frequency axis.
std::vector<QPointF> curvePoints(const std::vector<float>& values, const LiveSpectrumModel& model,
                                 const QRectF& plot);

// "Live frequency spectrum, 20 Hz to <limit> Hz, <floor> to <ceiling> dBFS", numbers truncated.
QString accessibleLabel(const LiveSpectrumModel& model);
// "FROZEN", "LIVE" or "STOPPED".
QString statusWord(bool frozen, bool running);
// "Resolution %.2f Hz · window %.0f ms" of the rate and size.
QString resolutionLine(double rate, int size);
// "4096 FFT · Hann".
QString settingsSummary(const LiveSpectrumModel& model);

// --- Stereo scope and correlation ----------------------------------------------------------------

// The automatic display gain: 16 without points or below 0.0001, else 0.85 / m held to 1…16.
double scopeGain(const std::vector<QPointF>& points);
// The dot radius of a canvas h high: h / 120 held to 1.3…2.5.
double scopeDotRadius(double height);
// Where a point lands: each coordinate times the gain, clamped to ±1, on a radius of 0.46 of the
// smaller side about the centre, mid upwards. Nothing for a point that is not finite.
std::optional<QPointF> scopePoint(QPointF point, double gain, QSizeF canvas);
double scopeRadius(QSizeF canvas);

// The marker's left edge on a bar w wide: −1 at 0, +1 flush right, over max(w − 3, 1).
double correlationMarkerX(double correlation, double width);
// "%+.2f" while active, else "—".
QString correlationReadout(const StereoMeterFrame& frame);
// "Side %.0f%% · Balance %+.0f%%".
QString correlationDetail(double sideFraction, double balance);

// --- Level meters and history --------------------------------------------------------------------

// f(v) = (v + 60) / 60 held to 0…1 (0 for a level that is not a number).
double meterFraction(double level);
// The standard meter's peak marker: its left edge at f(peak) × w, never past w − 2.
double peakMarkerX(double peak, double width);
// "%.1f", or "−∞" at −119 dBFS and below.
QString meterReadout(double level);
// The compact meter's bar turns red above −0.5 dBFS.
bool compactMeterRed(double peak);

struct HistoryPlot {
    std::vector<QPointF> rms;
    std::vector<QPointF> peak;
    // x of every point whose peak reached 0 dBFS.
    std::vector<double> clips;
};
// The last 12 s before the newest point, newest at the right edge; older points are left out.
HistoryPlot historyPlot(const std::vector<LevelHistoryPoint>& history, QSizeF canvas);
// y of a level on the history canvas: (1 − f(v)) × h.
double historyY(double level, double height);

} // namespace SpectrumGeometry

} // namespace tq
