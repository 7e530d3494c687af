#pragma once
// Small generators shared by the DSP suites, beside the common ones.
#include "tests/support/TestSignals.hpp"

#include <cstdint>
#include <random>
#include <vector>

namespace tq::test {

inline Samples noise(int64_t frames, double amplitude, unsigned seed) {
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    Samples s(static_cast<size_t>(frames));
    for (auto& v : s)
        v = float(uniform(engine));
    return s;
}

} // namespace tq::test
