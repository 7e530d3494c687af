#include "main/spectrum/AnalyserWindow.hpp"

#include <cmath>
#include <numbers>

namespace tq {

std::string_view spectrumWindowLabel(SpectrumWindow window) {
    switch (window) {
    case SpectrumWindow::hann:
        return "Hann";
    case SpectrumWindow::hamming:
        return "Hamming";
    case SpectrumWindow::blackman:
        return "Blackman";
    case SpectrumWindow::rectangular:
        break;
    }
    return "Rectangular";
}

std::optional<SpectrumWindow> spectrumWindowFromLabel(std::string_view text) {
    for (SpectrumWindow window : kSpectrumWindows)
        if (spectrumWindowLabel(window) == text) return window;
    return std::nullopt;
}

void spectrumWindowValues(SpectrumWindow window, int size, std::vector<float>& out) {
    out.resize(size_t(std::max(size, 0)));
    for (int n = 0; n < size; ++n) {
        const double a = 2 * std::numbers::pi * double(n) / double(size);
        double w = 1;
        switch (window) {
        case SpectrumWindow::hann:
            w = 0.5 - 0.5 * std::cos(a);
            break;
        case SpectrumWindow::hamming:
            w = 0.54 - 0.46 * std::cos(a);
            break;
        case SpectrumWindow::blackman:
            w = 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
            break;
        case SpectrumWindow::rectangular:
            break;
        }
        out[size_t(n)] = float(w);
    }
}

} // namespace tq
