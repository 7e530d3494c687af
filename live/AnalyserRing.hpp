// Layout of the spectrum ring behind TqSpectrumRing (see AnalyserRing.cpp for the hand-over).
#pragma once

#include "live/TonquillLive.h"

#include <atomic>
#include <cstdint>

namespace tq::live {

struct SpectrumRing {
    static constexpr uint32_t capacity = 32768;
    float frames[capacity][4] = {};      // input left, input right, output left, output right
    std::atomic<uint32_t> readIndex{0};  // frames consumed since creation, written by the consumer
    std::atomic<uint32_t> writeIndex{0}; // frames produced since creation, written by the producer
};

} // namespace tq::live
