#include "main/analysis/views/PlotGeometry.hpp"

#include <algorithm>
#include <cmath>

namespace tq::PlotGeometry {

QRectF spectrumArea(double width, double height) {
    return QRectF(QPointF(45, 10), QPointF(width - 10, height - 22));
}

double frequencyX(double frequency, double rate, double width) {
    const double nyquist = rate / 2;
    return 45 + std::log(frequency / 20) / std::log(nyquist / 20) * (width - 55);
}

std::vector<double> frequencyGrid(double rate) {
    std::vector<double> lines;
    for (double f : {20.0, 100.0, 1000.0, 10000.0})
        if (f < rate / 2) lines.push_back(f);
    return lines;
}

const char* frequencyLabel(double frequency) {
    if (frequency >= 10000) return "10k";
    if (frequency >= 1000) return "1k";
    if (frequency >= 100) return "100";
    return "20";
}

std::array<double, 5> levelGrid() {
    return {0, -30, -60, -90, -120};
}

double levelFraction(double level) {
    // A level that is not a number sits at the bottom with the floor.
    if (std::isnan(level) || level <= -120) return 1;
    if (level > 0) return 0;
    return level / -120;
}

double levelY(double level, double height) {
    return 10 + levelFraction(level) * (height - 32);
}

double histogramScale(const std::vector<std::array<double, 48>>& values) {
    double largest = 0.001;
    for (const auto& bins : values)
        for (double v : bins)
            if (std::isfinite(v)) largest = std::max(largest, v);
    return largest;
}

QRectF histogramBar(int bin, double value, double scale, double width, double height) {
    const double h = std::isfinite(value) ? std::max(0.0, value) / scale * height : 0;
    return QRectF(bin / 48.0 * width, height - h, width / 48 - 1, h);
}

QPointF phaseDot(double left, double right, double width, double height) {
    const double u = left < 1 ? 0.5 + 0.48 * std::max(left, -1.0) : 0.98;
    const double v = right < 1 ? 0.5 - 0.48 * std::max(right, -1.0) : 0.02;
    return {u * width, v * height};
}

} // namespace tq::PlotGeometry
