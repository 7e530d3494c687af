// Generators and probes for clip-level tests: sines, levels, shared-buffer checks and a cancel
// test that counts its polls. Header-only, in tq::test beside each suite's own helpers.
#pragma once

#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tq::test {

inline Samples sine(double frequency, double rate, int64_t frames, double amplitude = 1.0,
                    double phase = 0.0) {
    Samples s(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i)
        s[size_t(i)] = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / rate + phase));
    return s;
}

// Music-like stereo for benchmarks: two tones per channel under a slow tremolo, plus uniform noise
// of up to `noise` (seeded, so every run gets the same samples).
inline AudioClip musicLike(double rate, double seconds, float noise) {
    const size_t frames = size_t(rate * seconds);
    std::vector<Samples> samples(2, Samples(frames));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> hiss(-noise, noise);
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double tremolo = 0.6 + 0.3 * std::sin(2 * M_PI * 0.3 * t);
        samples[0][i] =
            float(tremolo * 0.3 * (std::sin(2 * M_PI * 220 * t) + 0.5 * std::sin(2 * M_PI * 1330 * t))) + hiss(random);
        samples[1][i] =
            float(tremolo * 0.3 * (std::sin(2 * M_PI * 330 * t) + 0.4 * std::sin(2 * M_PI * 2710 * t))) + hiss(random);
    }
    return AudioClip::fromSamples(std::move(samples), rate);
}

inline AudioClip clipOf(std::vector<Samples> channels, double rate) {
    return AudioClip::fromSamples(std::move(channels), rate);
}

// RMS of samples [from, to).
inline double rms(const Samples& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(s[i]) * double(s[i]);
    return std::sqrt(sum / double(to - from));
}

// A cancel test that counts its calls; it answers true from call `from` on (1-based; 0 never), or
// (oneShot) only at that call, which shows whether a routine acts on every answer instead of
// polling again.
struct CountingCancel {
    int calls = 0;
    int from = 0;
    bool oneShot = false;
    CancelTest test() {
        return [this] {
            ++calls;
            if (from <= 0) return false;
            return oneShot ? calls == from : calls >= from;
        };
    }
};

// True when both clips hold the very same channel buffers (nothing was copied or processed).
inline bool sameBuffers(const AudioClip& a, const AudioClip& b) {
    if (a.channels.size() != b.channels.size()) return false;
    for (size_t c = 0; c < a.channels.size(); ++c)
        if (a.channels[c] != b.channels[c]) return false;
    return true;
}

} // namespace tq::test
