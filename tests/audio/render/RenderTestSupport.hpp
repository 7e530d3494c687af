#pragma once
// Generators and probes shared by the renderer suites, beside the common ones.
#include "main/audio/model/RackEffect.hpp"
#include "tests/support/TestSignals.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tq::test {

inline Samples constant(int64_t frames, float value) {
    return Samples(static_cast<size_t>(frames), value);
}

inline Samples impulse(int64_t frames, int64_t at, float value = 1.0f) {
    Samples s(static_cast<size_t>(frames), 0.0f);
    s[size_t(at)] = value;
    return s;
}

// Program-like material: three partials under a level that steps between loud and quiet every
// 40 ms, plus a little noise, so detectors, envelopes and filters all move.
inline Samples programme(double rate, int64_t frames, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> noise(-0.05, 0.05);
    const double f0 = 90.0 + seed * 7, f1 = 950.0 + seed * 31, f2 = 6500.0 + seed * 113;
    Samples s(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double level =
            (int64_t(t / 0.04) % 3 == 0) ? 0.9 : ((int64_t(t / 0.04) % 3 == 1) ? 0.08 : 0.35);
        const double v = 0.5 * std::sin(2 * M_PI * f0 * t) + 0.3 * std::sin(2 * M_PI * f1 * t) +
                         0.2 * std::sin(2 * M_PI * f2 * t);
        s[size_t(i)] = float(level * v + noise(engine));
    }
    return s;
}

inline RackEffect slot(EffectKind kind, ParameterValues values = {}) {
    return RackEffect(kind, std::move(values));
}

// Settings under which every kind really changes a programme signal (a few kinds are silent at
// their defaults, e.g. the tone EQ at 0 dB, width at 100 % or a gate that never closes).
inline RackEffect audibleSlot(EffectKind kind) {
    switch (kind) {
    case EffectKind::eq:
        return slot(kind, {{"low", 6}, {"high", -6}});
    case EffectKind::width:
        return slot(kind, {{"width", 40}});
    case EffectKind::parametric:
        return slot(kind, {{"bands", 2}, {"b0g", 6}});
    case EffectKind::gate:
        return slot(kind, {{"threshold", -12}});
    default:
        return slot(kind);
    }
}

inline double peak(const Samples& s, size_t from, size_t to) {
    double m = 0;
    for (size_t i = from; i < to; ++i)
        m = std::max(m, std::fabs(double(s[i])));
    return m;
}

inline bool sameSamples(const AudioClip& a, const AudioClip& b) {
    if (a.channels.size() != b.channels.size() || a.rate != b.rate) return false;
    for (size_t c = 0; c < a.channels.size(); ++c)
        if (*a.channels[c] != *b.channels[c]) return false;
    return true;
}

} // namespace tq::test
