#pragma once
// Small drawing helpers of the waveform canvas: calibrated greys, the platform's light grey, dashed
// pens with the dash lengths in points, and the monospaced label font. Main thread only.
#include <QColor>
#include <QFont>
#include <QPen>

namespace tq {

// A grey of brightness 0 ... 1 (sRGB).
QColor calibratedWhite(double brightness, double opacity = 1);
// The platform's light grey, for secondary text.
QColor lightGray();
// A pen whose dashes are `on` and `off` points long (Qt counts dashes in pen widths).
QPen dashedPen(const QColor& colour, double width, double on, double off);
// The pen of waveform traces: one point wide, drawn by Qt's cosmetic line rasteriser, which
// strokes a polyline of thousands of samples many times faster than the general stroker. `ratio`
// is the painter's device pixel ratio (cosmetic widths count device pixels).
QPen tracePen(const QColor& colour, double ratio);
// The system's monospaced font at `size` logical pixels.
QFont monospacedFont(double size, QFont::Weight weight = QFont::Normal);

} // namespace tq
