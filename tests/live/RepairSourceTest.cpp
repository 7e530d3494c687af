#include "LiveSignals.hpp"
#include "live/TonquillLive.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace tq::live::test;
using Words = std::array<double, 12>;

constexpr double repairRate = 48000;
const double identityFilters[10] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0};

// Cookbook low-pass sections near 200 Hz and 4 kHz, as the application splits its bands.
std::array<double, 10> bandFilters() {
    std::array<double, 10> f{};
    const double corners[2] = {200, 4000};
    for (int k = 0; k < 2; ++k) {
        const double w = 2 * 3.141592653589793 * corners[k] / repairRate, c = std::cos(w);
        const double alpha = std::sin(w) / (2 * 0.7071067811865476), a0 = 1 + alpha;
        f[5 * k + 0] = (1 - c) / 2 / a0, f[5 * k + 1] = (1 - c) / a0, f[5 * k + 2] = (1 - c) / 2 / a0;
        f[5 * k + 3] = -2 * c / a0, f[5 * k + 4] = (1 - alpha) / a0;
    }
    return f;
}

Words words(double mode, double start, double end, bool enabled = true) {
    Words w{};
    w[0] = mode, w[2] = w[3] = w[4] = 100, w[8] = 100, w[9] = start, w[10] = end, w[11] = enabled ? 1 : 0;
    return w;
}

struct SourceDeleter {
    void operator()(TqRepairSource* s) const { tq_repair_free(s); }
};
using Source = std::unique_ptr<TqRepairSource, SourceDeleter>;

Source load(const std::vector<std::vector<float>>& channels, const double* filters = identityFilters) {
    const int frames = channels.empty() ? 0 : int(channels[0].size());
    Source src(tq_repair_create(frames, int(channels.size()), repairRate));
    for (size_t c = 0; c < channels.size(); ++c)
        tq_repair_channel(src.get(), int(c), channels[c].data(), filters);
    return src;
}

std::vector<float> ramp(int frames) {
    std::vector<float> v(frames);
    for (int i = 0; i < frames; ++i)
        v[i] = float(i);
    return v;
}

std::vector<float> renderMono(TqRepairSource* src, int position, int frames, int offset, int length,
                              bool looping) {
    std::vector<float> out(frames, -99.0f);
    const double matrix[1] = {1.0};
    tq_repair_block(src, out.data(), nullptr, position, frames, offset, length, looping, matrix, 1);
    return out;
}

TEST(LiveRepairSource, CreationRefusesSizesThatCannotBeRepresented) {
    struct Case {
        int frames, channels;
        double sampleRate;
        bool created;
    };
    const Case cases[] = {{0, 0, repairRate, true},
                          {0, 2, repairRate, true},
                          {100, 2, repairRate, true},
                          {-1, 2, repairRate, false},
                          {100, -1, repairRate, false},
                          {100, 2, 0, false},
                          {100, 2, std::nan(""), false},
                          {INT_MAX, INT_MAX, repairRate, false}};
    for (const Case& c : cases) {
        TqRepairSource* src = tq_repair_create(c.frames, c.channels, c.sampleRate);
        EXPECT_EQ(src != nullptr, c.created) << c.frames << " x " << c.channels << " at " << c.sampleRate;
        tq_repair_free(src);
    }
    tq_repair_free(nullptr);
}

// 2^28 stereo frames (93 minutes at 48 kHz) need 2^31 bytes per plane: every size and index must
// be 64-bit. The planes are zero pages until loaded, so reading the far end costs no memory.
TEST(LiveRepairSource, LongStereoSourceIsAddressedToItsLastSample) {
    const int frames = 1 << 28;
    Source src(tq_repair_create(frames, 2, repairRate));
    ASSERT_TRUE(src);
    Words colour = words(3, 0, frames);
    colour[5] = colour[6] = colour[7] = 12;
    EXPECT_EQ(tq_repair_sample(src.get(), 1, frames - 1, colour.data()), 0.0f);
    tq_repair_set(src.get(), colour.data());
    std::vector<float> left(64, -1.0f), right(64, -1.0f);
    const double matrix[4] = {0, 1, 1, 0};
    tq_repair_block(src.get(), left.data(), right.data(), frames - 64, 64, 0, frames, false, matrix, 2);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f) << i;
}

TEST(LiveRepairSource, FirstBlockPlaysWithoutFadeAndChangesCrossfadeOver240Frames) {
    Source src = load({std::vector<float>(4000, 0.5f)});
    Words a = words(3, 0, 4000);
    a[5] = 20; // low band (the whole signal with identity filters) driven by 20 dB
    Words b = a;
    b[8] = 50;
    const float va = tq_repair_sample(src.get(), 0, 10, a.data());
    const float vb = tq_repair_sample(src.get(), 0, 10, b.data());
    EXPECT_NEAR(va, std::tanh(5.0) / 10, 1e-7);

    tq_repair_set(src.get(), a.data());
    for (float v : renderMono(src.get(), 0, 300, 0, 4000, false))
        ASSERT_EQ(v, va);
    tq_repair_set(src.get(), a.data()); // the same words again: no new fade
    for (float v : renderMono(src.get(), 300, 300, 0, 4000, false))
        ASSERT_EQ(v, va);
    tq_repair_set(src.get(), b.data());
    const std::vector<float> faded = renderMono(src.get(), 600, 300, 0, 4000, false);
    for (int j = 0; j < 300; ++j) {
        const double f = std::min(j, 240) / 240.0;
        ASSERT_NEAR(faded[j], f * vb + (1 - f) * va, 1e-6) << j;
    }
}

TEST(LiveRepairSource, NonFiniteWordsCountAsZeroAndFadeOnlyOnce) {
    Source src = load({sine(300, repairRate, 4000)});
    Words w = words(3, 0, 4000);
    w[5] = 12;
    tq_repair_set(src.get(), w.data());
    renderMono(src.get(), 0, 10, 0, 4000, false);
    w[8] = std::nan(""); // colour amount: counts as 0, so the source plays unchanged
    tq_repair_set(src.get(), w.data());
    renderMono(src.get(), 0, 240, 0, 4000, false);
    tq_repair_set(src.get(), w.data());
    const std::vector<float> out = renderMono(src.get(), 1000, 100, 0, 4000, false);
    const std::vector<float> source = sine(300, repairRate, 4000);
    for (int j = 0; j < 100; ++j)
        ASSERT_EQ(out[j], source[1000 + j]) << j;
}

TEST(LiveRepairSource, ImpulseCleaningReplacesOnlyIsolatedSpikesInsideALongEnoughRange) {
    std::vector<float> audio = sine(200, repairRate, 1000, 0.1);
    audio[500] = 0.9f;
    audio[2] = 0.9f;
    Source src = load({audio});
    const auto at = [&](int frame, Words w) { return tq_repair_sample(src.get(), 0, frame, w.data()); };
    Words w = words(0, 400, 600);
    w[1] = 50;
    EXPECT_FLOAT_EQ(at(500, w), float((double(audio[499]) + audio[501]) / 2));
    EXPECT_EQ(at(499, w), audio[499]);
    EXPECT_EQ(at(500, words(0, 497, 503)), audio[500]); // six frames: too short
    EXPECT_EQ(at(2, words(0, 0, 100)), audio[2]);       // within three frames of the start
    EXPECT_EQ(at(500, words(0, 400, 600, false)), audio[500]);
}

TEST(LiveRepairSource, InterpolationDrawsAStraightLineAcrossShortInnerGaps) {
    const std::vector<float> audio = sine(150, repairRate, 2000);
    Source src = load({audio});
    const Words gap = words(1, 100, 120);
    for (int i = 100; i < 120; ++i) {
        const double t = (i - 100 + 1) / 21.0;
        EXPECT_FLOAT_EQ(tq_repair_sample(src.get(), 0, i, gap.data()),
                        float((1 - t) * audio[99] + t * audio[120]));
    }
    struct Case {
        Words words;
        int frame;
    };
    // Starting at frame 0, ending at the last frame, or longer than 10 ms: left as it is.
    for (const Case& c :
         {Case{words(1, 0, 20), 10}, Case{words(1, 1990, 2000), 1995}, Case{words(1, 100, 581), 110}}) {
        EXPECT_EQ(tq_repair_sample(src.get(), 0, c.frame, c.words.data()), audio[c.frame]) << c.frame;
    }
}

TEST(LiveRepairSource, NeutralWidthAndColourReproduceTheSourceAndEdgesFadeOver128Frames) {
    const std::array<double, 10> filters = bandFilters();
    const std::vector<float> l = sine(90, repairRate, 3000), r = sine(5000, repairRate, 3000, 0.3);
    Source src = load({l, r}, filters.data());
    Words width = words(2, 0, 3000), colour = words(3, 0, 3000);
    colour[5] = colour[6] = colour[7] = 0;
    for (int i = 0; i < 3000; i += 7) {
        EXPECT_NEAR(tq_repair_sample(src.get(), 0, i, width.data()), l[i], 1e-6);
        EXPECT_NEAR(tq_repair_sample(src.get(), 1, i, width.data()), r[i], 1e-6);
        EXPECT_EQ(tq_repair_sample(src.get(), 1, i, colour.data()), r[i]);
    }
    // Width 0 makes both channels the mid signal, faded in over the range's first 128 frames.
    Words narrow = words(2, 1000, 2000);
    narrow[2] = narrow[3] = narrow[4] = 0;
    const double mid = (double(l[1200]) + r[1200]) / 2;
    EXPECT_NEAR(tq_repair_sample(src.get(), 0, 1200, narrow.data()), mid, 1e-6);
    EXPECT_NEAR(tq_repair_sample(src.get(), 1, 1200, narrow.data()), mid, 1e-6);
    const double halfway = (double(l[1064]) + r[1064]) / 2;
    EXPECT_NEAR(tq_repair_sample(src.get(), 0, 1064, narrow.data()), 0.5 * halfway + 0.5 * l[1064], 1e-6);
    EXPECT_EQ(tq_repair_sample(src.get(), 0, 1000, narrow.data()), l[1000]);
    // On a mono source width does nothing.
    Source mono = load({l}, filters.data());
    EXPECT_EQ(tq_repair_sample(mono.get(), 0, 1200, narrow.data()), l[1200]);
}

TEST(LiveRepairSource, PlaybackWrapsWhenLoopingAndFallsSilentPastTheRangeOtherwise) {
    Source src = load({ramp(1000)});
    tq_repair_set(src.get(), words(0, 0, 0, false).data());
    const std::vector<float> looped = renderMono(src.get(), 500, 100, 200, 550, true);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(looped[i], float(700 + i)) << i;
    for (int i = 50; i < 100; ++i)
        ASSERT_EQ(looped[i], float(200 + i - 50)) << i;
    const std::vector<float> straight = renderMono(src.get(), 500, 100, 200, 550, false);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(straight[i], float(700 + i)) << i;
    for (int i = 50; i < 100; ++i)
        ASSERT_EQ(straight[i], 0.0f) << i;
}

TEST(LiveRepairSource, DisabledWordsPlayTheSourceThroughTheMatrix) {
    Source src = load({ramp(100), std::vector<float>(100, -1.0f)});
    tq_repair_set(src.get(), words(2, 0, 100, false).data());
    std::vector<float> left(100), right(100);
    const double swapAndMix[4] = {0, 1, 0.5, 0.5};
    tq_repair_block(src.get(), left.data(), right.data(), 0, 100, 0, 100, false, swapAndMix, 2);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(left[i], -1.0f);
        ASSERT_EQ(right[i], float(0.5 * i - 0.5));
    }
    // Only mono and stereo outputs are rendered; others play silence.
    tq_repair_block(src.get(), left.data(), right.data(), 0, 100, 0, 100, false, swapAndMix, 3);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(left[i] == 0.0f && right[i] == 0.0f);
}

TEST(LiveRepairSource, NonFiniteSourceSamplesDoNotPoisonTheBandPlanes) {
    const std::array<double, 10> filters = bandFilters();
    std::vector<float> clean = sine(100, repairRate, 2000), dirty = clean;
    clean[10] = 0.0f;
    dirty[10] = std::numeric_limits<float>::quiet_NaN();
    Source a = load({clean}, filters.data()), b = load({dirty}, filters.data());
    Words colour = words(3, 0, 2000);
    colour[5] = 18;
    for (int i : {10, 11, 500, 1999}) {
        const float v = tq_repair_sample(b.get(), 0, i, colour.data());
        EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(v, tq_repair_sample(a.get(), 0, i, colour.data())) << i;
    }
    EXPECT_EQ(tq_repair_sample(a.get(), 1, 5, colour.data()), 0.0f); // outside the source
    EXPECT_EQ(tq_repair_sample(a.get(), 0, 2000, colour.data()), 0.0f);
}

} // namespace
