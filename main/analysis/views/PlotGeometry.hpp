#pragma once
// The geometry of the detailed analysis plots as plain functions, so the drawing and its tests
// share one definition: the spectrum's plot area, its logarithmic frequency axis up to Nyquist,
// the grid lines that fall below Nyquist, a level's place; the histogram's bars; the phase
// scope's pinned dots. Pure; any thread.
#include <QPointF>
#include <QRectF>

#include <array>
#include <vector>

namespace tq::PlotGeometry {

// x from 45 to W − 10, y from 10 to H − 22.
QRectF spectrumArea(double width, double height);
// 45 + ln(f / 20) / ln(N / 20) × (W − 55), N = rate / 2.
double frequencyX(double frequency, double rate, double width);
// The frequency grid lines (of 20, 100, 1000 and 10000 Hz) that lie below Nyquist.
std::vector<double> frequencyGrid(double rate);
// "20", "100", "1k", "10k".
const char* frequencyLabel(double frequency);
// The level grid: 0, −30, −60, −90, −120 dB.
std::array<double, 5> levelGrid();
// 0 above 0 dB, L / −120 down to −120 dB, 1 below (and for a level that is not a number).
double levelFraction(double level);
// y = 10 + n × (H − 32).
double levelY(double level, double height);

// The largest percentage over every channel's bins, at least 0.001.
double histogramScale(const std::vector<std::array<double, 48>>& values);
// The bar of bin j with value v: x = j / 48 × W, width W / 48 − 1, rising from the bottom to
// v / M × H.
QRectF histogramBar(int bin, double value, double scale, double width, double height);

// The top-left corner of a phase dot for the samples (x, y), pinned inside 2 % … 98 %.
QPointF phaseDot(double left, double right, double width, double height);

} // namespace tq::PlotGeometry
