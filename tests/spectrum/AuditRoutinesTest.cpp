// The audit routines that the live self-tests share: the test signal's shape, a live render that
// matches Apply, and a difference that lets no empty or truncated render pass.
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/audio/render/EffectRenderer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;

namespace {

AudioClip cut(const AudioClip& clip, std::size_t frames, std::size_t channels) {
    std::vector<Samples> out;
    for (std::size_t c = 0; c < channels; ++c)
        out.emplace_back(clip.channels[c]->begin(), clip.channels[c]->begin() + std::ptrdiff_t(frames));
    return AudioClip::fromSamples(std::move(out), clip.rate);
}

TEST(AuditRoutines, SignalStepsThroughItsLevelsWithSpikes) {
    const AudioClip signal = auditSignal(48000, 2.1, 2);
    ASSERT_EQ(signal.channelCount(), 2u);
    ASSERT_EQ(signal.frames(), 100800);
    for (std::size_t frame : {0u, 8160u, 16320u})
        EXPECT_EQ((*signal.channels[0])[frame], 1.4f);
    EXPECT_NE((*signal.channels[1])[8160], 1.4f); // spikes on the first channel only
    float quiet = 0;
    for (std::size_t i = 4320; i < 8640; ++i)
        if (i != 8160) quiet = std::max(quiet, std::abs((*signal.channels[0])[i]));
    EXPECT_LT(quiet, 1.1e-5f); // at most 1.1 × the 1e-5 level
    EXPECT_EQ(auditSignal(48000, 0, 2).frames(), 0);
}

TEST(AuditRoutines, DifferenceRefusesEmptyAndTruncatedRenders) {
    const AudioClip signal = auditSignal(48000, 0.1, 2);
    const auto infinity = std::numeric_limits<double>::infinity();
    EXPECT_EQ(auditDifference(signal, signal), 0);
    EXPECT_EQ(auditDifference(signal, cut(signal, std::size_t(signal.frames() - 1), 2)), infinity);
    EXPECT_EQ(auditDifference(signal, cut(signal, std::size_t(signal.frames()), 1)), infinity);
    EXPECT_EQ(auditDifference(signal, AudioClip()), infinity);
    EXPECT_EQ(auditDifference(AudioClip(), AudioClip()), 0);
    EXPECT_NEAR(auditDifference(signal, cut(auditSignal(48000, 0.1, 3), std::size_t(signal.frames()), 2)), 0,
                0);
}

TEST(AuditRoutines, LiveRenderMatchesApplyIncludingTheLimitersLookahead) {
    const AudioClip signal = auditSignal(48000, 0.5, 2);
    for (EffectKind kind : {EffectKind::limiter, EffectKind::compressor, EffectKind::delay}) {
        SCOPED_TRACE(std::string(effectCaseName(kind)));
        const RackEffect effect(kind);
        const AudioClip live = auditLive(signal, effect, 317);
        ASSERT_EQ(live.frames(), signal.frames());
        EXPECT_LT(auditDifference(effectProcessed(signal, effect), live), 2e-4);
    }
}

} // namespace
