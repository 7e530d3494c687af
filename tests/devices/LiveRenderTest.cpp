// The render callback's body (LiveRenderState::fill) called directly, and the rack steps: slices,
// loop wrap, tail, status codes, failure, fades, non-finite output and parameter words.
#include "DevicesTestSupport.hpp"
#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/devices/LiveRenderState.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tq;

namespace {

// A clip whose sample at frame i of channel c is (i + 1) + 10000 c: every frame is recognisable.
AudioClip ramp(int64_t frames, size_t channels = 2, double rate = 1000) {
    std::vector<Samples> samples(channels);
    for (size_t c = 0; c < channels; ++c)
        for (int64_t i = 0; i < frames; ++i)
            samples[c].push_back(float(i + 1) + 10000.0f * float(c));
    return AudioClip::fromSamples(std::move(samples), rate);
}

// Output device buffers: `channels` arrays of `frames` floats.
struct DeviceBuffers {
    DeviceBuffers(uint32_t channels, uint32_t frames)
        : buffer(PcmFormat::standard(48000, channels), frames) {}
    PcmBufferList& list() { return buffer.bufferList(); }
    float at(uint32_t channel, uint32_t frame) { return buffer.channel(channel)[frame]; }
    PcmBuffer buffer;
};

} // namespace

TEST(LiveRenderState, FillCases) {
    struct Case {
        const char* name;
        int64_t clipFrames;
        bool loop;
        double offset; // seconds at 1000 Hz
        double tail;
        uint32_t request;
        int64_t position;                       // published afterwards
        std::vector<std::pair<uint32_t, float>> // output frame -> left sample
            samples;
    };
    const std::vector<Case> cases = {
        {"empty request", 5000, false, 0.25, 0, 0, 250, {}},
        {"2500 frames in three slices",
         5000,
         false,
         0,
         0,
         2500,
         2500,
         {{0, 1}, {1023, 1024}, {1024, 1025}, {2048, 2049}, {2499, 2500}}},
        {"loop wraps inside a slice", 1000, true, 0.99, 0, 20, 10, {{0, 991}, {9, 1000}, {10, 1}, {19, 10}}},
        {"tail is silence and the cursor stops at the end",
         1000,
         false,
         0.5,
         3,
         4000,
         4000,
         {{499, 1000}, {500, 0}, {3499, 0}, {3999, 0}}},
        {"offset past the end starts at the last frame",
         1000,
         false,
         5,
         0,
         3,
         1000,
         {{0, 1000}, {1, 0}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveRenderState state(ramp(c.clipFrames), c.offset, c.loop, {}, c.tail);
        DeviceBuffers device(2, std::max<uint32_t>(c.request, 1));
        tq_peak_set(state.control(), 7);
        EXPECT_EQ(state.fill(c.request, device.list()), 0);
        EXPECT_EQ(tq_position(state.control()), c.position);
        EXPECT_EQ(state.rendered(), int64_t(c.request));
        for (const auto& [frame, value] : c.samples) {
            EXPECT_EQ(device.at(0, frame), value) << "frame " << frame;
            EXPECT_EQ(device.at(1, frame), value == 0 ? 0 : value + 10000) << "frame " << frame;
        }
        if (c.request == 0) {
            EXPECT_EQ(tq_peak(state.control()), 0);
        }
    }
}

TEST(LiveRenderState, StatusCodesPublishNothing) {
    LiveRenderState state(ramp(100), 0.01, false, {}, 0);
    DeviceBuffers mono(1, 64);
    EXPECT_EQ(state.fill(64, mono.list()), kRenderTooFewBuffers);
    EXPECT_EQ(tq_position(state.control()), 10);

    DeviceBuffers stereo(2, 64);
    stereo.list()[1].data = nullptr;
    EXPECT_EQ(state.fill(64, stereo.list()), kRenderNoData);
    EXPECT_EQ(tq_position(state.control()), 10);
}

TEST(LiveRenderState, PeakSinceReadKeepsTheLoudestCall) {
    // One loud call among quiet ones: tq_peak forgets it, the peak since read does not.
    std::vector<Samples> samples(1, Samples(4096, 0.1f));
    samples[0][300] = -0.9f;
    LiveRenderState state(AudioClip::fromSamples(std::move(samples), 48000), 0, false, {}, 0);
    DeviceBuffers device(1, 256);
    for (int i = 0; i < 4; ++i)
        state.fill(256, device.list());
    EXPECT_FLOAT_EQ(tq_peak(state.control()), 0.1f);
    EXPECT_FLOAT_EQ(state.takePeakSinceRead(), 0.9f);
    EXPECT_FLOAT_EQ(state.takePeakSinceRead(), 0.0f);
}

TEST(LiveRenderState, FailedStepSilencesForGood) {
    testsupport::ScratchFolder folder;
    const RackEffect nan = devicestest::installedVST3(folder, "TqNaN", TQ_NAN_CLASS);
    LiveVSTStore store;
    const PcmFormat format = PcmFormat::standard(1000, 2);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(std::make_unique<LiveRackStep>(nan, format, nullptr, store.ready(nan)));
    LiveRenderState state(ramp(5000), 0, false, std::move(steps), 0);
    DeviceBuffers device(2, 256);
    for (int call = 0; call < 2; ++call) {
        EXPECT_EQ(state.fill(256, device.list()), 0);
        EXPECT_TRUE(state.failed());
        EXPECT_EQ(tq_position(state.control()), -1);
        EXPECT_EQ(tq_peak(state.control()), 0);
        EXPECT_EQ(device.at(0, 100), 0);
        EXPECT_EQ(device.at(1, 255), 0);
    }
}

TEST(LiveRackStep, SwitchingFadesOver128Frames) {
    RackEffect slot(EffectKind::width);
    const PcmFormat format = PcmFormat::standard(48000, 2);
    LiveRackStep step(slot, format, nullptr, nullptr);
    PcmBuffer buffer(format, 1024);
    EXPECT_EQ(step.blend(), 1);

    slot.enabled = false;
    step.update(slot, false);
    step.process(buffer, 64);
    EXPECT_FLOAT_EQ(step.blend(), 0.5f);
    step.process(buffer, 64);
    EXPECT_EQ(step.blend(), 0);

    step.update(slot, true);
    slot.enabled = true;
    step.update(slot, true); // the rack bypass holds it off
    step.process(buffer, 128);
    EXPECT_EQ(step.blend(), 0);
    step.update(slot, false);
    step.process(buffer, 32);
    EXPECT_FLOAT_EQ(step.blend(), 0.25f);

    // A slot that is off from the start begins fully dry, without a fade.
    RackEffect off(EffectKind::width);
    off.enabled = false;
    EXPECT_EQ(LiveRackStep(off, format, nullptr, nullptr).blend(), 0);
}

TEST(LiveRackStep, DryStepPassesTheInputThrough) {
    RackEffect slot(EffectKind::saturation, {{"drive", 24}});
    slot.enabled = false;
    const PcmFormat format = PcmFormat::standard(48000, 2);
    LiveRackStep step(slot, format, nullptr, nullptr);
    PcmBuffer buffer(format, 1024);
    for (uint32_t i = 0; i < 1024; ++i)
        buffer.channel(0)[i] = buffer.channel(1)[i] = 0.5f * std::sin(0.05f * float(i));
    const std::vector<float> before(buffer.channel(0), buffer.channel(0) + 1024);
    ASSERT_TRUE(step.process(buffer, 1024));
    for (uint32_t i = 0; i < 1024; ++i)
        ASSERT_EQ(buffer.channel(0)[i], before[i]);
}

TEST(LiveRackStep, NonFiniteOutputFailsEvenWhenFullyDry) {
    testsupport::ScratchFolder folder;
    RackEffect nan = devicestest::installedVST3(folder, "TqNaN", TQ_NAN_CLASS);
    LiveVSTStore store;
    for (bool enabled : {true, false}) {
        nan.enabled = enabled;
        const PcmFormat format = PcmFormat::standard(48000, 1);
        LiveRackStep step(nan, format, nullptr, store.ready(nan));
        PcmBuffer buffer(format, 1024);
        EXPECT_FALSE(step.process(buffer, 256)) << "enabled " << enabled;
    }
}

TEST(LiveRackStep, ParameterWords) {
    // The parametric EQ always sends 400 words; unused and switched-off bands are identity sections.
    RackEffect eq(EffectKind::parametric, {{"bands", 1}, {"b0e", 1}, {"b0t", 0}, {"b0g", 6}});
    const std::vector<double> words = LiveRackStep::parameterWords(eq, 48000);
    ASSERT_EQ(words.size(), 400u);
    EXPECT_NE(words[0], 1.0); // band 0 is a real filter
    for (size_t section = 1; section < 80; ++section) {
        if (section < 4 && words[section * 5] != 1.0) continue; // band 0's own further sections
        EXPECT_EQ(words[section * 5], 1.0) << section;
        for (size_t k = 1; k < 5; ++k)
            EXPECT_EQ(words[section * 5 + k], 0.0) << section;
    }

    // Other kinds: one word per row in table order, made legal: a missing or non-finite value takes
    // the default, values are clamped, whole-number rows round half away from zero.
    const auto& rows = EffectKind(EffectKind::dehum).parameters();
    size_t harmonics = 0;
    while (rows[harmonics].id != "harmonics")
        ++harmonics;
    for (const auto& [value, expected] :
         std::vector<std::pair<double, double>>{{2.5, 3}, {4.5, 5}, {2.4, 2}, {12, 10}, {-2.5, 1}}) {
        RackEffect dehum(EffectKind::dehum, {{"harmonics", value}});
        dehum.values[rows[0].id] = std::numeric_limits<double>::quiet_NaN();
        const std::vector<double> table = LiveRackStep::parameterWords(dehum, 48000);
        ASSERT_EQ(table.size(), rows.size());
        EXPECT_EQ(table[harmonics], expected) << value;
        if (harmonics != 0) {
            EXPECT_EQ(table[0], rows[0].initial);
        }
    }
}

TEST(LiveRackStep, KindsAndTypes) {
    EXPECT_EQ(liveBuiltinType(EffectKind::eq), 1);
    EXPECT_EQ(liveBuiltinType(EffectKind::parametric), 0);
    EXPECT_EQ(liveBuiltinType(EffectKind::multiband), 17);
    EXPECT_FALSE(liveBuiltinType(EffectKind::vst3));
    const PcmFormat format = PcmFormat::standard(48000, 2);
    for (EffectKind kind : {EffectKind::vst3, EffectKind::audioUnit}) {
        try {
            LiveRackStep step(RackEffect(kind), format, nullptr, nullptr);
            ADD_FAILURE() << "a plug-in slot without its plug-in ran";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), "This effect cannot run live.");
        }
    }
}
