// Small signal helpers shared by the live library's tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace tq::live::test {

inline std::vector<float> sine(double frequency, double rate, size_t frames, double amplitude = 0.5) {
    std::vector<float> out(frames);
    for (size_t i = 0; i < frames; ++i) {
        out[i] =
            static_cast<float>(amplitude * std::sin(2 * 3.141592653589793 * frequency * double(i) / rate));
    }
    return out;
}

inline double rms(const std::vector<float>& v, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(v[i]) * v[i];
    return std::sqrt(sum / double(to - from));
}

inline double peak(const std::vector<float>& v, size_t from, size_t to) {
    double p = 0;
    for (size_t i = from; i < to; ++i)
        p = std::max(p, std::fabs(double(v[i])));
    return p;
}

inline double dBRatio(double a, double b) {
    return 20 * std::log10(a / b);
}

} // namespace tq::live::test
