#pragma once
// The multiband views' numbers as plain functions, so the views paint what these compute and tests
// check them without pixels: band names and colours, the graph's layout, its frequency and level
// maps, band edges, the curve's column walk, its dB and third-octave grids, the fixed-format texts
// of handles and readouts (a point as decimal separator, never the locale), the reduction meter's
// fill, the spectrum information line and the mastering window's width. Any thread.
#include "main/audio/model/RackEffect.hpp"
#include "main/multiband/MultibandPlotState.hpp"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tq::MultibandGeometry {

// "Low", "Low mid", "High mid", "High".
const QStringList& bandNames();
// Hue = fractional part of (b × 0.61803398875 + 0.56), saturation 0.6, brightness 0.98.
QColor bandColor(int band);

// The plot starts 32 points from the left and 22 from the top of the graph.
inline constexpr double plotLeft = 32;
inline constexpr double plotTop = 22;

struct Layout {
    double width = 0;      // w
    double height = 0;     // h
    double plotWidth = 1;  // W = max(w − 42, 1)
    double plotHeight = 1; // H = max(h − 44 − reserve, 1)
    bool compact = true;   // W < 1000: rotated frequency labels
    int rows = 1;          // label rows: 2 when W < 240
    double reserve = 60;   // room under the plot: 94, 60 or 48
};
Layout layout(double width, double height);

// lower × (upper / lower)^fraction, the fraction held to 0 … 1.
double frequency(const FrequencySpan& range, double fraction);
// ln(f / lower) / ln(upper / lower), not held.
double fraction(const FrequencySpan& range, double frequency);
// x of a frequency in the graph.
double frequencyX(const Layout& layout, const FrequencySpan& range, double frequency);
// y of a level already mapped to 0 … 1 (0 at the floor).
double levelY(const Layout& layout, double normalised);
// 20, the three crossovers of the slot, 20000.
std::array<double, 5> cuts(const RackEffect& effect);
// The band of a frequency: the first whose upper edge lies strictly above it, else 3.
int bandAt(const std::array<double, 5>& cuts, double frequency);

// The points of one band's curve between xLow and xHigh: one column per point of width, each at
// spectrumColumnLevel of the frequencies it spans, none above half the rate or for empty levels.
// `normalised` maps a level to 0 … 1.
std::vector<QPointF> bandCurve(const std::vector<float>& levels, double rate, int size,
                               const FrequencySpan& range, const Layout& layout, double xLow, double xHigh,
                               const std::function<double(float)>& normalised);

struct LevelLine {
    std::int64_t level;
    double y;
    bool major; // a multiple of 24: brighter and labelled
};
// From the ceiling's integer part down in steps of 12 to the floor's: nothing unless both are
// finite and the floor is not above the ceiling; the walk runs in 64-bit integers over a range
// held to ±1e6 dB and stops once a line falls below the plot.
std::vector<LevelLine> levelGrid(float floorDB, float ceilingDB, const Layout& layout,
                                 const std::function<double(float)>& normalised);

struct FrequencyLine {
    int index;        // 0 … 30 among the third-octave centres
    double frequency; // Hz
    bool major;       // an octave centre from 31.5 Hz to 16 kHz
    QString label;
};
// The third-octave centres 20 … 20000 Hz that lie within the range, bounds included.
std::vector<FrequencyLine> frequencyGrid(const FrequencySpan& range);
const std::array<double, 31>& thirdOctaveCentres();

// "%gk" of f / 1000 from 1000 Hz, else "%g" (1k, 1.25k, 31.5).
QString gridLabel(double frequency);
// "%.2fk" of v / 1000 from 1000 Hz, else "%.0f" (1.25k, 2.00k, 1000).
QString handleLabel(double value);
// "Crossover 2, 2000 Hz".
QString handleName(int crossover, double value);
// "Drag to adjust Low crossover within 40–500 Hz".
QString handleHover(int crossover);

// The level at height y of the plot: ceiling − (ceiling − floor) × (y − 22) / H.
double cursorLevel(float floorDB, float ceilingDB, double y, const Layout& layout);
// "%.2f Hz · cursor %.1f dBFS".
QString cursorLine(double frequency, double level);
// "Before %.1f · After %.1f dBFS" with " · held" for a held band.
QString levelsLine(double before, double after, bool held);
QString aboveNyquist();
// "%.1f–%.1f Hz · hover for frequency / dBFS".
QString idleLine(const FrequencySpan& range);
QString gestureHint();

// The coloured part of a reduction meter's bar: width × min(reduction / 24, 1), 0 for none.
double meterFill(double reduction, double barWidth);
// "−%.1f dB" with U+2212.
QString meterText(double reduction);

// "%.2f Hz · %.0f ms" of rate / size and size × 1000 / rate.
QString informationLine(double rate, int size);

// The mastering window's width: the screen's visible width − 40 held to 1000 … 1280; 1280 without
// a screen.
int expandedWidth(std::optional<double> screenWidth);

} // namespace tq::MultibandGeometry
