#include "LiveSignals.hpp"
#include "live/TonquillLive.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace tq::live::test;

constexpr double rate = 48000;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The parameter words of each type at the kinds' defaults (type 0: 80 identity sections).
std::vector<double> defaultWords(int type) {
    switch (type) {
    case 0: {
        std::vector<double> w(400, 0.0);
        for (int k = 0; k < 80; ++k)
            w[5 * k] = 1;
        return w;
    }
    case 1:
        return {0, 0, 0};
    case 2:
        return {80, 0};
    case 3:
        return {10000, 0.707, 0};
    case 4:
        return {1000, 10};
    case 5:
        return {50, 6, 35};
    case 6:
        return {-18, 3, 10, 150, 0, 0, 100, 60, 0};
    case 7:
        return {-48, 24, 2, 180};
    case 8:
        return {6, 30};
    case 9:
        return {100};
    case 10:
        return {280, 30, 22};
    case 11:
        return {1.2, 45, 18};
    case 12:
        return {4, 50};
    case 13:
        return {0.8, 18, 3, 30};
    case 14:
        return {0.3, 4, 2, 35, 40};
    case 15:
        return {-1, 80, 0};
    case 16:
        return {5500, -24, 6};
    case 17: {
        std::vector<double> w = {120, 2000, 8000, 100, 0, 1};
        for (int b = 0; b < 4; ++b)
            w.insert(w.end(), {-18, 2, 25, 180, 6, 0, 12, 0, 0});
        return w;
    }
    default:
        return {};
    }
}

// One built-in effect with stereo (or mono) buffers processed in blocks of 1024 frames.
class Fx {
  public:
    Fx(int type, int channels = 2, double sampleRate = rate) : fx_(tq_builtin(type, channels, sampleRate)) {}
    bool valid() const { return fx_ != nullptr; }
    TqBuiltin* get() const { return fx_.get(); }
    void set(const std::vector<double>& words) { tq_builtin_set(fx_.get(), words.data(), int(words.size())); }

    void run(std::vector<float>& left, std::vector<float>& right, size_t block = 1024) {
        for (size_t at = 0; at < left.size(); at += block) {
            const int n = int(std::min(block, left.size() - at));
            tq_builtin_process(fx_.get(), left.data() + at, right.empty() ? nullptr : right.data() + at, n);
        }
    }
    // Processes a copy of `in` on both channels and returns the left output.
    std::vector<float> runCopy(const std::vector<float>& in) {
        std::vector<float> l = in, r = in;
        run(l, r);
        return l;
    }
    double meter(unsigned i) const { return tq_builtin_dynamics_meter(fx_.get(), i); }
    double reduction(unsigned band) const { return tq_builtin_reduction(fx_.get(), band); }

  private:
    struct Deleter {
        void operator()(TqBuiltin* fx) const { tq_builtin_free(fx); }
    };
    std::unique_ptr<TqBuiltin, Deleter> fx_;
};

// Steady-state gain in dB of a one-second tone through the effect.
double toneGain(int type, const std::vector<double>& words, double frequency) {
    Fx fx(type);
    fx.set(words);
    const std::vector<float> in = sine(frequency, rate, 48000);
    const std::vector<float> out = fx.runCopy(in);
    return dBRatio(rms(out, 24000, 48000), rms(in, 24000, 48000));
}

std::vector<float> impulse(size_t frames, size_t at = 0, float value = 1.0f) {
    std::vector<float> v(frames, 0.0f);
    v[at] = value;
    return v;
}

TEST(LiveBuiltin, CreationRefusesWhatCannotBeBuiltOrSized) {
    struct Case {
        int type, channels;
        double sampleRate;
        bool created;
    };
    const Case cases[] = {{6, 1, rate, true},  {17, 2, 44100, true},        {99, 2, rate, true},
                          {6, 0, rate, false}, {6, 3, rate, false},         {6, 2, 0, false},
                          {6, 2, -1, false},   {6, 2, std::nan(""), false}, {6, 2, INFINITY, false},
                          {6, 2, 2e9, false}};
    for (const Case& c : cases) {
        TqBuiltin* fx = tq_builtin(c.type, c.channels, c.sampleRate);
        EXPECT_EQ(fx != nullptr, c.created) << c.type << " " << c.channels << " " << c.sampleRate;
        tq_builtin_free(fx);
    }
    tq_builtin_free(nullptr);
}

TEST(LiveBuiltin, FilterTypesShapeTonesAsDesigned) {
    struct Case {
        int type;
        std::vector<double> words;
        double frequency, lowestDb, highestDb;
    };
    const Case cases[] = {
        {1, {0, 6, 0}, 1000, 5.7, 6.3},
        {1, {-12, 0, 0}, 120, -12.1, -11.9},
        {2, {80, 0}, 80, -3.06, -2.96},
        {2, {80, 0}, 40, -12.6, -12.0},
        {2, {80, 1.9}, 40, -24.4, -23.8}, // slope word truncated: two sections
        {2, {80, 2}, 40, -48.7, -47.7},
        {2, {80, 5}, 40, -48.7, -47.7},  // clamped to four sections
        {2, {80, -1}, 40, -12.6, -12.0}, // clamped to one
        {3, {1000, 0.7071067811865476, 2}, 1000, -3.06, -2.96},
        {3, {1000, 0.7071067811865476, 2}, 2000, -49.5, -47.5},
        {3, {1000, 2.0, 0}, 1000, 5.9, 6.1}, // one resonant section: the gain is Q at the cutoff
        {4, {1000, 10}, 1000, -400, -60},
        {4, {1000, 10}, 100, -0.05, 0.05},
        {5, {50, 6, 35}, 150, -400, -30},
        {5, {50, 12, 35}, 500, -400, -30}, // twelve harmonics are limited to ten...
        {5, {50, 12, 35}, 575, -0.3, 0.3}, // ...so nothing notches above the tenth
    };
    for (const Case& c : cases) {
        const double gain = toneGain(c.type, c.words, c.frequency);
        EXPECT_TRUE(gain >= c.lowestDb && gain <= c.highestDb)
            << "type " << c.type << " at " << c.frequency << " Hz, word 0 " << c.words[0] << ": " << gain
            << " dB";
    }
}

TEST(LiveBuiltin, DehumWithoutHarmonicsAndIdentityParametricPassSamplesUnchanged) {
    const std::vector<float> in = sine(440, rate, 5000);
    Fx dehum(5);
    dehum.set({50, 0, 35});
    EXPECT_EQ(dehum.runCopy(in), in);
    Fx eq(0);
    eq.set(defaultWords(0));
    EXPECT_EQ(eq.runCopy(in), in);
}

TEST(LiveBuiltin, ParametricRunsTheSentCoefficientsAndIsSilentBeforeAnySettings) {
    const std::vector<float> in = sine(440, rate, 4096);
    Fx eq(0);
    for (float v : eq.runCopy(in))
        ASSERT_EQ(v, 0.0f); // all-zero coefficients until the first set
    std::vector<double> words = defaultWords(0);
    words[5 * 7] = 0.5; // section 7: plain gain of one half
    eq.set(words);
    const std::vector<float> out = eq.runCopy(in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i] * 0.5f) << i;
}

TEST(LiveBuiltin, PartialSetKeepsTheLaterWords) {
    Fx eq(1);
    eq.set({0, 6, 0});
    const double zero = 0;
    tq_builtin_set(eq.get(), &zero, 1);
    tq_builtin_set(eq.get(), nullptr, 0);
    const std::vector<float> in = sine(1000, rate, 48000);
    EXPECT_NEAR(dBRatio(rms(eq.runCopy(in), 24000, 48000), rms(in, 24000, 48000)), 6.0, 0.3);
}

TEST(LiveBuiltin, CompressorSettlesAtTheGainComputersReduction) {
    struct Case {
        double level, knee, detector, range, expectedReduction;
    };
    const Case cases[] = {
        {1.0, 0, 0, 60, 12.0},                       // 18 dB over at 3:1
        {1.0, 0, 1, 60, 12.0},                       // the RMS detector of a constant agrees
        {std::pow(10.0, -18.0 / 20), 6, 0, 60, 0.5}, // middle of a 6 dB knee: 2/3 x 9/12
        {1.0, 0, 0, 6, 6.0},                         // never more than the range
    };
    for (const Case& c : cases) {
        Fx comp(6);
        comp.set({-18, 3, 10, 150, 0, c.knee, 100, c.range, c.detector});
        const std::vector<float> out = comp.runCopy(std::vector<float>(48000, float(c.level)));
        EXPECT_NEAR(comp.meter(2), c.expectedReduction, 1e-3);
        EXPECT_NEAR(dBRatio(out.back(), c.level), -c.expectedReduction, 1e-3);
    }
}

TEST(LiveBuiltin, CompressorWithoutWetMixLeavesTheSignalButMetersTheReduction) {
    Fx comp(6);
    comp.set({-30, 8, 1, 100, 12, 0, 0, 60, 0});
    const std::vector<float> in = sine(200, rate, 9600, 0.9);
    EXPECT_EQ(comp.runCopy(in), in);
    EXPECT_GT(comp.meter(2), 10.0);
    EXPECT_NEAR(comp.meter(0), dBRatio(peak(in, 9216, 9600), 1.0), 1e-6);
}

TEST(LiveBuiltin, GateSettlesAtTheAttenuationAndOpensOnALoudFrame) {
    Fx gate(7);
    gate.set({-48, 24, 2, 20});
    std::vector<float> quiet(48000, 0.001f); // -60 dB, under the threshold
    const std::vector<float> out = gate.runCopy(quiet);
    EXPECT_NEAR(out.back() / double(0.001f), std::pow(10.0, -24.0 / 20), 1e-6);
    EXPECT_NEAR(gate.meter(2), 24.0, 1e-3);
    const double settled = out.back() / double(0.001f);
    // One loud frame opens the gate with the 2 ms attack: about 1 - 1/e of the way per 96 frames.
    std::vector<float> loud(96, 0.001f);
    loud[0] = 0.5f;
    const std::vector<float> opened = gate.runCopy(loud);
    const double expected = 1 - (1 - settled) * std::exp(-1.0); // 96 attack steps of 2 ms at 48 kHz
    EXPECT_NEAR(opened.back() / double(0.001f), expected, 1e-6);
}

TEST(LiveBuiltin, LimiterDelaysByItsLookaheadAndNeverPassesTheCeiling) {
    // Quiet ramp: the lookahead delay only. L = 240 at 48 kHz, so output n carries input n - 239.
    Fx limiter(15);
    limiter.set({-6, 80, 0});
    std::vector<float> ramp(2000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = float(i) / 8000.0f;
    const std::vector<float> delayed = limiter.runCopy(ramp);
    for (size_t n = 0; n < 239; ++n)
        ASSERT_EQ(delayed[n], 0.0f) << n;
    for (size_t n = 239; n < ramp.size(); ++n)
        ASSERT_EQ(delayed[n], ramp[n - 239]) << n;

    // A full-scale spike amid a quiet bed is met by a gain that fell before it arrives.
    Fx spiky(15);
    spiky.set({-6, 80, 0});
    std::vector<float> in(24000, 0.1f);
    in[5000] = 1.0f;
    const std::vector<float> out = spiky.runCopy(in);
    const double ceiling = std::pow(10.0, -6.0 / 20);
    EXPECT_LE(peak(out, 0, out.size()), ceiling + 1e-7);
    EXPECT_NEAR(out[5000 + 239], ceiling, 1e-6);
    EXPECT_NEAR(out[4999 + 239], 0.1 * ceiling, 1e-6); // the frame before the spike is already reduced
    EXPECT_NEAR(out[4760 + 239], 0.1, 1e-6);           // 240 frames ahead the window has not seen it
    // After the window the gain recovers with the 80 ms release.
    const double recovered = out[5239 + 3840] / double(0.1f); // one release time after the last reduced frame
    EXPECT_NEAR(recovered, 1 - (1 - ceiling) * std::exp(-1.0), 0.01);
}

TEST(LiveBuiltin, DelayRepeatsAtItsTimeScaledByMixAndFeedback) {
    Fx delay(10);
    delay.set({500, 30, 22});
    const std::vector<float> out = delay.runCopy(impulse(50000));
    for (size_t n = 0; n < out.size(); ++n) {
        const float expected = n == 0 ? 0.78f : n == 24000 ? 0.22f : n == 48000 ? float(0.22 * 0.3) : 0.0f;
        ASSERT_NEAR(out[n], expected, 1e-6) << n;
    }
}

TEST(LiveBuiltin, ReverbCombsAnswerAtTheirLengthsAndMixZeroIsDry) {
    Fx reverb(11);
    reverb.set({1.2, 45, 40});
    std::vector<float> l = impulse(3000), r = impulse(3000);
    reverb.run(l, r);
    for (size_t n = 1; n < 1425; ++n)
        ASSERT_EQ(l[n], 0.0f) << n;
    EXPECT_NEAR(l[1425], 0.25 * 0.4, 1e-7);
    for (size_t n = 1; n < 1478; ++n)
        ASSERT_EQ(r[n], 0.0f) << n;
    EXPECT_NEAR(r[1478], 0.25 * 0.4, 1e-7);

    Fx dry(11);
    dry.set({4, 0, 0});
    const std::vector<float> in = sine(300, rate, 6000);
    EXPECT_EQ(dry.runCopy(in), in);
}

TEST(LiveBuiltin, TremoloFollowsItsRaisedCosine) {
    Fx tremolo(12);
    tremolo.set({4, 100});
    const std::vector<float> out = tremolo.runCopy(std::vector<float>(12001, 0.5f));
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_NEAR(out[3000], 0.25, 1e-6);
    EXPECT_NEAR(out[6000], 0.0, 1e-9);
    EXPECT_NEAR(out[12000], 0.5, 1e-9);
}

TEST(LiveBuiltin, ChorusAndFlangerTapTheirDelayAndSpreadChannelsWithDepth) {
    Fx fixed(13);
    fixed.set({0.8, 18, 0, 30});
    const std::vector<float> out = fixed.runCopy(impulse(2000));
    EXPECT_NEAR(out[0], 0.7, 1e-7);
    EXPECT_NEAR(out[864], 0.3, 1e-7); // 18 ms at 48 kHz
    for (size_t n = 1; n < out.size(); ++n) {
        if (n != 864) {
            ASSERT_EQ(out[n], 0.0f) << n;
        }
    }

    // The flanger feeds its tap back: 4 ms repeats, each half the one before (feedback 50 %).
    Fx flanger(14);
    flanger.set({0.3, 4, 0, 50, 40});
    const std::vector<float> repeats = flanger.runCopy(impulse(1000));
    EXPECT_NEAR(repeats[0], 0.6, 1e-7);
    EXPECT_NEAR(repeats[192], 0.4, 1e-7);
    EXPECT_NEAR(repeats[384], 0.2, 1e-7);
    EXPECT_NEAR(repeats[576], 0.1, 1e-7);
    EXPECT_EQ(repeats[300], 0.0f);

    // Through a ramp the tap shows its delay: wet = n - D(n). At 1 Hz the right channel's sweep
    // runs a quarter period (12000 frames) ahead of the left's.
    Fx chorus(13);
    chorus.set({1, 18, 5, 50});
    std::vector<float> l(32001), r(32001);
    for (size_t n = 0; n < l.size(); ++n)
        l[n] = r[n] = float(n);
    chorus.run(l, r);
    const auto tap = [](const std::vector<float>& out, size_t n) {
        return double(n) - (out[n] - 0.5 * n) / 0.5;
    };
    const auto expectedTap = [](double n) {
        return (std::sin(2 * 3.141592653589793 * n / rate) * 5 + 18) * 48;
    };
    for (size_t n : {3000, 9000, 20000}) {
        EXPECT_NEAR(tap(l, n), expectedTap(double(n)), 0.01) << n;
        EXPECT_NEAR(tap(r, n), tap(l, n + 12000), 0.01) << n;
    }
    EXPECT_GT(std::fabs(tap(r, 3000) - tap(l, 3000)), 100.0);
}

TEST(LiveBuiltin, SaturationKeepsFullScaleAndWidthMixesMidAndSide) {
    Fx saturation(8);
    saturation.set({24, 100});
    std::vector<float> l = {1.0f, -1.0f, 0.0f, 0.1f}, r = l;
    saturation.run(l, r);
    EXPECT_FLOAT_EQ(l[0], 1.0f);
    EXPECT_FLOAT_EQ(l[1], -1.0f);
    EXPECT_EQ(l[2], 0.0f);
    EXPECT_GT(l[3], 0.1f);

    struct Case {
        double width;
        float left, right;
    };
    for (const Case& c : {Case{100, 0.8f, 0.2f}, Case{0, 0.5f, 0.5f}, Case{200, 1.1f, -0.1f}}) {
        Fx width(9);
        width.set({c.width});
        std::vector<float> wl = {0.8f}, wr = {0.2f};
        width.run(wl, wr);
        EXPECT_FLOAT_EQ(wl[0], c.left) << c.width;
        EXPECT_FLOAT_EQ(wr[0], c.right) << c.width;
    }
    Fx mono(9, 1);
    mono.set({0});
    std::vector<float> ml = {0.8f}, none;
    mono.run(ml, none);
    EXPECT_EQ(ml[0], 0.8f);
}

TEST(LiveBuiltin, DeesserLowersOnlyTheSibilantBandAndNoFurtherThanItsRange) {
    const auto change = [](double frequency) {
        Fx deesser(16);
        deesser.set({5500, -24, 6});
        const std::vector<float> in = sine(frequency, rate, 24000, 1.0);
        return dBRatio(rms(deesser.runCopy(in), 12000, 24000), rms(in, 12000, 24000));
    };
    EXPECT_NEAR(change(100), 0.0, 1e-3);
    const double sibilant = change(8000);
    EXPECT_LT(sibilant, -0.3);
    EXPECT_GT(sibilant, -6.0);
}

std::vector<double> multibandWords(double mix, double knee = 0, double threshold = 0) {
    std::vector<double> w = {120, 2000, 8000, mix, 0, 1};
    for (int b = 0; b < 4; ++b)
        w.insert(w.end(), {threshold, 2, 25, 180, knee, 0, 12, 0, 0});
    return w;
}

TEST(LiveBuiltin, MultibandRecombinesBypassedBandsAsAnAllPass) {
    std::vector<double> words = multibandWords(100);
    for (int b = 0; b < 4; ++b)
        words[6 + 9 * b + 7] = 1; // bypass
    for (double frequency : {60.0, 500.0, 3000.0, 11000.0}) {
        Fx mb(17);
        mb.set(words);
        const std::vector<float> in = sine(frequency, rate, 24000);
        EXPECT_NEAR(dBRatio(rms(mb.runCopy(in), 12000, 24000), rms(in, 12000, 24000)), 0.0, 0.05)
            << frequency;
    }
}

TEST(LiveBuiltin, MultibandSoloPassesOnlyTheSoloedBandWhateverTheMix) {
    std::vector<double> words = multibandWords(0);
    words[6 + 9 * 1 + 8] = 1; // solo band 1 (120 Hz to 2 kHz)
    const auto gain = [&](double frequency) {
        Fx mb(17);
        mb.set(words);
        const std::vector<float> in = sine(frequency, rate, 24000, 0.1);
        return dBRatio(rms(mb.runCopy(in), 12000, 24000), rms(in, 12000, 24000));
    };
    EXPECT_NEAR(gain(600), 0.0, 1.0);
    EXPECT_LT(gain(30), -15.0);
    EXPECT_LT(gain(12000), -15.0);
}

TEST(LiveBuiltin, MultibandMetersEachBandAndReportsNoDynamicsReduction) {
    std::vector<double> words = multibandWords(100, 0, -30);
    words[6 + 9 * 1 + 1] = 4; // band 1 ratio 4:1
    words[6 + 9 * 3 + 7] = 1; // band 3 bypassed
    Fx mb(17);
    mb.set(words);
    mb.runCopy(sine(600, rate, 24000, 0.9));
    EXPECT_GT(mb.reduction(1), 10.0);
    EXPECT_LE(mb.reduction(1), 12.0 + 1e-9); // band range
    EXPECT_LT(mb.reduction(0), mb.reduction(1));
    EXPECT_EQ(mb.reduction(3), 0.0);
    EXPECT_EQ(mb.reduction(4), 0.0);
    EXPECT_EQ(mb.meter(2), 0.0);
}

TEST(LiveBuiltin, MetersOfAnEmptyBlockAndOutOfRangeIndexes) {
    Fx fx(6);
    fx.set(defaultWords(6));
    std::vector<float> l = {0.5f}, r = {0.25f};
    fx.run(l, r);
    EXPECT_NEAR(fx.meter(0), 20 * std::log10(0.5), 1e-9);
    const float processed = l[0];
    tq_builtin_process(fx.get(), l.data(), r.data(), 0);
    EXPECT_EQ(fx.meter(0), -120.0);
    EXPECT_EQ(fx.meter(1), -120.0);
    EXPECT_EQ(fx.meter(2), 0.0);
    EXPECT_EQ(fx.meter(3), 0.0);
    EXPECT_EQ(l[0], processed);
}

TEST(LiveBuiltin, MonoEffectsNeitherReadNorWriteTheRightChannel) {
    for (int type = 0; type <= 17; ++type) {
        Fx mono(type, 1), reference(type, 1);
        mono.set(defaultWords(type));
        reference.set(defaultWords(type));
        std::vector<float> left = sine(900, rate, 4096, 0.4), right(4096, nan), refLeft = left, none;
        mono.run(left, right);
        reference.run(refLeft, none);
        EXPECT_EQ(left, refLeft) << type;
        for (float v : right)
            ASSERT_TRUE(std::isnan(v)) << type;
        EXPECT_NEAR(mono.meter(1), 20 * std::log10(std::max(peak(left, 3072, 4096), 1e-6)), 1e-4) << type;
    }
}

// Faults that used to silence an effect for good: zero words before the first settings (a
// compressor ratio of 0, a cutoff of 0 Hz), and a single non-finite input sample.
TEST(LiveBuiltin, NoWordsAndNonFiniteSamplesNeverSilenceAnEffect) {
    for (int type = 0; type <= 17; ++type) {
        for (int channels : {1, 2}) {
            Fx fx(type, channels);
            std::vector<float> l = sine(440, rate, 4096, 0.5), r = l;
            l[100] = nan, r[200] = inf, l[300] = -inf, r[400] = 3e38f;
            fx.run(l, r); // before any settings
            for (size_t i = 0; i < l.size(); ++i) {
                ASSERT_TRUE(std::isfinite(l[i]) && (channels == 1 || std::isfinite(r[i]))) << type;
            }

            fx.set(defaultWords(type));
            std::vector<float> tone = sine(440, rate, 24000, 0.5), toneR = tone;
            tone[500] = nan;
            fx.run(tone, toneR);
            for (float v : tone)
                ASSERT_TRUE(std::isfinite(v)) << type;
            EXPECT_GT(rms(tone, 19200, 24000), 0.05) << "type " << type << " channels " << channels;
            EXPECT_TRUE(std::isfinite(fx.meter(0)) && std::isfinite(fx.meter(1)) &&
                        std::isfinite(fx.meter(2)));
        }
    }
}

TEST(LiveBuiltin, NonFiniteInputCountsAsSilenceAtItsFrame) {
    Fx width(9);
    width.set({100});
    std::vector<float> l = {0.5f, nan, 0.5f}, r = {0.5f, 0.25f, 0.5f};
    width.run(l, r);
    EXPECT_EQ(l[1], 0.0f); // mid + side of (0, 0.25)
    EXPECT_FLOAT_EQ(r[1], 0.25f);
    EXPECT_FLOAT_EQ(l[2], 0.5f);
    EXPECT_NEAR(width.meter(0), 20 * std::log10(0.5), 1e-9);
}

TEST(LiveBuiltin, CompressorRecoversFromARatioOfZeroAsSoonAsSettingsArrive) {
    const std::vector<double> words = {-18, 3, 10, 150, 0, 0, 100, 60, 0};
    Fx early(6), fresh(6);
    std::vector<double> zeros(9, 0.0);
    early.set(zeros);
    early.runCopy(sine(200, rate, 4800, 0.9));
    early.set(words);
    fresh.set(words);
    const std::vector<float> in = sine(200, rate, 48000, 0.9);
    const std::vector<float> a = early.runCopy(in), b = fresh.runCopy(in);
    EXPECT_NEAR(a.back(), b.back(), 1e-6);
    EXPECT_NEAR(early.meter(2), fresh.meter(2), 1e-6);
}

TEST(LiveBuiltin, UnstableCoefficientsAreClearedAndTheFilterRecovers) {
    Fx eq(0);
    std::vector<double> words = defaultWords(0);
    words[3] = -2.2, words[4] = 1.2; // section 0: poles outside the unit circle
    eq.set(words);
    const std::vector<float> in = sine(100, rate, 48000, 0.5);
    for (float v : eq.runCopy(in))
        ASSERT_TRUE(std::isfinite(v));
    words[3] = words[4] = 0;
    eq.set(words);
    const std::vector<float> out = eq.runCopy(in);
    for (size_t i = 4; i < in.size(); ++i)
        ASSERT_EQ(out[i], in[i]) << i;

    std::vector<double> bad = defaultWords(0);
    bad[1] = std::nan(""); // a non-finite coefficient makes its section the identity
    eq.set(bad);
    const std::vector<float> passed = eq.runCopy(in);
    for (size_t i = 4; i < in.size(); ++i)
        ASSERT_EQ(passed[i], in[i]) << i;
}

} // namespace
