#include "main/plugins/RackRender.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/plugins/PluginRender.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2Unit.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace tq {
namespace {

using namespace tq::testing;

AudioClip noiseClip(std::size_t channels, std::size_t frames, double rate, std::uint32_t seed = 3) {
    std::vector<Samples> samples(channels, Samples(frames));
    for (auto& channel : samples)
        for (float& s : channel)
            s = float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24) - 0.5f;
    return AudioClip::fromSamples(std::move(samples), rate);
}

std::string renderErrorRackRender(const AudioClip& clip, const std::vector<RackEffect>& rack,
                        std::optional<TimeRange> selection = std::nullopt, double tail = 0,
                        const RackUnits& units = {}) {
    try {
        renderRackAudio(clip, rack, selection, tail, units);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

RackEffect disabled(RackEffect effect) {
    effect.enabled = false;
    return effect;
}

// An Audio Unit slot with the fixture EQ at a global gain, and its unit.
std::pair<RackEffect, std::shared_ptr<EffectUnit>> eqSlot(float gain) {
    std::shared_ptr<EffectUnit> unit = LV2Unit::instantiate(kBandEq);
    unit->setParameter(kEqGain, gain);
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = RackPluginDescriptor{"Fixture Band EQ", kEffectUnitType, 1, 2, std::nullopt, {}};
    return {slot, unit};
}

TEST(RenderRackAudio, WithoutEnabledSlotsGivesTheInputBackUnchecked) {
    // 600.01 s: over the limit, yet nothing renders, so nothing is checked.
    const AudioClip clip = noiseClip(1, 60001, 100);
    const AudioClip result = renderRackAudio(
        clip, {disabled(RackEffect(EffectKind::delay)), disabled(RackEffect(EffectKind::audioUnit))},
        std::nullopt, 3, {});
    EXPECT_EQ(result.channels[0], clip.channels[0]);
    EXPECT_EQ(renderRackAudio(clip, {}, TimeRange{1, 2}, 0, {}).channels[0], clip.channels[0]);
}

TEST(RenderRackAudio, AppendsATailOnlyForWholeClipsWithASlotThatEarnsOne) {
    const double rate = 1000;
    const AudioClip clip = noiseClip(2, 2000, rate);
    auto [eq, unit] = eqSlot(0);
    const RackUnits units{{eq.id, unit}};
    struct Case {
        const char* label;
        std::vector<RackEffect> rack;
        double tail;
        std::int64_t added;
    } cases[] = {
        {"delay, tail 5 s", {RackEffect(EffectKind::delay)}, 5, 3000},
        {"delay, tail 1.5 s", {RackEffect(EffectKind::delay)}, 1.5, 1500},
        {"reverb, tail 0.0015 s rounds down", {RackEffect(EffectKind::reverb)}, 0.0015, 1},
        {"Audio Unit slot", {eq}, 3, 3000},
        {"disabled reverb, compressor",
         {disabled(RackEffect(EffectKind::reverb)), RackEffect(EffectKind::compressor)},
         3,
         0},
        {"delay, tail 0", {RackEffect(EffectKind::delay)}, 0, 0},
        {"delay, negative tail", {RackEffect(EffectKind::delay)}, -2, 0},
        {"delay, NaN tail", {RackEffect(EffectKind::delay)}, NAN, 0},
        {"delay, infinite tail", {RackEffect(EffectKind::delay)}, INFINITY, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const AudioClip result = renderRackAudio(clip, c.rack, std::nullopt, c.tail, units);
        EXPECT_EQ(result.channelCount(), 2u);
        EXPECT_EQ(result.frames(), clip.frames() + c.added);
        EXPECT_EQ(result.rate, rate);
    }
    // The tail of the Audio Unit slot is the EQ's silence: the clip comes back with zeros after it.
    const AudioClip flat = renderRackAudio(clip, {eq}, std::nullopt, 3, units);
    EXPECT_TRUE(std::equal(clip.channel(1).begin(), clip.channel(1).end(), flat.channel(1).begin()));
    EXPECT_EQ(flat.channel(1).back(), 0.0f);
}

TEST(RenderRackAudio, ASelectionIsReplacedInPlaceWithoutTail) {
    const double rate = 44100;
    const AudioClip clip = noiseClip(2, 44100, rate);
    auto [eq, unit] = eqSlot(-6);
    const RackUnits units{{eq.id, unit}};
    const std::vector<RackEffect> rack = {RackEffect(EffectKind::delay), eq};
    const TimeRange selection{0.25, 0.5};
    const AudioClip result = renderRackAudio(clip, rack, selection, 3, units);
    ASSERT_EQ(result.frames(), clip.frames());
    const FrameRange range = clip.bounds(selection);
    const AudioClip expected = renderAudioUnit(effectProcessed(clip.trim(selection), rack[0]), *unit);
    for (std::size_t c = 0; c < 2; ++c) {
        const Samples& in = clip.channel(c);
        const Samples& out = result.channel(c);
        EXPECT_TRUE(std::equal(in.begin(), in.begin() + range.start, out.begin()));
        EXPECT_TRUE(std::equal(in.begin() + range.end, in.end(), out.begin() + range.end));
        EXPECT_TRUE(
            std::equal(expected.channel(c).begin(), expected.channel(c).end(), out.begin() + range.start));
    }
}

TEST(RenderRackAudio, MixedSlotsRenderInRackOrderAndRepeatBitForBit) {
    const AudioClip clip = noiseClip(2, 30000, 48000);
    auto [quiet, quietUnit] = eqSlot(-6);
    std::shared_ptr<EffectUnit> delayUnit = LV2Unit::instantiate(kLatencyDelay);
    delayUnit->setParameter(2, 300);
    RackEffect delaySlot(EffectKind::audioUnit);
    const RackUnits units{{quiet.id, quietUnit}, {delaySlot.id, delayUnit}};
    RackEffect compressor(EffectKind::compressor), highpass(EffectKind::highpass);
    const std::vector<RackEffect> rack = {compressor, disabled(RackEffect(EffectKind::reverb)),
                                          quiet,      disabled(RackEffect(EffectKind::vst3)),
                                          delaySlot,  highpass};

    const AudioClip first = renderRackAudio(clip, rack, std::nullopt, 0, units);
    const AudioClip expected = effectProcessed(
        renderAudioUnit(renderAudioUnit(effectProcessed(clip, compressor), *quietUnit), *delayUnit),
        highpass);
    ASSERT_EQ(first.frames(), clip.frames());
    const AudioClip second = renderRackAudio(clip, rack, std::nullopt, 0, units);
    for (std::size_t c = 0; c < 2; ++c) {
        EXPECT_EQ(first.channel(c), expected.channel(c));
        EXPECT_EQ(second.channel(c), first.channel(c));
    }
    EXPECT_FALSE(quietUnit->attached());
}

TEST(RenderRackAudio, LimitsCountTheRenderInputIncludingItsTail) {
    RackEffect delay(EffectKind::delay);
    auto [eq, unit] = eqSlot(0);
    const RackUnits units{{eq.id, unit}};
    const char* limit = "Rack output exceeds the 10-minute / 256 MB limit.";
    struct Case {
        const char* label;
        AudioClip clip;
        std::vector<RackEffect> rack;
        std::optional<TimeRange> selection;
        double tail;
        const char* error;
    } cases[] = {
        {"600 s", noiseClip(1, 600000, 1000), {eq}, std::nullopt, 0, ""},
        {"600 s and a frame", noiseClip(1, 600001, 1000), {eq}, std::nullopt, 0, limit},
        {"599 s and a 3 s tail", noiseClip(1, 59900, 100), {delay}, std::nullopt, 3, limit},
        {"599 s and a tail of a kind without one",
         noiseClip(1, 59900, 100),
         {RackEffect(EffectKind::compressor)},
         std::nullopt,
         3,
         ""},
        {"long clip, short selection", noiseClip(1, 60100, 100), {delay}, TimeRange{1, 2}, 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(renderErrorRackRender(c.clip, c.rack, c.selection, c.tail, units), c.error);
    }
    // 33,554,433 stereo frames at 96 kHz (349.5 s) hold one sample pair too many; both channels
    // share one buffer to keep the test small.
    auto big = std::make_shared<const Samples>(33554433, 0.0f);
    EXPECT_EQ(renderErrorRackRender(AudioClip({big, big}, 96000), {eq}, std::nullopt, 0, units), limit);
    EXPECT_FALSE(unit->attached());
}

TEST(RenderRackAudio, NamesMissingPluginsAndStopsAtTheFirstFailure) {
    const AudioClip clip = noiseClip(2, 1000, 44100);
    const Samples before = clip.channel(0);
    RackEffect named(EffectKind::audioUnit);
    named.plugin = RackPluginDescriptor{"Fixture Band EQ", kEffectUnitType, 1, 2, std::nullopt, {}};
    RackEffect bare(EffectKind::audioUnit);
    RackEffect vst3WithName(EffectKind::audioUnit);
    vst3WithName.vst3 = VST3Descriptor{"/nowhere/Gain.vst3", std::string(32, 'a'), "Gain", {}};
    vst3WithName.plugin = named.plugin;
    RackEffect vst3(EffectKind::vst3);
    RackEffect scanned(EffectKind::vst3);
    scanned.vst3 = VST3Descriptor{"/nowhere/Gain.vst3", std::string(32, 'a'), "Gain", {}};
    struct Case {
        const char* label;
        std::vector<RackEffect> rack;
        std::string error;
    } cases[] = {
        {"named",
         {RackEffect(EffectKind::compressor), named},
         "Fixture Band EQ is unavailable. Install it or bypass its rack slot."},
        {"without descriptors", {bare}, "LV2 plug-in… is unavailable. Install it or bypass its rack slot."},
        {"VST3 name first", {vst3WithName}, "Gain is unavailable. Install it or bypass its rack slot."},
        {"VST3 without state", {vst3}, "Missing VST3 state."},
        {"VST3 not in the catalogue",
         {scanned},
         "Gain is unavailable: it is not a scanned effect of the VST3 folders."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(renderErrorRackRender(clip, c.rack), c.error);
        EXPECT_EQ(clip.channel(0), before);
    }
    // A unit for another slot does not stand in.
    auto [eq, unit] = eqSlot(0);
    EXPECT_NE(renderErrorRackRender(clip, {named}, std::nullopt, 0, {{eq.id, unit}}), "");
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// The rack as it rendered before slots worked in place: each slot's renderer over the last output.
AudioClip chained(AudioClip audio, const std::vector<RackEffect>& rack, const RackUnits& units) {
    for (const RackEffect& effect : rack) {
        if (!effect.enabled) continue;
        if (effect.kind == EffectKind::audioUnit)
            audio = renderAudioUnit(audio, *units.at(effect.id));
        else
            audio = effectProcessed(audio, effect);
    }
    return audio;
}

AudioClip padded(const AudioClip& clip, std::size_t frames) {
    std::vector<Samples> rows;
    for (const Channel& channel : clip.channels) {
        rows.push_back(*channel);
        rows.back().resize(rows.back().size() + frames, 0.0f);
    }
    return AudioClip::fromSamples(std::move(rows), clip.rate);
}

TEST(RenderRackAudio, SlotsWorkingInPlaceRenderWhatEachRendererGives) {
    // Loud noise, so that the compressor and the limiter act.
    AudioClip clip = noiseClip(2, 24000, 48000, 11);
    for (Channel& channel : clip.channels) {
        Samples louder = *channel;
        for (float& s : louder)
            s *= 3;
        channel = std::make_shared<const Samples>(std::move(louder));
    }
    std::shared_ptr<EffectUnit> mda = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Combo");
    ASSERT_TRUE(mda);
    RackEffect mdaSlot(EffectKind::audioUnit);
    const RackUnits units{{mdaSlot.id, mda}};
    const RackEffect highpass(EffectKind::highpass, {{"slope", 2}}), compressor(EffectKind::compressor),
        limiter(EffectKind::limiter);
    std::vector<std::pair<std::string, std::vector<RackEffect>>> racks = {
        {"Clean voice", {RackEffect(EffectKind::highpass), compressor, limiter}},
        {"in place around an LV2 slot", {highpass, mdaSlot, compressor, disabled(limiter), limiter}},
        {"a disabled first slot", {disabled(compressor), RackEffect(EffectKind::delay), limiter}},
    };
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind == EffectKind::vst3 || kind == EffectKind::audioUnit) continue;
        const std::string name(kind.rawValue());
        racks.push_back({name + " alone", {RackEffect(kind)}});
        racks.push_back({name + " between", {limiter, RackEffect(kind), compressor}});
    }
    for (const auto& [label, rack] : racks) {
        SCOPED_TRACE(label);
        // Whole, with a tail when a slot earns one; and over a selection.
        const AudioClip whole = renderRackAudio(clip, rack, std::nullopt, 0.25, units);
        const bool tail = whole.frames() > clip.frames();
        const AudioClip expected = chained(tail ? padded(clip, 12000) : clip, rack, units);
        ASSERT_EQ(whole.channelCount(), expected.channelCount());
        for (std::size_t c = 0; c < whole.channelCount(); ++c)
            EXPECT_EQ(whole.channel(c), expected.channel(c));
        const TimeRange selection{0.1, 0.3};
        const AudioClip part = renderRackAudio(clip, rack, selection, 0, units);
        const AudioClip expectedPart = chained(clip.trim(selection), rack, units);
        const FrameRange range = clip.bounds(selection);
        for (std::size_t c = 0; c < part.channelCount(); ++c)
            EXPECT_TRUE(std::equal(expectedPart.channel(c).begin(), expectedPart.channel(c).end(),
                                   part.channel(c).begin() + range.start));
    }

    // "Clean voice" written to a float WAV and read back is the chained render, sample for sample.
    const std::string file = ::testing::TempDir() + "tq-rack-in-place.wav";
    renderRackAudio(clip, racks[0].second, std::nullopt, 0, units).writeWav(file, true);
    const AudioClip read = AudioClip::read(file);
    std::remove(file.c_str());
    const AudioClip expected = chained(clip, racks[0].second, units);
    for (std::size_t c = 0; c < 2; ++c)
        EXPECT_EQ(read.channel(c), expected.channel(c));
}

} // namespace
} // namespace tq
