// Racks that mix VST3 slots (rendered by the real host helper against the stored catalogue),
// LV2 slots and built-in slots.
#include "HostTestSupport.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/plugins/VST3Render.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2Unit.hpp"
#include "tests/support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace tq {
namespace {

using namespace tq::hosttest;
using namespace tq::testing;

class RackVST3Slots : public ::testing::Test {
  protected:
    ScratchFolder scratch;
    std::string folder = scratch.file("vst3");
    EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    EnvGuard path{"TQ_VST3_PATH", folder};

    void SetUp() override {
        std::filesystem::create_directories(folder);
        copyTree(fixture("TqGain"), folder + "/TqGain.vst3");
        copyTree(fixture("TqLatency"), folder + "/TqLatency.vst3");
        // The stored catalogue, as the rack renderer reads it.
        ASSERT_EQ(scanVST3Bundles({}, false).catalogue.size(), 2u);
    }
    RackEffect vst3Slot(const std::string& name, const std::string& classID, const std::string& state) {
        RackEffect slot(EffectKind::vst3);
        slot.vst3 =
            VST3Descriptor{folder + "/" + name + ".vst3", classID, name, Bytes(state.begin(), state.end())};
        return slot;
    }
};

AudioClip sineClip(std::size_t frames, double rate) {
    Samples left(frames), right(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        left[i] = float(0.5 * std::sin(0.01 * double(i)));
        right[i] = float(0.25 * std::cos(0.003 * double(i)));
    }
    return AudioClip::fromSamples({left, right}, rate);
}

TEST_F(RackVST3Slots, HelperAndInProcessSlotsChainWithTailAndSelection) {
    const AudioClip clip = sineClip(20000, 44100);
    std::shared_ptr<EffectUnit> eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    eq->setParameter(kEqGain, 6);
    RackEffect eqSlot(EffectKind::audioUnit);
    const RackUnits units{{eqSlot.id, eq}};
    const RackEffect gain = vst3Slot("TqGain", kGainClass, gainState(0.5)); // -6 dB
    RackEffect latency(EffectKind::vst3);
    {
        const std::string file = scratch.file("latency-state");
        ASSERT_EQ(runHelper({"state", folder + "/TqLatency.vst3", kLatencyClass, file}), "");
        latency = vst3Slot("TqLatency", kLatencyClass, readFile(file));
    }
    const std::vector<RackEffect> rack = {gain, RackEffect(EffectKind::highpass), latency, eqSlot};

    // Whole clip: -6 dB, high-pass, latency compensated, +6 dB; the VST3 slots earn the tail.
    const AudioClip whole = renderRackAudio(clip, rack, std::nullopt, 0.5, units);
    ASSERT_EQ(whole.frames(), clip.frames() + 22050);
    std::vector<Samples> rows = {clip.channel(0), clip.channel(1)};
    for (auto& row : rows)
        row.resize(row.size() + 22050, 0.0f);
    const AudioClip padded = AudioClip::fromSamples(std::move(rows), clip.rate);
    const AudioClip expected = effectProcessed(renderVST3(*gain.vst3, padded), rack[1]);
    double worst = 0;
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < std::size_t(whole.frames()); ++i)
            worst = std::max(worst, double(std::fabs(whole.channel(c)[i] -
                                                     expected.channel(c)[i] * std::pow(10.0, 6.0 / 20))));
    EXPECT_LT(worst, 1e-5);

    // A selection: only its frames change, and no tail is added.
    const TimeRange selection{0.1, 0.2};
    const AudioClip part = renderRackAudio(clip, rack, selection, 3, units);
    ASSERT_EQ(part.frames(), clip.frames());
    const FrameRange range = clip.bounds(selection);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(std::equal(clip.channel(c).begin(), clip.channel(c).begin() + range.start,
                               part.channel(c).begin()));
        EXPECT_TRUE(std::equal(clip.channel(c).begin() + range.end, clip.channel(c).end(),
                               part.channel(c).begin() + range.end));
    }
    EXPECT_FALSE(std::equal(clip.channel(0).begin() + range.start, clip.channel(0).begin() + range.end,
                            part.channel(0).begin() + range.start));
}

TEST_F(RackVST3Slots, SlotsWorkingInPlaceAroundTheHelperRenderWhatEachRendererGives) {
    const AudioClip clip = sineClip(20000, 44100);
    const RackEffect gain = vst3Slot("TqGain", kGainClass, gainState(0.5));
    const RackEffect highpass(EffectKind::highpass), compressor(EffectKind::compressor),
        limiter(EffectKind::limiter, {{"drive", 12}});
    const AudioClip whole =
        renderRackAudio(clip, {highpass, gain, compressor, limiter}, std::nullopt, 0.5, {});
    std::vector<Samples> rows = {clip.channel(0), clip.channel(1)};
    for (auto& row : rows)
        row.resize(row.size() + 22050, 0.0f);
    const AudioClip padded = AudioClip::fromSamples(std::move(rows), clip.rate);
    const AudioClip expected = effectProcessed(
        effectProcessed(renderVST3(*gain.vst3, effectProcessed(padded, highpass)), compressor), limiter);
    ASSERT_EQ(whole.channelCount(), 2u);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ(whole.channel(c), expected.channel(c));
}

TEST_F(RackVST3Slots, AHelperFailureEndsTheRenderWithItsMessage) {
    const AudioClip clip = sineClip(1000, 44100);
    RackEffect broken = vst3Slot("TqGain", kGainClass, gainState(0.5));
    broken.vst3->classID = std::string(32, 'b');
    std::shared_ptr<EffectUnit> eq = LV2Unit::instantiate(kBandEq);
    RackEffect eqSlot(EffectKind::audioUnit);
    try {
        renderRackAudio(clip, {eqSlot, broken}, std::nullopt, 0, {{eqSlot.id, eq}});
        ADD_FAILURE() << "rendered";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "TqGain is unavailable: it is not a scanned effect of the VST3 folders.");
    }
    EXPECT_FALSE(eq->attached());
}

} // namespace
} // namespace tq
