#pragma once
// SpectrumWindow: the analysis windows of the live spectrum, in the order the settings offer them.
// A window's label is also its stored text. Plain values; any thread.
#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tq {

enum class SpectrumWindow { hann, hamming, blackman, rectangular };

inline constexpr std::array<SpectrumWindow, 4> kSpectrumWindows = {
    SpectrumWindow::hann, SpectrumWindow::hamming, SpectrumWindow::blackman, SpectrumWindow::rectangular};

// "Hann", "Hamming", "Blackman", "Rectangular".
std::string_view spectrumWindowLabel(SpectrumWindow window);
// The window whose label is `text`; nothing for any other text.
std::optional<SpectrumWindow> spectrumWindowFromLabel(std::string_view text);

// The `size` values of the periodic window (divided by N, not N - 1), computed in double and stored
// as floats, written into `out` (resized to `size`).
void spectrumWindowValues(SpectrumWindow window, int size, std::vector<float>& out);

} // namespace tq
