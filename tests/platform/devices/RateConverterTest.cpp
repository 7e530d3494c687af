// The converter between a source and a device, pulled by the test itself (no device): passed by
// sample for sample at a matched rate and speed 1, handing over to conversion and back without a
// jump in time, and the output guard that keeps what reaches a device finite and bounded.
#include "platform/devices/RateConverter.hpp"
#include "tests/support/AllocationTrap.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace tq;

namespace {

// A source of `channels` channels whose frame k of channel c is value(k, c).
class FunctionSource : public OutputSource {
  public:
    FunctionSource(std::uint32_t channels, std::function<float(std::uint64_t, std::uint32_t)> value)
        : channels_(channels), value_(std::move(value)) {}
    int render(std::uint32_t frames, PcmBufferList& buffers) override {
        for (std::uint32_t c = 0; c < channels_; ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                buffers[c].data[i] = value_(next_ + i, c);
        next_ += frames;
        return 0;
    }

  private:
    std::uint32_t channels_;
    std::function<float(std::uint64_t, std::uint32_t)> value_;
    std::uint64_t next_ = 0;
};

// Renders `frames` frames in periods of `period` from the converter into one vector per output.
std::vector<std::vector<float>> pullConverter(RateConverter& converter, std::uint32_t outputs, std::size_t frames,
                                     std::uint32_t period = 256,
                                     const std::function<void(std::size_t)>& beforePeriod = {}) {
    std::vector<std::vector<float>> out(outputs, std::vector<float>(frames));
    std::vector<float*> pointers(outputs);
    for (std::size_t at = 0; at < frames; at += period) {
        if (beforePeriod) beforePeriod(at);
        const auto n = std::uint32_t(std::min<std::size_t>(period, frames - at));
        for (std::uint32_t d = 0; d < outputs; ++d)
            pointers[d] = out[d].data() + at;
        converter.render(pointers.data(), n);
    }
    return out;
}

// The first index at which `samples` reaches `threshold` in magnitude, or -1.
long firstAbove(const std::vector<float>& samples, float threshold) {
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i]) >= threshold) return long(i);
    return -1;
}

float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float largest = 0;
    for (std::size_t i = from; i < samples.size(); ++i)
        largest = std::max(largest, std::fabs(samples[i]));
    return largest;
}

} // namespace

// At the device's rate and speed 1 the source reaches the device unchanged: a full-scale square
// (which a band limit would lift to about +2.5 dB) plays at exactly 0 dBFS, sample for sample, after
// the converter's own delay.
TEST(RateConverter, MatchedRateAtSpeedOneIsTheSourceSampleForSample) {
    const auto square = [](std::uint64_t k, std::uint32_t c) {
        return ((k / 24) % 2 == 0 ? 1.0f : -1.0f) * (c == 0 ? 1.0f : 0.5f);
    };
    FunctionSource source(2, square);
    RateConverter converter(source, 48000, 2, 48000, 2, 1, 1.0f);
    const auto out = pullConverter(converter, 2, 48000);
    EXPECT_TRUE(converter.bypassed());
    const long start = firstAbove(out[0], 0.5f);
    ASSERT_GE(start, 0);
    for (std::size_t i = std::size_t(start); i < out[0].size(); ++i) {
        ASSERT_EQ(out[0][i], square(i - std::size_t(start), 0)) << "frame " << i;
        ASSERT_EQ(out[1][i], square(i - std::size_t(start), 1)) << "frame " << i;
    }
    EXPECT_EQ(peak(out[0]), 1.0f);
}

// A speed change while passing by hands over to conversion and back: the play position moves on
// without a jump (a slow ramp stays continuous) and the pass-by is exact again afterwards.
TEST(RateConverter, SpeedChangesHandOverWithoutAJump) {
    FunctionSource ramp(1, [](std::uint64_t k, std::uint32_t) { return float(k % 48000) / 48000.0f; });
    RateConverter converter(ramp, 48000, 1, 48000, 1, 1, 1.0f);
    const auto out = pullConverter(converter, 1, 48000 * 3, 256, [&](std::size_t at) {
        if (at == 48000) converter.setSpeed(1.25);
        if (at == 72000) converter.setSpeed(1.0);
    });
    EXPECT_TRUE(converter.bypassed());
    const long start = firstAbove(out[0], 1e-6f);
    ASSERT_GE(start, 0);
    // Before the change: the ramp itself (its first frame is 0, so `start` is its second).
    for (std::size_t i = std::size_t(start); i < 48000; ++i)
        ASSERT_EQ(out[0][i], float((i - std::size_t(start) + 1) % 48000) / 48000.0f) << i;
    // Through both hand-overs no step is larger than the ramp's own at the higher speed (the
    // ramp's wrap from 1 to 0 aside).
    for (std::size_t i = 48000; i < out[0].size(); ++i) {
        const float step = out[0][i] - out[0][i - 1];
        if (step < -0.5f) continue;
        ASSERT_LT(std::fabs(step), 1.25f / 48000 * 1.5f + 2e-4f) << "frame " << i;
    }
    // Back at 1: the ramp's own frames again, one after the other.
    const std::size_t from = 48000 * 2 + 4800;
    const auto frame = std::uint64_t(std::llround(double(out[0][from]) * 48000));
    for (std::size_t i = from; i < out[0].size(); ++i)
        ASSERT_EQ(out[0][i], float((frame + (i - from)) % 48000) / 48000.0f) << i;
}

// Whatever the source holds, the device gets finite samples within the bound, and the converter
// says what it had to do; a source that is not finite spoils neither the rest of the output nor
// the converter's memory (at a matched rate and when converting).
TEST(RateConverter, TheOutputIsFiniteAndBounded) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<float(std::uint64_t)> value;
        std::uint32_t faults;
        float expectedPeak;
    };
    const std::vector<Case> cases = {
        {"±1e30", [](std::uint64_t k) { return k % 2 ? 1e30f : -1e30f; }, RateConverter::kFaultClamped, 16},
        {"NaN burst", [&](std::uint64_t k) { return k >= 10000 && k < 10100 ? nan : 0.25f; },
         RateConverter::kFaultNotFinite, 0.25f},
        {"infinities", [&](std::uint64_t k) { return k % 1000 == 7 ? -inf : 0.5f; }, RateConverter::kFaultNotFinite,
         0.5f},
        {"largest float", [](std::uint64_t) { return std::numeric_limits<float>::max(); },
         RateConverter::kFaultClamped, 16},
        {"denormal noise", [](std::uint64_t k) { return (k * 2654435761u % 2 ? 1 : -1) * 1e-40f; }, 0, 1e-40f},
    };
    for (const Case& c : cases) {
        for (const double deviceRate : {48000.0, 44100.0}) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(int(deviceRate)));
            FunctionSource source(1, [&](std::uint64_t k, std::uint32_t) { return c.value(k); });
            RateConverter converter(source, 48000, 1, deviceRate, 2, 1, 1.0f);
            const auto out = pullConverter(converter, 2, 48000);
            for (const auto& channel : out)
                for (const float sample : channel) {
                    ASSERT_TRUE(std::isfinite(sample));
                    ASSERT_LE(std::fabs(sample), RateConverter::kSafetyBound);
                }
            EXPECT_EQ(converter.faults() & c.faults, c.faults);
            if (c.faults == 0) EXPECT_EQ(converter.faults(), 0u);
            // Matched: exact; converted: the level comes through, neither lost nor blown up (the
            // band limit rings at the silenced samples; it flushes denormal levels to nothing).
            if (deviceRate == 48000) {
                EXPECT_EQ(peak(out[0], 4096), c.expectedPeak);
            } else if (c.expectedPeak > 1e-30f) {
                EXPECT_GT(peak(out[0], 4096), c.expectedPeak * 0.8f);
                EXPECT_LE(peak(out[0], 4096), std::min(c.expectedPeak * 1.5f, RateConverter::kSafetyBound));
            }
        }
    }
}

// The render thread's rule holds on every path: passing by, gliding to another speed, converting
// and handing back allocate nothing.
class RateConverterAllocationTrap : public tq::testsupport::AllocationTrapTest {};

TEST_F(RateConverterAllocationTrap, PassingByAndHandingOver) {
    namespace trap = tq::testsupport::allocationtrap;
    FunctionSource noise(2, [](std::uint64_t k, std::uint32_t c) { return float((k * 7919 + c) % 101) / 101 - 0.5f; });
    RateConverter converter(noise, 48000, 2, 48000, 2, 1, 1.0f);
    std::vector<float> left(4096), right(4096);
    float* out[] = {left.data(), right.data()};
    int allocations = 0;
    for (const std::uint32_t period : {64u, 256u, 1024u, 4096u}) {
        for (std::size_t at = 0; at < 48000; at += period) {
            converter.setSpeed(at >= 12000 && at < 24000 ? 0.7 : at >= 24000 && at < 30000 ? 3.5 : 1);
            allocations += trap::allocationsDuring([&] { converter.render(out, period); });
        }
    }
    // Steady at speeds between the ends of the range, each for a while.
    for (const double speed : {0.07, 0.1, 0.2, 0.33, 0.5, 0.6, 0.66, 0.75, 0.8, 0.9, 0.95, 1.05, 1.1, 1.3, 1.5,
                               1.75, 2.0, 2.5, 3.3, 3.9}) {
        converter.setSpeed(speed);
        for (const std::uint32_t period : {256u, 4096u, 1024u})
            for (std::size_t at = 0; at < 12000; at += period)
                allocations += trap::allocationsDuring([&] { converter.render(out, period); });
    }
    converter.setSpeed(1);
    for (std::size_t at = 0; at < 12000; at += 256)
        converter.render(out, 256);
    EXPECT_TRUE(converter.bypassed());
    EXPECT_EQ(allocations, 0);
}

// Where it converts, the band limit lifts a signal that is not band-limited above its own peak; the
// headroom the converter states holds for the worst such signal, a full-scale square, at the
// common rates.
TEST(RateConverter, ConversionOvershootStaysWithinTheStatedHeadroom) {
    const double headroom = std::pow(10.0, RateConverter::kConversionHeadroomDB / 20);
    for (const double rate : {44100.0, 32000.0, 96000.0}) {
        SCOPED_TRACE(rate);
        for (const std::uint64_t half : {1u, 2u, 5u, 11u, 24u, 100u, 1000u}) {
            FunctionSource square(1, [half](std::uint64_t k, std::uint32_t) { return (k / half) % 2 ? -1.0f : 1.0f; });
            RateConverter converter(square, rate, 1, 48000, 1, 1, 1.0f);
            const auto out = pullConverter(converter, 1, 48000);
            EXPECT_LE(peak(out[0]), headroom) << "half period " << half;
            EXPECT_EQ(converter.faults(), 0u);
        }
    }
}
