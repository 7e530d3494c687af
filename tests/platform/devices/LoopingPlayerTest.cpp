// The looping player with its render callback pulled directly: wrapping and once-only voices,
// linear gain ramps, a crossfade that starts on both voices at one frame, positions, and voice
// lists swapped while another thread renders.
#include "platform/devices/LoopingPlayer.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace tq {
namespace {

VoiceChannel ramp(std::size_t frames, float scale = 1) {
    auto samples = std::make_shared<std::vector<float>>(frames);
    for (std::size_t i = 0; i < frames; ++i)
        (*samples)[i] = float(i) * scale;
    return samples;
}

VoiceChannel constant(std::size_t frames, float value) {
    return std::make_shared<const std::vector<float>>(frames, value);
}

// `frames` frames of the mix, channel by channel.
std::vector<std::vector<float>> pull(LoopingPlayer& player, std::uint32_t frames) {
    std::vector<std::vector<float>> out(player.channels(), std::vector<float>(frames, -99.0f));
    std::vector<float*> pointers;
    for (auto& channel : out)
        pointers.push_back(channel.data());
    player.renderMix(pointers.data(), frames);
    return out;
}

TEST(LoopingPlayer, LoopingAndOnceOnlyVoices) {
    LoopingPlayer player(1000, 2);
    const VoiceChannel left = ramp(100), right = ramp(100, -1);
    const VoiceHandle looping = player.addVoice({left, right}, true, 90, 1);
    EXPECT_EQ(looping->position(), 90);
    const auto out = pull(player, 30);
    for (std::uint32_t i = 0; i < 30; ++i) {
        const float expected = float((90 + i) % 100);
        ASSERT_EQ(out[0][i], expected) << i;
        ASSERT_EQ(out[1][i], -expected) << i;
    }
    EXPECT_EQ(looping->position(), 20);
    EXPECT_FALSE(looping->finished());
    // The voice plays the shared buffers themselves.
    EXPECT_EQ(looping->channels()[0], left);

    // A start beyond the end is held at the last frame; a once-only voice ends in silence.
    player.removeVoice(looping);
    const VoiceHandle once = player.addVoice({constant(50, 0.5f)}, false, 1000, 1);
    EXPECT_EQ(once->position(), 49);
    once->setPosition(40);
    const auto tail = pull(player, 20);
    for (std::uint32_t i = 0; i < 20; ++i)
        ASSERT_EQ(tail[1][i], i < 10 ? 0.5f : 0.0f) << i; // one channel feeds both
    EXPECT_TRUE(once->finished());
    EXPECT_TRUE(player.allFinished());
    once->setPosition(0);
    EXPECT_FALSE(player.allFinished());
    EXPECT_EQ(pull(player, 1)[0][0], 0.5f);
    // Every list older than the one just rendered is gone after a collect.
    player.collect();
    EXPECT_EQ(player.retainedLists(), 0u);
}

TEST(LoopingPlayer, LinearRampsAndCrossfade) {
    const double rate = 48000;
    const std::uint32_t fade = 1200; // 25 ms
    LoopingPlayer player(rate, 1);
    const VoiceHandle level = player.addVoice({constant(4800, 1)}, true, 0, 1);
    pull(player, 64);
    level->rampGain(0.5f, 0.025);
    const auto down = pull(player, 1500);
    for (std::uint32_t i = 0; i < 1500; ++i)
        ASSERT_NEAR(down[0][i], i < fade ? 1 - 0.5 * double(i + 1) / fade : 0.5, 1e-6) << i;
    EXPECT_EQ(level->gain(), 0.5f);
    // A new ramp takes over from where the gain stands; 0 s sets it at once.
    level->rampGain(1, 0.025);
    pull(player, 600);
    level->rampGain(0.25f, 0);
    EXPECT_EQ(pull(player, 1)[0][0], 0.25f);

    // The swap: the old voice fades out while the new one rises, both from the same frame, so
    // the output is old × (1 − g) + new × g with g climbing linearly over the fade.
    player.removeAll();
    const VoiceHandle old = player.addVoice({ramp(4800, 1e-4f)}, true, 0, 1);
    pull(player, 100);
    const VoiceHandle incoming = player.makeVoice({constant(4800, -0.3f)}, true, 0, 0);
    player.play(incoming, {{old, 0, 0.025}, {incoming, 1, 0.025}});
    const auto mixed = pull(player, 1300);
    for (std::uint32_t i = 0; i < 1300; ++i) {
        const double g = std::min(1.0, double(i + 1) / fade);
        ASSERT_NEAR(mixed[0][i], double(100 + i) * 1e-4 * (1 - g) + -0.3 * g, 2e-6) << i;
    }
}

// One thread renders as a device would while the main thread swaps voices in and out; the lists
// the renderer let go of are freed, and no voice is freed while it may still be read.
TEST(LoopingPlayer, VoiceListsSwappedWhileRendering) {
    LoopingPlayer player(48000, 2);
    std::atomic<bool> running{true};
    std::atomic<long> periods{0};
    std::thread renderer([&] {
        std::vector<float> left(256), right(256);
        float* out[] = {left.data(), right.data()};
        while (running.load()) {
            player.renderMix(out, 256);
            ++periods;
        }
    });
    VoiceHandle current;
    for (int i = 0; i < 2000; ++i) {
        const VoiceHandle next = player.makeVoice({constant(512 + std::size_t(i % 7), 0.1f)}, true, 0, 0);
        std::vector<LoopingPlayer::Ramp> ramps{{next, 1, 0.001}};
        if (current) ramps.push_back({current, 0, 0.001});
        player.play(next, ramps);
        if (current) player.removeVoice(current);
        current = next;
        if (i % 50 == 0) std::this_thread::yield();
    }
    const long before = periods.load();
    while (periods.load() < before + 3)
        std::this_thread::yield();
    player.collect();
    running = false;
    renderer.join();
    EXPECT_LE(player.retainedLists(), 1u);
    EXPECT_EQ(player.voiceCount(), 1u);
}

} // namespace
} // namespace tq
