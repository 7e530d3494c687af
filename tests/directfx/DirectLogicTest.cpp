// The plain parts of the direct effects: the default modules and the stored-list check, the peak
// overview and the sample scan with their exact poll counts, and the control logic (scale, knob,
// grouping, hierarchy, grid columns). numpy checks the overview of a noisy file with NaNs.
#include "main/audio/clip/PluginError.hpp"
#include "main/directfx/DirectControls.hpp"
#include "main/directfx/DirectModules.hpp"
#include "main/directfx/DirectPeakEnvelope.hpp"
#include "main/directfx/DirectSampleScan.hpp"
#include "tests/support/TestSignals.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <sstream>

namespace tq {
namespace {

using test::CountingCancel;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

std::vector<Channel> channelsOf(std::vector<Samples> samples) {
    std::vector<Channel> channels;
    for (Samples& s : samples)
        channels.push_back(std::make_shared<const Samples>(std::move(s)));
    return channels;
}

// 8192 zeros with 0.95 at 117 and -0.9 at 4001.
std::vector<Channel> transient() {
    Samples s(8192, 0.0f);
    s[117] = 0.95f;
    s[4001] = -0.9f;
    return channelsOf({s});
}

TEST(DirectModules, DefaultListIsEighteenSwitchedOffBuiltInsInCategoryOrderBuiltOnce) {
    const std::vector<RackEffect>& modules = directDefaultModules();
    const std::vector<EffectKind> order = {
        EffectKind::parametric, EffectKind::eq,         EffectKind::highpass,   EffectKind::lowpass,
        EffectKind::notch,      EffectKind::compressor, EffectKind::multiband,  EffectKind::limiter,
        EffectKind::gate,       EffectKind::dehum,      EffectKind::deesser,    EffectKind::chorus,
        EffectKind::flanger,    EffectKind::tremolo,    EffectKind::saturation, EffectKind::reverb,
        EffectKind::delay,      EffectKind::width};
    ASSERT_EQ(modules.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(modules[i].kind, order[i]) << i;
        EXPECT_FALSE(modules[i].enabled);
        EXPECT_TRUE(modules[i].values.empty());
        EXPECT_FALSE(modules[i].vst3 || modules[i].plugin);
    }
    EXPECT_EQ(&directDefaultModules(), &modules);
    EXPECT_NO_THROW(validateDirectEffects(modules));
}

TEST(DirectModules, StoredListCheck) {
    const std::vector<RackEffect> all = directDefaultModules();
    auto with = [&](const std::function<void(std::vector<RackEffect>&)>& change) {
        std::vector<RackEffect> list = all;
        change(list);
        return list;
    };
    RackEffect plugin(EffectKind::vst3);
    RackEffect described(EffectKind::eq);
    described.vst3 = VST3Descriptor{"/usr/lib/vst3/x.vst3", std::string(32, 'A'), "x", {}};
    RackEffect hundredOne(EffectKind::parametric), hundredTwo(EffectKind::parametric);
    for (int i = 0; i < 102; ++i)
        (i < 101 ? hundredOne.values : hundredTwo.values)["k" + std::to_string(i)] = 1;
    hundredTwo.values = hundredOne.values;
    hundredTwo.values["extra"] = 1;

    struct Case {
        const char* name;
        std::vector<RackEffect> list;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"empty", {}, true},
        {"eighteen", all, true},
        {"some kinds in another order", {all[5], all[0]}, true},
        {"101 values", {hundredOne}, true},
        {"nineteen", with([](auto& l) { l.push_back(RackEffect(EffectKind::eq)); }), false},
        {"repeated kind", {all[1], all[1]}, false},
        {"vst3 kind", {plugin}, false},
        {"descriptor", {described}, false},
        {"102 values", {hundredTwo}, false},
        {"NaN", with([](auto& l) { l[0].values["b0g"] = std::nan(""); }), false},
        {"+inf", with([](auto& l) { l[3].values["cutoff"] = HUGE_VAL; }), false},
        {"-inf", with([](auto& l) { l[3].values["cutoff"] = -HUGE_VAL; }), false},
    };
    for (const Case& c : cases) {
        if (c.accepted) {
            EXPECT_NO_THROW(validateDirectEffects(c.list)) << c.name;
            continue;
        }
        try {
            validateDirectEffects(c.list);
            ADD_FAILURE() << c.name << " accepted";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), "Invalid direct module settings") << c.name;
        }
    }
}

TEST(DirectPeakEnvelope, TransientsPartialBlocksAndMissingChannels) {
    const DirectPeakEnvelope envelope(transient());
    EXPECT_EQ(envelope.frames, 8192);
    ASSERT_EQ(envelope.low.size(), 1u);
    EXPECT_EQ(envelope.low[0].size(), 32u);
    EXPECT_EQ(envelope.bounds(0, 0, 8192), std::make_pair(-0.9f, 0.95f));
    // A two-frame range inside a block reports the whole block.
    EXPECT_EQ(envelope.bounds(0, 4000, 4002).first, -0.9f);
    EXPECT_EQ(envelope.bounds(0, 100, 101).second, 0.95f);
    EXPECT_EQ(envelope.bounds(99, 0, 100), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(envelope.bounds(-1, 0, 100), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(envelope.bounds(0, -5, 100), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(envelope.bounds(0, 8192, 9000), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(envelope.bounds(0, 300, 300), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(envelope.bounds(0, 4000, 1 << 30).first, -0.9f);

    // 300 samples: two blocks; a silent block is (0, 0), a positive one has low 0; NaN never wins.
    Samples s(300, 0.0f);
    for (int i = 256; i < 300; ++i)
        s[size_t(i)] = 0.25f;
    s[260] = nan;
    const DirectPeakEnvelope partial(channelsOf({s}));
    EXPECT_EQ(partial.low[0], (std::vector<float>{0, 0}));
    EXPECT_EQ(partial.high[0], (std::vector<float>{0, 0.25f}));

    const DirectPeakEnvelope none(std::vector<Channel>{});
    EXPECT_EQ(none.frames, 0);
    EXPECT_TRUE(none.low.empty());
}

TEST(DirectPeakEnvelope, PollsAtTheStartEvery4096FramesAndTheEnd) {
    // One channel of 8192 samples polls four times: start, blocks at 0 and 4096, end.
    CountingCancel never;
    const auto built = DirectPeakEnvelope::make(transient(), never.test());
    ASSERT_TRUE(built);
    EXPECT_EQ(never.calls, 4);
    EXPECT_EQ(*built, DirectPeakEnvelope(transient()));

    for (int from = 1; from <= 4; ++from) {
        CountingCancel cancel{0, from};
        EXPECT_FALSE(DirectPeakEnvelope::make(transient(), cancel.test())) << from;
        EXPECT_EQ(cancel.calls, from);
    }
    // Two channels of 96000: 1 + 2 × 24 + 1 polls.
    const auto stereo = channelsOf({Samples(96000, 0.1f), Samples(96000, -0.1f)});
    CountingCancel counted;
    ASSERT_TRUE(DirectPeakEnvelope::make(stereo, counted.test()));
    EXPECT_EQ(counted.calls, 50);
    CountingCancel fourth{0, 4};
    EXPECT_FALSE(DirectPeakEnvelope::make(stereo, fourth.test()));
    EXPECT_EQ(fourth.calls, 4);
}

TEST(DirectSampleScan, ThreeOutcomesWithExactPolls) {
    CountingCancel never;
    const auto two = channelsOf({{0.2f, -0.8f}, {0.9f, 0.0f}});
    DirectSampleScan scan = directSampleScan(two, never.test());
    EXPECT_EQ(scan.outcome, DirectSampleScan::Outcome::peak);
    EXPECT_EQ(scan.peak, 0.9f);
    EXPECT_EQ(never.calls, 3); // sample 0 of each channel, then the end

    const auto stereo = channelsOf({Samples(96000, 0.1f), Samples(96000, -0.3f)});
    CountingCancel third{0, 3};
    EXPECT_EQ(directSampleScan(stereo, third.test()).outcome, DirectSampleScan::Outcome::cancelled);
    EXPECT_EQ(third.calls, 3);
    CountingCancel counted;
    scan = directSampleScan(stereo, counted.test());
    EXPECT_EQ(scan.peak, 0.3f);
    EXPECT_EQ(counted.calls, 2 * 24 + 1);
    // A stop asked for only at the final poll still counts.
    CountingCancel last{0, 49, true};
    EXPECT_EQ(directSampleScan(stereo, last.test()).outcome, DirectSampleScan::Outcome::cancelled);

    for (float bad : {nan, inf, -inf}) {
        Samples s(10000, 0.5f);
        s[9000] = bad;
        CountingCancel polls;
        EXPECT_EQ(directSampleScan(channelsOf({{0.0f, bad}}), polls.test()).outcome,
                  DirectSampleScan::Outcome::nonFinite);
        EXPECT_EQ(polls.calls, 1);
        CountingCancel later;
        EXPECT_EQ(directSampleScan(channelsOf({Samples(5000, 2.0f), s}), later.test()).outcome,
                  DirectSampleScan::Outcome::nonFinite);
        EXPECT_EQ(later.calls, 2 + 3); // the first channel's two polls, then up to the block holding it
    }
    // The largest finite float is a peak, not a rejection.
    scan = directSampleScan(channelsOf({{-std::numeric_limits<float>::max()}}), neverCancelled);
    EXPECT_EQ(scan.outcome, DirectSampleScan::Outcome::peak);
    EXPECT_EQ(scan.peak, std::numeric_limits<float>::max());
    EXPECT_EQ(directSampleScan({}, neverCancelled).peak, 0.0f);
}

// The overview of a noisy stereo WAV holding NaNs against numpy's fmin/fmax over 256-frame blocks.
TEST(DirectPeakEnvelope, MatchesNumpyBlockMinimaAndMaxima) {
    testsupport::ScratchFolder folder("direct-envelope-");
    std::vector<Samples> samples(2, Samples(100000));
    uint32_t state = 12345;
    for (auto& channel : samples)
        for (float& x : channel) {
            state = state * 1664525u + 1013904223u;
            x = float(int32_t(state >> 8) - (1 << 23)) / float(1 << 23);
        }
    samples[0][5] = nan;
    for (int i = 512; i < 768; ++i)
        samples[1][size_t(i)] = nan; // a block of NaN only: (0, 0)
    samples[1][99999] = nan;
    const AudioClip clip = AudioClip::fromSamples(samples, 48000);
    const std::string wav = folder.file("noise.wav");
    clip.writeWav(wav, true);
    const std::string script = R"(
import sys, numpy as np
data = open(sys.argv[1], 'rb').read()
i = 12
while data[i:i+4] != b'data':
    i += 8 + int.from_bytes(data[i+4:i+8], 'little')
n = int.from_bytes(data[i+4:i+8], 'little')
x = np.frombuffer(data[i+8:i+8+n], dtype='<f4').reshape(-1, 2)
for c in range(2):
    ch = x[:, c]
    blocks = [ch[k:k+256] for k in range(0, len(ch), 256)]
    lo = [np.fmin(np.nanmin(b) if not np.all(np.isnan(b)) else 0.0, 0.0) for b in blocks]
    hi = [np.fmax(np.nanmax(b) if not np.all(np.isnan(b)) else 0.0, 0.0) for b in blocks]
    print(' '.join(repr(float(v)) for v in lo))
    print(' '.join(repr(float(v)) for v in hi))
)";
    testsupport::writeFile(folder.file("blocks.py"), script);
    const auto result = testsupport::runProcess({"/usr/bin/python3", folder.file("blocks.py"), wav});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    std::istringstream lines(result.output);
    const DirectPeakEnvelope envelope(clip.channels);
    for (size_t c = 0; c < 2; ++c)
        for (const std::vector<float>* expected : {&envelope.low[c], &envelope.high[c]}) {
            std::string line;
            ASSERT_TRUE(std::getline(lines, line));
            std::istringstream values(line);
            std::vector<float> numpy;
            for (double v; values >> v;)
                numpy.push_back(float(v));
            EXPECT_EQ(numpy, *expected) << "channel " << c;
        }
}

TEST(DirectControlScale, LinearLogarithmicNonFiniteAndEqualBounds) {
    const ParameterRange hz{20, 20000}, db{-24, 24}, flat{5, 5};
    EXPECT_NEAR(DirectControlScale::fraction(632.4555, hz, true), 0.5, 1e-7);
    EXPECT_NEAR(DirectControlScale::value(0.6, hz, true), 1261.9147, 1e-4);
    EXPECT_DOUBLE_EQ(DirectControlScale::value(0.5, db, false), 0);
    EXPECT_DOUBLE_EQ(DirectControlScale::value(std::nan(""), hz, true), 20);
    EXPECT_DOUBLE_EQ(DirectControlScale::fraction(std::nan(""), hz, true), 0);
    EXPECT_DOUBLE_EQ(DirectControlScale::fraction(-HUGE_VAL, db, false), 0);
    EXPECT_DOUBLE_EQ(DirectControlScale::fraction(1e9, hz, true), 1);
    EXPECT_DOUBLE_EQ(DirectControlScale::value(7, db, false), 24);
    EXPECT_DOUBLE_EQ(DirectControlScale::fraction(5, flat, false), 0);
    EXPECT_DOUBLE_EQ(DirectControlScale::fraction(9, flat, true), 0);
    EXPECT_DOUBLE_EQ(DirectControlScale::value(0.7, flat, true), 5);
    for (double p : {0.0, 0.1, 0.5, 0.9, 1.0})
        EXPECT_NEAR(DirectControlScale::fraction(DirectControlScale::value(p, hz, true), hz, true), p, 1e-9);
}

TEST(DirectKnob, PositionsDragsAndNormalisedWrites) {
    EffectParameter cutoff{"cutoff", "Cutoff", {20, 20000}, 1000, "Hz"};
    EffectParameter linearHz{"rate", "Rate", {0, 10}, 2, "Hz"};
    EffectParameter bands{"bands", "Points", {1, 20}, 8, ""};
    EXPECT_TRUE(DirectControlScale::logarithmic(cutoff));
    EXPECT_FALSE(DirectControlScale::logarithmic(linearHz));
    EXPECT_DOUBLE_EQ(DirectKnob::fraction(linearHz, 5), 0.5);
    // Out of range at the ends, NaN at the default.
    EXPECT_DOUBLE_EQ(DirectKnob::fraction(cutoff, 5), 0);
    EXPECT_DOUBLE_EQ(DirectKnob::fraction(cutoff, 1e6), 1);
    EXPECT_DOUBLE_EQ(DirectKnob::fraction(cutoff, std::nan("")), DirectKnob::fraction(cutoff, 1000));

    // 160 points up from 0 reach the top, further changes nothing, back 80 gives the middle.
    DirectKnobGesture drag;
    EXPECT_DOUBLE_EQ(DirectKnob::normalised(cutoff, drag.candidate(0, -160)), 20000);
    EXPECT_DOUBLE_EQ(DirectKnob::normalised(cutoff, drag.candidate(1, -400)), 20000);
    EXPECT_DOUBLE_EQ(drag.candidate(1, -80), 0.5);
    drag.end();
    EXPECT_FALSE(drag.start);
    // Whole-number rows: 3 points up from 10 of 1...20 gives 10.36, which stays 10.
    const double at = DirectKnob::fraction(bands, 10);
    EXPECT_DOUBLE_EQ(DirectKnob::normalised(bands, drag.candidate(at, -3)), 10);
    EXPECT_DOUBLE_EQ(DirectKnob::normalised(bands, 1.0 + 0.01), 20);
    EXPECT_DOUBLE_EQ(DirectKnob::normalised(bands, 0.0 - 0.01), 1);
}

TEST(DirectParameterWrite, NonFiniteClampAndWholeNumbers) {
    const EffectParameter cutoff = *EffectKind(EffectKind::lowpass).parameter("cutoff");
    const EffectParameter bands = *EffectKind(EffectKind::parametric).parameter("bands");
    const EffectParameter type = *EffectKind(EffectKind::parametric).parameter("b0t");
    struct Case {
        const EffectParameter& parameter;
        double typed;
        double stored;
    };
    const std::vector<Case> cases = {
        {cutoff, 30000, cutoff.range.upper},
        {cutoff, -5, cutoff.range.lower},
        {cutoff, std::nan(""), cutoff.initial},
        {cutoff, HUGE_VAL, cutoff.initial},
        {bands, 2.5, 3},
        {bands, 3.49, 3},
        {type, 0.5, 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.parameter.normalized(c.typed), c.stored) << c.parameter.id << " " << c.typed;
}

TEST(DirectGrouping, EqualiserBandsMultibandAndOtherKinds) {
    RackEffect eq(EffectKind::parametric);
    struct Case {
        double bands;
        size_t groups;
    };
    for (const Case& c : std::vector<Case>{{8, 9}, {3, 4}, {0, 1}, {20, 21}}) {
        eq.values["bands"] = c.bands;
        const auto groups = DirectGrouping::groups(eq);
        ASSERT_EQ(groups.size(), c.groups) << c.bands;
        EXPECT_EQ(groups[0].title, "Band count");
        EXPECT_EQ(groups[0].parameters.size(), 1u);
        EXPECT_EQ(groups[0].parameters[0].id, "bands");
        for (size_t g = 1; g < groups.size(); ++g) {
            EXPECT_EQ(groups[g].title, "EQ band " + std::to_string(g));
            EXPECT_EQ(groups[g].index, int(g));
        }
    }
    eq.values["bands"] = 20;
    const auto twenty = DirectGrouping::groups(eq);
    std::vector<std::string> second;
    for (const auto& p : twenty[2].parameters)
        second.push_back(p.id);
    EXPECT_EQ(second, (std::vector<std::string>{"b1f", "b1g", "b1q", "b1t", "b1e"}));
    std::set<std::string> keys;
    size_t count = 0;
    for (const auto& group : twenty)
        for (const auto& p : group.parameters) {
            keys.insert(p.id);
            ++count;
        }
    EXPECT_EQ(keys.size(), 101u);
    EXPECT_EQ(count, 101u);

    const auto multiband = DirectGrouping::groups(RackEffect(EffectKind::multiband));
    ASSERT_EQ(multiband.size(), 5u);
    const std::vector<std::string> titles = {"Crossovers & output", "Low band", "Low-mid band",
                                             "High-mid band", "High band"};
    std::multiset<std::string> seen;
    for (size_t g = 0; g < 5; ++g) {
        EXPECT_EQ(multiband[g].title, titles[g]);
        EXPECT_EQ(multiband[g].index, int(g));
        for (const auto& p : multiband[g].parameters)
            seen.insert(p.id);
    }
    std::multiset<std::string> table;
    for (const auto& p : masteringParameters())
        table.insert(p.id);
    EXPECT_EQ(seen, table);

    const auto delay = DirectGrouping::groups(RackEffect(EffectKind::delay));
    ASSERT_EQ(delay.size(), 1u);
    EXPECT_EQ(delay[0].title, "Controls");
    EXPECT_EQ(delay[0].parameters, EffectKind(EffectKind::delay).parameters());
}

TEST(DirectHierarchy, PrimaryKeysAndGridColumns) {
    struct Case {
        EffectKind kind;
        const char* key;
        bool primary;
    };
    const std::vector<Case> cases = {
        {EffectKind::lowpass, "cutoff", true},
        {EffectKind::highpass, "resonance", false},
        {EffectKind::dehum, "frequency", true},
        {EffectKind::tremolo, "rate", true},
        {EffectKind::parametric, "bands", true},
        {EffectKind::parametric, "b12f", true},
        {EffectKind::parametric, "b3g", true},
        {EffectKind::parametric, "b3q", false},
        {EffectKind::compressor, "threshold", true},
        {EffectKind::saturation, "drive", true},
        {EffectKind::width, "width", true},
        {EffectKind::multiband, "mix", true},
        {EffectKind::multiband, "mb0threshold", false},
        {EffectKind::limiter, "ceiling", true},
        {EffectKind::delay, "time", true},
        {EffectKind::reverb, "decay", true},
        {EffectKind::eq, "mid", false},
        {EffectKind::vst3, "cutoff", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DirectHierarchy::primary(c.kind, c.key), c.primary) << c.kind.rawValue() << " " << c.key;

    DirectParameterGroup seven{"Controls", std::vector<EffectParameter>(7), 0};
    EXPECT_EQ(directGroupColumns(EffectKind::compressor, seven, false), 3);
    EXPECT_EQ(directGroupColumns(EffectKind::compressor, seven, true), 7);
    EXPECT_EQ(directGroupColumns(EffectKind::compressor, seven, std::nullopt), 7);
    EXPECT_EQ(directGroupColumns(EffectKind::multiband, seven, false), 5);
    EXPECT_EQ(directGroupColumns(EffectKind::delay, DirectParameterGroup{}, true), 1);
    DirectParameterGroup twelve{"Controls", std::vector<EffectParameter>(12), 0};
    EXPECT_EQ(directGroupColumns(EffectKind::gate, twelve, true), 10);
}

} // namespace
} // namespace tq
