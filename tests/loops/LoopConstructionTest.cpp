// The seam search, the boundary step and the loop build on generated audio.
#include "main/loops/LoopConstruction.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/musical/PitchDetection.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <random>

namespace tq {
namespace {

using test::clipOf;
using test::sine;

const std::string kShort = "Select a longer region to match its loop seam.";
const std::string kNoCandidate = "Increase the search range or use a longer selection.";
const std::string kInvalid = "Enter valid loop boundaries, crossfade, tempo and beat count.";
const std::string kTooShort = "A loop needs at least 32 samples.";

AudioClip noise(double rate, int64_t frames, int channels, unsigned seed = 3) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<Samples> samples(size_t(channels), Samples(size_t(frames), 0.0f));
    for (Samples& channel : samples)
        for (float& sample : channel)
            sample = value(random);
    return clipOf(std::move(samples), rate);
}

// The message of what `body` throws, or "" when it returns.
template <class Body> std::string thrown(Body body) {
    try {
        body();
    } catch (const PluginError& error) {
        return error.what();
    }
    return "";
}

TEST(SeamSearch, PreconditionsAndWindows) {
    const AudioClip clip = noise(48000, 48000 * 3, 2);
    struct Case {
        const char* name;
        int64_t start, end;
        double search;
        std::string error;
    } cases[] = {
        {"64 samples", 1000, 1064, 0.1, ""},
        {"63 samples", 1000, 1063, 0.1, kShort},
        {"negative start", -1, 4000, 0.1, kShort},
        {"end beyond the clip", 0, 48000 * 3 + 1, 0.1, kShort},
        {"zero search", 0, 48000, 0, kShort},
        {"negative search", 0, 48000, -1, kShort},
        {"infinite search", 0, 48000, std::numeric_limits<double>::infinity(), kShort},
        {"NaN search", 0, 48000, std::nan(""), kShort},
        {"no room", 10000, 14800, 0.002, kNoCandidate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int64_t result = -1;
        EXPECT_EQ(thrown([&] { result = matchedLoopEnd(clip, c.start, c.end, c.search); }), c.error);
        if (!c.error.empty()) continue;
        const SeamSearchPlan plan = seamSearchPlan(clip, c.start, c.end, c.search);
        EXPECT_EQ(plan.window, 8);
        EXPECT_EQ(plan.lo, c.start + 32);
        EXPECT_EQ(plan.hi, c.end - 8);
        EXPECT_GE(result, plan.lo);
        EXPECT_LE(result, plan.hi);
    }
    // The 4800-sample refusal: the first candidate is end − 96, which is H.
    const SeamSearchPlan justFits = seamSearchPlan(clip, 10000, 14800, 0.003);
    EXPECT_EQ(justFits.hi, 14800 - 96);

    struct Window {
        double rate;
        int64_t region;
        int64_t window, step;
    } windows[] = {{44100, 44100, 88, 7},     {48000, 48000, 96, 8}, {96000, 96000, 192, 16},
                   {192000, 192000, 256, 32}, {48000, 100, 12, 8},   {8000, 8000, 16, 1}};
    for (const Window& w : windows) {
        const AudioClip c = noise(w.rate, w.region, 1);
        const SeamSearchPlan plan = seamSearchPlan(c, 0, w.region, 1);
        EXPECT_EQ(plan.window, w.window) << w.rate << " Hz, " << w.region;
        EXPECT_EQ(plan.step, w.step) << w.rate << " Hz";
    }
}

TEST(SeamSearch, SearchSpanAndDecidingCases) {
    const AudioClip clip = noise(48000, 48000 * 4, 2);
    EXPECT_EQ(matchedLoopEnd(clip, 0, 48000 * 4, 2.5), matchedLoopEnd(clip, 0, 48000 * 4, 1.0));

    // Silence: only the distance term decides, so the result is end − W.
    const AudioClip silence = clipOf({Samples(48000, 0.0f), Samples(48000, 0.0f)}, 48000);
    EXPECT_EQ(matchedLoopEnd(silence, 0, 48000, 0.5), 48000 - 96);

    // A period of a whole number of samples, longer than 4S: a whole number of periods after start.
    const int64_t period = 120;
    const AudioClip tone = clipOf({sine(48000.0 / double(period), 48000, 48000, 0.7)}, 48000);
    const int64_t start = 37;
    const int64_t end = 47000;
    const int64_t matched = matchedLoopEnd(tone, start, end, 0.05);
    EXPECT_EQ((matched - start) % period, 0) << matched;
    EXPECT_LT(matched, end);
}

// The same search written independently (numpy, one candidate at a time) picks the same end.
TEST(SeamSearch, AgreesWithNumpyTranscription) {
    testsupport::ScratchFolder folder;
    struct Case {
        const char* name;
        AudioClip clip;
        int64_t start, end;
        double search;
    } cases[] = {
        {"noise", noise(44100, 44100, 2, 11), 500, 44000, 0.1},
        {"music", test::musicLike(48000, 1.5, 0.01f), 1200, 70000, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = folder.file(std::string(c.name) + ".f32");
        std::ofstream out(raw, std::ios::binary);
        for (const Channel& channel : c.clip.channels)
            out.write(reinterpret_cast<const char*>(channel->data()), std::streamsize(channel->size() * 4));
        out.close();
        const auto result = testsupport::runProcess(
            {"/usr/bin/python3", testsupport::sourceDir() + "/tests/loops/seam_search.py", raw,
             std::to_string(c.clip.channelCount()), std::to_string(int(c.clip.rate)), std::to_string(c.start),
             std::to_string(c.end), std::to_string(c.search)});
        ASSERT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(std::stoll(result.output), matchedLoopEnd(c.clip, c.start, c.end, c.search));
    }
}

TEST(LoopBoundaryStep, LargestJumpOverChannels) {
    EXPECT_EQ(loopBoundaryStep(AudioClip({}, 48000)), 0);
    EXPECT_EQ(loopBoundaryStep(clipOf({{0.3f, 0.9f, 0.3f}, {-0.1f, 0.5f, -0.1f}}, 48000)), 0);
    EXPECT_EQ(loopBoundaryStep(clipOf({{0.0f, 0.1f, 0.25f}, {0.5f, 0.2f, 0.0f}}, 48000)), 0.5);
    EXPECT_EQ(loopBoundaryStep(clipOf({{}, {}}, 48000)), 0);
}

LoopRecipe recipe(double start, double end, double crossfadeMS) {
    LoopRecipe r;
    r.start = start;
    r.end = end;
    r.crossfadeMS = crossfadeMS;
    r.removeDC = false;
    return r;
}

TEST(BuiltLoop, RefusalsAndLengths) {
    const AudioClip clip = noise(48000, 48000, 2); // 1 s
    const double d = 1.0;
    const auto with = [](LoopRecipe r, auto change) {
        change(r);
        return r;
    };
    struct Case {
        const char* name;
        LoopRecipe recipe;
        std::string error;
        int64_t frames;
    } cases[] = {
        {"0.02 ms is one sample: no crossfade", recipe(0, 0.1, 0.02), "", 4800},
        {"20 ms is 960 samples", recipe(0, 0.5, 20), "", 24000 - 960},
        {"a quarter of 4800 at most", recipe(0, 0.1, 500), "", 3600},
        {"32 samples, overlap 8", recipe(0, 32 / 48000.0, 20), "", 24},
        {"31 samples", recipe(0, 31 / 48000.0, 20), kTooShort, 0},
        {"half a sample beyond the end", recipe(0.5, d + 0.5 / 48000, 0), "", 24000},
        {"two samples beyond the end", recipe(0.5, d + 2 / 48000.0, 0), kInvalid, 0},
        {"start at the end", recipe(d, d + 0.5 / 48000, 0), kTooShort, 0},
        {"negative start", recipe(-0.1, 0.5, 0), kInvalid, 0},
        {"end before start", recipe(0.5, 0.4, 0), kInvalid, 0},
        {"crossfade above 500", recipe(0, 0.5, 500.1), kInvalid, 0},
        {"NaN crossfade", recipe(0, 0.5, std::nan("")), kInvalid, 0},
        {"bpm 19.9 without fitting", with(recipe(0, 0.5, 0), [](LoopRecipe& r) { r.bpm = 19.9; }), kInvalid,
         0},
        {"0.5 beats without fitting", with(recipe(0, 0.5, 0), [](LoopRecipe& r) { r.beats = 0.5; }), kInvalid,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioClip loop;
        EXPECT_EQ(thrown([&] { loop = builtLoop(clip, c.recipe); }), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(loop.frames(), c.frames);
        }
    }
    // Beat fitting: a beat shorter than 32 samples, and the transform's own refusal passed on.
    LoopRecipe fit = recipe(0, 0.5, 20);
    fit.fitBeats = true;
    fit.bpm = 400;
    fit.beats = 1;
    EXPECT_EQ(thrown([&] { builtLoop(AudioClip::fromSamples({Samples(100, 0.1f)}, 200), fit); }),
              "Requested beat length is outside the supported duration.");
    fit.bpm = 120;
    EXPECT_EQ(thrown([&] { builtLoop(noise(48000, 48000, 3), fit); }),
              "Use mono/stereo audio, a speed from 25% to 400%, and pitch within \u00B124 semitones.");
}

TEST(BuiltLoop, EqualGainCrossfadePositions) {
    const AudioClip clip = noise(48000, 48000, 2);
    const AudioClip before = clip;
    const AudioClip loop = builtLoop(clip, recipe(0, 1, 20));
    const Samples& x = clip.channel(0);
    const Samples& y = loop.channel(0);
    const size_t n = 48000;
    ASSERT_EQ(y.size(), n - 960);
    EXPECT_EQ(y[0], x[n - 960]);
    EXPECT_EQ(y[959], x[959]);
    EXPECT_EQ(y.back(), x[n - 961]);
    for (size_t i = 960; i < y.size(); ++i)
        ASSERT_EQ(y[i], x[i]) << i;
    for (size_t i = 1; i < 959; ++i) {
        const double t = double(i) / 959;
        ASSERT_EQ(y[i], float(t * double(x[i]) + (1 - t) * double(x[n - 960 + i]))) << i;
    }
    EXPECT_TRUE(test::sameBuffers(clip, before));
    EXPECT_EQ(clip.channel(1), before.channel(1));
}

TEST(BuiltLoop, LevelsDCAndClipping) {
    // A zero crossfade keeps the region even above full scale with clip prevention on.
    const AudioClip loud = clipOf({Samples(4800, 1.5f), Samples(4800, -1.2f)}, 48000);
    const AudioClip kept = builtLoop(loud, recipe(0, 0.1, 0));
    EXPECT_EQ(kept.channel(0), loud.channel(0));
    EXPECT_EQ(kept.channel(1), loud.channel(1));

    // Equal power at t = 0.5 (L = 961, index 480) sums two full-scale halves to about 1.414.
    const AudioClip full = clipOf({Samples(48000, 1.0f), Samples(48000, 0.5f)}, 48000);
    LoopRecipe power = recipe(0, 1, 961 / 48.0);
    power.equalPower = true;
    power.preventClipping = false;
    const AudioClip raw = builtLoop(full, power);
    EXPECT_NEAR(raw.channel(0)[480], 1.41421, 1e-4);
    power.preventClipping = true;
    const AudioClip scaled = builtLoop(full, power);
    float peak = 0;
    for (const Channel& channel : scaled.channels)
        for (const float v : *channel)
            peak = std::max(peak, std::fabs(v));
    EXPECT_EQ(peak, 0.999f);
    // One common gain: the half-level channel stays half of the other.
    for (size_t i = 0; i < scaled.channel(0).size(); i += 97)
        ASSERT_NEAR(scaled.channel(1)[i], scaled.channel(0)[i] * 0.5f, 1e-7);

    LoopRecipe dc = recipe(0, 1, 20);
    dc.removeDC = true;
    const AudioClip level = clipOf({Samples(48000, 0.5f)}, 48000);
    const AudioClip silent = builtLoop(level, dc);
    for (const float v : silent.channel(0))
        ASSERT_EQ(v, 0.0f);

    // Six identical channels stay identical.
    const Samples tone = sine(223, 48000, 48000, 0.4);
    const AudioClip six = clipOf({tone, tone, tone, tone, tone, tone}, 48000);
    const AudioClip aligned = builtLoop(six, dc);
    for (size_t c = 1; c < 6; ++c)
        EXPECT_EQ(aligned.channel(c), aligned.channel(0));
}

TEST(BuiltLoop, BeatFittingKeepsLengthAndPitch) {
    const AudioClip tone =
        clipOf({sine(440, 48000, 48000 * 3, 0.5), sine(440, 48000, 48000 * 3, 0.5)}, 48000);
    LoopRecipe fit = recipe(0, 3, 20);
    fit.fitBeats = true;
    fit.bpm = 120;
    fit.beats = 4;
    // Three seconds play at 144,000 / 96,960 and lose the overlap again: exactly 4 beats.
    EXPECT_EQ(builtLoop(tone, fit).frames(), 96000);
    fit.end = 2.2;
    const AudioClip loop = builtLoop(tone, fit);
    ASSERT_EQ(loop.frames(), 96000);
    ASSERT_EQ(loop.channelCount(), 2u);
    const std::optional<double> pitch = detectedPitch(loop.trim({0.5, 1.5}));
    ASSERT_TRUE(pitch.has_value());
    EXPECT_LT(std::fabs(1200 * std::log2(*pitch / 440)), 10) << *pitch;
}

} // namespace
} // namespace tq
