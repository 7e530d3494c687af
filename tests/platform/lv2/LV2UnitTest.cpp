#include "platform/lv2/LV2Unit.hpp"

#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/PluginRender.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2World.hpp"

#include <gtest/gtest.h>
#include <lv2/core/lv2.h>
#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace tq {
namespace {

using namespace tq::testing;

std::vector<float> noise(std::size_t frames, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-0.5f, 0.5f);
    std::vector<float> samples(frames);
    for (float& s : samples)
        s = value(random);
    return samples;
}

// The cookbook biquads, written out again here so that the plug-in is checked against the formulas
// and not against its own code.
struct Reference {
    double b0, b1, b2, a1, a2;
};

Reference cookbook(int type, double rate, double f, double octaves, double dB) {
    const double w = 2 * M_PI * f / rate, cw = std::cos(w), sw = std::sin(w);
    const double alpha = sw * std::sinh(M_LN2 / 2 * octaves * w / sw), A = std::pow(10.0, dB / 40);
    const double beta = 2 * std::sqrt(A) * sw / 2 * std::sqrt(2.0);
    double b[3], a[3];
    switch (type) {
    case 0:
        b[0] = 1 + alpha * A, b[1] = -2 * cw, b[2] = 1 - alpha * A, a[0] = 1 + alpha / A, a[1] = -2 * cw,
        a[2] = 1 - alpha / A;
        break;
    case 1:
        b[0] = b[2] = (1 - cw) / 2, b[1] = 1 - cw, a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case 2:
        b[0] = b[2] = (1 + cw) / 2, b[1] = -(1 + cw), a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    case 3:
        b[0] = A * (A + 1 - (A - 1) * cw + beta), b[1] = 2 * A * (A - 1 - (A + 1) * cw),
        b[2] = A * (A + 1 - (A - 1) * cw - beta);
        a[0] = A + 1 + (A - 1) * cw + beta, a[1] = -2 * (A - 1 + (A + 1) * cw),
        a[2] = A + 1 + (A - 1) * cw - beta;
        break;
    case 4:
        b[0] = A * (A + 1 + (A - 1) * cw + beta), b[1] = -2 * A * (A - 1 + (A + 1) * cw),
        b[2] = A * (A + 1 + (A - 1) * cw - beta);
        a[0] = A + 1 - (A - 1) * cw + beta, a[1] = 2 * (A - 1 - (A + 1) * cw),
        a[2] = A + 1 - (A - 1) * cw - beta;
        break;
    case 5:
        b[0] = alpha, b[1] = 0, b[2] = -alpha, a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    default:
        b[0] = 1, b[1] = -2 * cw, b[2] = 1, a[0] = 1 + alpha, a[1] = -2 * cw, a[2] = 1 - alpha;
        break;
    }
    return {b[0] / a[0], b[1] / a[0], b[2] / a[0], a[1] / a[0], a[2] / a[0]};
}

std::vector<float> filtered(const std::vector<float>& x, const Reference& f, double gain) {
    std::vector<float> y(x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = f.b0 * x[i] + f.b1 * x1 + f.b2 * x2 - f.a1 * y1 - f.a2 * y2;
        x2 = x1, x1 = x[i], y2 = y1, y1 = v;
        y[i] = float(v * gain);
    }
    return y;
}

TEST(LV2World, CodesAreDerivedFromTheURIAlone) {
    struct Case {
        const char* uri;
        std::uint32_t subtype, manufacturer;
    } cases[] = {
        {"urn:brindlewick:lv2:band-eq", 0x60621fe6, 0xd1d4d324},
        {"http://drobilla.net/plugins/mda/Delay", 0xa73b4d6f, 0xea5a9237},
        {"urn:example:thing", 0xbd1fe096, 0x0f7da228},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        UnitComponent component = lv2Component(c.uri);
        EXPECT_EQ(component.type, kEffectUnitType);
        EXPECT_EQ(component.subtype, c.subtype);
        EXPECT_EQ(component.manufacturer, c.manufacturer);
    }
}

TEST(LV2World, ListsInstalledEffectsAndFindsThemByCodes) {
    auto effects = LV2World::shared().effects();
    auto find = [&](const std::string& uri) {
        return std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.uri == uri; });
    };
    ASSERT_NE(find(kBandEq), effects.end());
    EXPECT_EQ(find(kBandEq)->name, "Brindlewick Band EQ");
    EXPECT_EQ(find(kBandEq)->audioInputs, 2);
    ASSERT_NE(find("http://drobilla.net/plugins/mda/Delay"), effects.end());
    // An instrument has no audio input and is no effect.
    EXPECT_EQ(find("http://drobilla.net/plugins/mda/DX10"), effects.end());

    EXPECT_EQ(LV2World::shared().findEffect(lv2Component(kLatencyDelay)), kLatencyDelay);
    EXPECT_EQ(LV2World::shared().findEffect(lv2Component("http://brindlewick.test/lv2/none")), std::nullopt);
    EXPECT_EQ(LV2Unit::instantiate("http://brindlewick.test/lv2/none"), nullptr);
    EXPECT_EQ(LV2Unit::instantiate("http://drobilla.net/plugins/mda/DX10"), nullptr);
}

// Effect types come from the classes a plug-in declares, named as users know them; a plug-in that
// declares none has none (the library shows it as uncategorised).
TEST(LV2World, TypesAreTheDeclaredClassesAsUsersKnowThem) {
    const auto effects = LV2World::shared().effects();
    const auto typesOf = [&](const std::string& uri) {
        const auto found =
            std::find_if(effects.begin(), effects.end(), [&](const auto& e) { return e.uri == uri; });
        return found == effects.end() ? std::vector<std::string>{"not installed"} : found->types;
    };
    const std::string mda = "http://drobilla.net/plugins/mda/";
    const struct {
        std::string uri;
        std::vector<std::string> types;
    } cases[] = {
        {kBandEq, {"EQ"}},                                       // lv2:EQPlugin
        {kLatencyDelay, {"Delay"}},                              // lv2:DelayPlugin
        {mda + "Ambience", {"Reverb"}},                          // lv2:ReverbPlugin
        {mda + "Delay", {"Delay"}},                              // lv2:DelayPlugin
        {mda + "Limiter", {"Dynamics"}},                         // lv2:LimiterPlugin
        {mda + "RezFilter", {"Filter"}},                         // lv2:FilterPlugin
        {mda + "Overdrive", {"Distortion"}},                     // lv2:DistortionPlugin
        {mda + "Stereo", {"Spatial"}},                           // lv2:SpatialPlugin
        {"http://gareus.org/oss/lv2/fil4#stereo", {"EQ"}},       // lv2:ParaEQPlugin, and doap:Project
        {"http://gareus.org/oss/lv2/darc#stereo", {"Dynamics"}}, // lv2:CompressorPlugin
    };
    for (const auto& c : cases)
        EXPECT_EQ(typesOf(c.uri), c.types) << c.uri;

    const struct {
        const char* uri;
        const char* type;
    } classes[] = {
        {LV2_CORE__MultiEQPlugin, "EQ"},
        {LV2_CORE__HighpassPlugin, "Filter"},
        {LV2_CORE__GatePlugin, "Dynamics"},
        {LV2_CORE__PhaserPlugin, "Modulation"},
        {LV2_CORE__PitchPlugin, "Pitch Shift"},
        {LV2_CORE__AnalyserPlugin, "Analyzer"},
        {LV2_CORE__Plugin, ""},
        {"http://usefulinc.com/ns/doap#Project", ""},
        {LV2_CORE_PREFIX "NoSuchPlugin", ""},
    };
    for (const auto& c : classes)
        EXPECT_EQ(lv2EffectType(c.uri), c.type) << c.uri;
}

TEST(LV2Unit, FixtureEqFollowsTheBiquadFormulas) {
    const auto x = noise(6000, 7);
    struct Case {
        int type;
        double frequency, octaves, gain, global;
    } cases[] = {
        {0, 1000, 1.0, 6, 0},  {0, 300, 0.3, -12, -3}, {1, 2000, 0.7, 0, 0}, {2, 150, 1.5, 0, 2},
        {3, 250, 1.0, 6, 0},   {4, 5000, 1.0, -9, 0},  {5, 800, 2.0, 0, 0},  {6, 60, 0.2, 0, -6},
        {0, 30000, 1.0, 3, 0}, // above Nyquist: held just below it
    };
    for (double rate : {44100.0, 48000.0}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message()
                         << "rate " << rate << " type " << c.type << " f " << c.frequency);
            auto unit = LV2Unit::instantiate(kBandEq);
            ASSERT_TRUE(unit);
            unit->setFormat(rate, 1);
            unit->setParameter(kEqGain, float(c.global));
            unit->setParameter(eqBand(1, eqType), float(c.type));
            unit->setParameter(eqBand(1, eqFrequency), float(c.frequency));
            unit->setParameter(eqBand(1, eqBandwidth), float(c.octaves));
            unit->setParameter(eqBand(1, eqGainDb), float(c.gain));
            unit->setParameter(eqBand(1, eqBypass), 0);
            unit->reset();
            auto y = runUnit(*unit, {x}, 1000);
            const double f = std::min(double(float(c.frequency)), 0.49 * rate);
            auto expected = filtered(x, cookbook(c.type, rate, f, double(float(c.octaves)), c.gain),
                                     std::pow(10.0, c.global / 20));
            ASSERT_EQ(y[0].size(), expected.size());
            double worst = 0;
            for (std::size_t i = 0; i < x.size(); ++i)
                worst = std::max(worst, double(std::fabs(y[0][i] - expected[i])));
            EXPECT_LT(worst, 1e-5);
        }
    }
}

TEST(LV2Unit, ParametersAreTheControlPortsWithTheirRanges) {
    auto unit = LV2Unit::instantiate(kLatencyDelay);
    ASSERT_TRUE(unit);
    auto parameters = unit->parameters();
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].address, 2u);
    EXPECT_EQ(parameters[0].identifier, "delay");
    EXPECT_TRUE(parameters[0].writable);
    EXPECT_EQ(parameters[0].maximum, 1000000.0f);
    EXPECT_EQ(parameters[1].address, 3u);
    EXPECT_FALSE(parameters[1].writable);
    unit->setParameter(3, 99); // read-only: ignored
    unit->setParameter(2, 64);
    unit->reset();
    EXPECT_EQ(unit->parameters()[0].value, 64.0f);
    EXPECT_DOUBLE_EQ(unit->latency(), 64.0 / 44100);
}

TEST(LV2Unit, MonoPluginOnStereoKeepsChannelsApartAndStereoPluginOnMonoAverages) {
    auto delay = LV2Unit::instantiate(kLatencyDelay);
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->channelCount(), 1u);
    delay->setParameter(2, 3);
    delay->setFormat(44100, 2);
    delay->reset();
    auto y = runUnit(*delay, {{1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6}});
    EXPECT_EQ(y[0], (std::vector<float>{0, 0, 0, 1, 2, 3}));
    EXPECT_EQ(y[1], (std::vector<float>{0, 0, 0, -1, -2, -3}));

    auto eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    eq->setFormat(44100, 1);
    eq->setParameter(kEqGain, -6);
    auto mono = runUnit(*eq, {{0.5f, -0.25f}});
    EXPECT_NEAR(mono[0][0], 0.5 * std::pow(10.0, -6.0 / 20), 1e-7);
    EXPECT_NEAR(mono[0][1], -0.25 * std::pow(10.0, -6.0 / 20), 1e-7);
}

TEST(LV2Unit, BypassWithoutAnEnablePortPassesInputAndReportsNoLatency) {
    auto delay = LV2Unit::instantiate(kLatencyDelay);
    ASSERT_TRUE(delay);
    delay->setParameter(2, 2);
    delay->reset();
    EXPECT_GT(delay->latency(), 0);
    delay->setBypassed(true);
    EXPECT_EQ(delay->latency(), 0);
    EXPECT_EQ(runUnit(*delay, {{1, 2, 3}})[0], (std::vector<float>{1, 2, 3}));
    delay->setBypassed(false);
    EXPECT_EQ(runUnit(*delay, {{1, 2, 3}})[0], (std::vector<float>{0, 0, 1}));
}

// x42's nodelay writes its latency port only while it processes samples. Rendered offline, the pure
// delay must vanish whatever its length: the output is the input, sample for sample.
TEST(LV2Unit, LatencyThatPluginsWriteWhileProcessingIsCutFromTheRender) {
    const std::string nodelay = "http://gareus.org/oss/lv2/nodelay";
    const double rate = 48000;
    const std::vector<float> input = noise(20000, 36);
    const AudioClip clip = AudioClip::fromSamples({input}, rate);
    for (float delay : {0.0f, 1000.0f, 4800.0f}) {
        SCOPED_TRACE(delay);
        auto unit = LV2Unit::instantiate(nodelay);
        ASSERT_TRUE(unit);
        ASSERT_EQ(unit->parameters().front().identifier, "delay");
        unit->setParameter(unit->parameters().front().address, delay);
        const AudioClip output = renderAudioUnit(clip, *unit);
        EXPECT_EQ(unit->latency() * rate, delay);
        ASSERT_EQ(output.channelCount(), 1u);
        EXPECT_EQ(output.channel(0), input);
    }
}

// The latency is the one measured at the last reset: a setting changed since then counts from the
// next reset, and a render never sees the port move under it.
TEST(LV2Unit, LatencyIsMeasuredAtResetAndHeldUntilTheNext) {
    auto unit = LV2Unit::instantiate("http://gareus.org/oss/lv2/nodelay");
    ASSERT_TRUE(unit);
    unit->setFormat(48000, 1);
    EXPECT_EQ(unit->latency(), 0);
    unit->setParameter(0, 480);
    EXPECT_EQ(unit->latency(), 0);
    unit->reset();
    EXPECT_EQ(unit->latency(), 0.01);
    // The measuring block left nothing behind: the first sample comes 480 frames late, as from a
    // plug-in that never ran.
    const auto out = runUnit(*unit, {noise(1000, 7)});
    EXPECT_EQ(std::vector<float>(out[0].begin(), out[0].begin() + 480), std::vector<float>(480, 0.0f));
    EXPECT_EQ(out[0][480], noise(1000, 7)[0]);
}

TEST(LV2Unit, FullStateRoundTripsIntoAFreshUnitAndSurvivesARateChange) {
    auto source = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->hasState());
    source->setParameter(kEqGain, -4.5f);
    source->setParameter(eqBand(2, eqType), 4);
    source->setParameter(eqBand(2, eqGainDb), 7);
    source->setParameter(eqBand(2, eqBypass), 0);
    auto state = source->fullState();
    ASSERT_TRUE(state);

    // An independent reader sees a dictionary naming the plug-in.
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(state->data()), std::uint32_t(state->size()), &root);
    ASSERT_TRUE(root);
    EXPECT_EQ(plist_get_node_type(root), PLIST_DICT);
    char* uri = nullptr;
    plist_get_string_val(plist_dict_get_item(root, "plugin"), &uri);
    EXPECT_EQ(std::string(uri), kBandEq);
    std::free(uri);
    plist_free(root);

    auto target = LV2Unit::instantiate(kBandEq);
    target->setFullState(*state);
    auto values = [](const EffectUnit& unit) {
        std::vector<float> v;
        for (const auto& p : unit.parameters())
            v.push_back(p.value);
        return v;
    };
    EXPECT_EQ(values(*target), values(*source));
    target->setFormat(96000, 2);
    EXPECT_EQ(values(*target), values(*source));

    // Plug-ins without the State interface supply none.
    auto mda = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay");
    ASSERT_TRUE(mda);
    EXPECT_FALSE(mda->fullState());
}

TEST(LV2Unit, BadStatesAreRefusedBeforeAnythingChanges) {
    auto unit = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(unit);
    unit->setParameter(kEqGain, 3);
    auto defaultState = [] {
        auto other = LV2Unit::instantiate(kBandEq);
        auto bytes = *other->fullState();
        return bytes;
    }();
    auto binary = [](plist_t node) {
        char* data = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(node, &data, &length);
        std::vector<std::uint8_t> bytes(data, data + length);
        plist_to_bin_free(data);
        plist_free(node);
        return bytes;
    };
    plist_t foreign = plist_new_dict();
    plist_dict_set_item(foreign, "plugin", plist_new_string(kLatencyDelay.c_str()));
    plist_dict_set_item(foreign, "lv2-state", plist_new_string("garbage"));
    plist_t garbled = plist_new_dict();
    plist_dict_set_item(garbled, "plugin", plist_new_string(kBandEq.c_str()));
    plist_dict_set_item(garbled, "lv2-state", plist_new_string("@prefix ; not turtle"));
    // 400,000 levels of blank nodes: lilv's reader would recurse through this thread's stack.
    std::string deepTurtle = "<urn:state> <urn:p> ";
    for (int i = 0; i < 400000; ++i)
        deepTurtle += "[ <urn:p> ";
    deepTurtle += "1";
    for (int i = 0; i < 400000; ++i)
        deepTurtle += " ]";
    deepTurtle += " .\n";
    plist_t deep = plist_new_dict();
    plist_dict_set_item(deep, "plugin", plist_new_string(kBandEq.c_str()));
    plist_dict_set_item(deep, "lv2-state", plist_new_string(deepTurtle.c_str()));

    struct Case {
        const char* label;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"text",
         {'h', 'e', 'l', 'l', 'o'},
         "The data couldn’t be read because it isn’t in the correct format."},
        {"empty", {}, "The data couldn’t be read because it isn’t in the correct format."},
        {"array", binary(plist_new_array()), "Invalid plug-in preset state."},
        {"other plug-in", binary(foreign), "Invalid plug-in preset state."},
        {"bad turtle", binary(garbled), "Invalid plug-in preset state."},
        {"400,000 levels deep", binary(deep), "Invalid plug-in preset state."},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            unit->setFullState(c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        EXPECT_EQ(unit->parameters()[0].value, 3.0f);
    }
    unit->setFullState(defaultState);
    EXPECT_EQ(unit->parameters()[0].value, 0.0f);
}

} // namespace
} // namespace tq
