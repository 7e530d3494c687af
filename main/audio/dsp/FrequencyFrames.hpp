#pragma once
// Shared pieces of the short-time spectral processes: the sine window and a weighted overlap-add
// accumulator. Internal to the DSP library.
#include <cmath>
#include <cstdint>
#include <vector>

namespace tq::spectral {

inline std::vector<double> sineWindow(int size) {
    std::vector<double> window(size_t(size), 0.0);
    for (int j = 0; j < size; ++j)
        window[size_t(j)] = std::sin(M_PI * j / size);
    return window;
}

// Overlap-add of windowed frames over `length` samples: output and squared-window weight per sample.
struct OverlapAdd {
    std::vector<double> output, weight;
    explicit OverlapAdd(int64_t length) : output(size_t(length), 0.0), weight(size_t(length), 0.0) {}

    void add(int64_t start, const std::vector<double>& frame, const std::vector<double>& window) {
        const int64_t size = int64_t(frame.size()), length = int64_t(output.size());
        const int64_t from = std::max<int64_t>(0, -start), to = std::min(size, length - start);
        for (int64_t j = from; j < to; ++j) {
            const size_t i = size_t(start + j);
            output[i] += frame[size_t(j)] * window[size_t(j)];
            weight[i] += window[size_t(j)] * window[size_t(j)];
        }
    }

    double at(int64_t i) const { return output[size_t(i)] / std::max(weight[size_t(i)], 1e-20); }
};

// Fills re with the windowed samples of [start, start + size) of a channel (zeros outside
// [0, length)) and im with zeros.
inline void windowedFrame(const float* samples, int64_t length, int64_t start,
                          const std::vector<double>& window, std::vector<double>& re,
                          std::vector<double>& im) {
    const int64_t size = int64_t(window.size());
    for (int64_t j = 0; j < size; ++j) {
        const int64_t v = start + j;
        re[size_t(j)] = v >= 0 && v < length ? double(samples[v]) * window[size_t(j)] : 0.0;
        im[size_t(j)] = 0;
    }
}

} // namespace tq::spectral
