#pragma once
// Four-channel ring frames for the spectrum suites: tones exactly on a bin, and seeded noise.
#include "live/TonquillLive.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace tq::spectrumtest {

struct RingDeleter {
    void operator()(TqSpectrumRing* ring) const { tq_spectrum_free(ring); }
};
using Ring = std::unique_ptr<TqSpectrumRing, RingDeleter>;
inline Ring makeRing() {
    return Ring(tq_spectrum_create());
}

// `frames` samples of a sine of `amplitude` on bin `bin` of an `n`-point transform (fractional
// bins lie between two).
inline std::vector<float> binTone(int frames, double bin, int n, float amplitude = 1) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[std::size_t(i)] = float(std::sin(2 * std::numbers::pi * bin * i / n)) * amplitude;
    return out;
}

// Pushes the channels (before left, before right, after left, after right) into the ring.
inline void push(TqSpectrumRing* ring, const std::vector<float>& a, const std::vector<float>& b,
                 const std::vector<float>& c, const std::vector<float>& d) {
    tq_spectrum_push(ring, a.data(), b.data(), c.data(), d.data(), int(a.size()));
}
inline void pushAll(TqSpectrumRing* ring, const std::vector<float>& signal) {
    push(ring, signal, signal, signal, signal);
}

inline std::vector<float> scaled(std::vector<float> values, float factor) {
    for (float& v : values)
        v *= factor;
    return values;
}

} // namespace tq::spectrumtest
