#pragma once
// Programme-like audio for the benchmarks, made quickly: a tone from a rotating phasor plus
// pseudo-random noise, with a slow swell so that the loudness gate has work to do.
#include "main/audio/clip/AudioClip.hpp"

#include <cmath>
#include <cstdint>
#include <memory>

namespace tq::bench {

inline Channel programmeChannel(int64_t frames, double rate, uint32_t seed) {
    auto samples = std::make_shared<Samples>(static_cast<size_t>(frames));
    double re = 1, im = 0;
    const double c = std::cos(2 * M_PI * 220 / rate), s = std::sin(2 * M_PI * 220 / rate);
    uint32_t state = seed;
    for (int64_t i = 0; i < frames; ++i) {
        const double next = re * c - im * s;
        im = re * s + im * c;
        re = next;
        if ((i & 0xFFFF) == 0) { // keep the phasor on the unit circle
            const double norm = std::sqrt(re * re + im * im);
            re /= norm;
            im /= norm;
        }
        state = state * 1664525u + 1013904223u;
        const double noise = double(state) / 4294967295.0 - 0.5;
        const double swell = 0.55 + 0.45 * std::sin(double(i) / rate * 0.7);
        (*samples)[size_t(i)] = float(swell * (0.3 * im + 0.1 * noise));
    }
    return samples;
}

} // namespace tq::bench
