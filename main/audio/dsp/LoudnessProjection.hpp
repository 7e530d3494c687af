#pragma once
// LoudnessProjection: calculations on loudness series for plots. points() thins a series to a
// bounded list of points that keeps every run's extremes, so a peak never vanishes from a plot.
#include <utility>
#include <vector>

namespace tq::LoudnessProjection {

// Cuts the series into runs of max(1, ceil(n / limit)) values and keeps, from each run, the first
// smallest and the first largest value in position order, each as (position / (n - 1), value).
// Gives at most 2 x limit points; an empty series gives none. Pure.
std::vector<std::pair<double, double>> points(const std::vector<double>& series, int limit);

} // namespace tq::LoudnessProjection
