// Proves that the render-thread functions allocate nothing, under the counting allocation trap
// armed only around the calls under test.
#include "live/TonquillLive.h"
#include "tests/support/AllocationTrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using tq::testsupport::allocationtrap::allocationsDuring;

using LiveRealTimeAllocationTrap = tq::testsupport::AllocationTrapTest;

std::vector<double> words(int type) {
    std::vector<double> w(512, 0.0);
    if (type == 0) {
        for (int k = 0; k < 80; ++k)
            w[5 * k] = 1;
        w[3] = -2.2, w[4] = 1.2; // unstable section 0: the state-clearing path runs too
    } else {
        for (int k = 0; k < 42; ++k)
            w[k] = (k % 3) * 0.5; // anything: the engine limits it
    }
    return w;
}

TEST_F(LiveRealTimeAllocationTrap, TrapSeesAnAllocation) {
    const int seen = allocationsDuring([] {
        std::vector<int>* v = new std::vector<int>(100, 1);
        asm volatile("" : : "r"(v) : "memory");
        delete v;
    });
    EXPECT_GE(seen, 2);
}

TEST_F(LiveRealTimeAllocationTrap, BuiltinEffectsProcessWithoutAllocating) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int type = 0; type <= 18; ++type) {
        for (int channels : {1, 2}) {
            TqBuiltin* fx = tq_builtin(type, channels, 48000);
            ASSERT_NE(fx, nullptr);
            std::vector<float> left(1024), right(1024);
            for (int i = 0; i < 1024; ++i)
                left[i] = right[i] = std::sin(i * 0.05f) * 0.8f;
            left[7] = nan, right[9] = std::numeric_limits<float>::infinity();
            const std::vector<double> w = words(type);
            const int seen = allocationsDuring([&] {
                tq_builtin_set(fx, w.data(), 512);
                for (int block = 0; block < 60; ++block)
                    tq_builtin_process(fx, left.data(), right.data(), 1024);
                tq_builtin_process(fx, left.data(), right.data(), 0);
                (void)tq_builtin_reduction(fx, 1);
                (void)tq_builtin_dynamics_meter(fx, 2);
            });
            EXPECT_EQ(seen, 0) << "type " << type << ", " << channels << " channels";
            tq_builtin_free(fx);
        }
    }
}

TEST_F(LiveRealTimeAllocationTrap, ControlBlockRingAndRepairRenderWithoutAllocating) {
    TqControlBlock* block = tq_control();
    TqSpectrumRing* ring = tq_spectrum_create();
    TqRepairSource* src = tq_repair_create(48000, 2, 48000);
    std::vector<float> source(48000);
    for (int i = 0; i < 48000; ++i)
        source[i] = std::sin(i * 0.01f) * 0.5f;
    const double filters[10] = {0.1, 0.2, 0.1, -0.9, 0.3, 0.5, 0.2, 0.1, -0.3, 0.1};
    tq_repair_channel(src, 0, source.data(), filters);
    tq_repair_channel(src, 1, source.data(), filters);
    std::vector<float> left(1024, 0.25f), right(1024, -0.25f), pulled(4 * 4096);
    float* channels[2] = {left.data(), right.data()};
    const double matrix[4] = {1, 0, 0, 1};
    double repair[12] = {3, 0, 100, 100, 100, 12, 6, 3, 80, 100, 40000, 1};

    const int seen = allocationsDuring([&] {
        tq_gain_set(block, 0, 100000, 0.5f);
        for (int slice = 0; slice < 40; ++slice) {
            repair[0] = slice % 4; // every mode, each change a crossfade
            tq_repair_set(src, repair);
            tq_repair_block(src, left.data(), right.data(), slice * 1024, 1024, 0, 30000, true, matrix, 2);
            tq_spectrum_push(ring, left.data(), right.data(), left.data(), right.data(), 1024);
            tq_gain_process(block, channels, 2, 1024, slice * 1024, 30000, 1);
            (void)tq_gain_sample(block, slice);
            tq_position_set(block, slice * 1024);
            tq_peak_set(block, 0.5f);
            (void)tq_enabled(block);
            if (slice % 3 == 0) (void)tq_spectrum_pull(ring, pulled.data(), 4096);
            (void)tq_repair_sample(src, slice % 2, slice * 100, repair);
        }
    });
    EXPECT_EQ(seen, 0);
    tq_repair_free(src);
    tq_spectrum_free(ring);
    tq_control_free(block);
}

} // namespace
