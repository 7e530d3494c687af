#include "main/plugins/PluginRender.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/AudioTool.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2Unit.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/TimePitchUnit.hpp"
#include "tests/support/Sanitized.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <thread>

#if TQ_ADDRESS_SANITIZED
#include <sanitizer/lsan_interface.h>
#endif

namespace tq {
namespace {

using namespace tq::testing;

AudioClip constantClip(std::vector<float> levels, std::size_t frames, double rate) {
    std::vector<Samples> channels;
    for (float level : levels)
        channels.emplace_back(frames, level);
    return AudioClip::fromSamples(std::move(channels), rate);
}

AudioClip rampClip(std::size_t channels, std::size_t frames, double rate) {
    std::vector<Samples> samples(channels, Samples(frames));
    for (std::size_t c = 0; c < channels; ++c)
        for (std::size_t i = 0; i < frames; ++i)
            samples[c][i] = float(c ? -1.0 : 1.0) * float(i % 1000) / 1000.0f;
    return AudioClip::fromSamples(std::move(samples), rate);
}

std::string renderError(const AudioClip& clip, EffectUnit& unit,
                        std::optional<std::int64_t> frames = std::nullopt) {
    try {
        renderAudioUnit(clip, unit, frames);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "";
}

std::shared_ptr<LV2Unit> delayUnit(float frames) {
    std::shared_ptr<LV2Unit> unit = LV2Unit::instantiate(kLatencyDelay);
    if (unit) unit->setParameter(2, frames);
    return unit;
}

TEST(RenderAudioUnit, AttenuatesLikeTheUnitAndRepeatsExactly) {
    auto eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    eq->setParameter(kEqGain, -6);
    const AudioClip clip = constantClip({0.25f, -0.125f}, 8192, 44100);
    const AudioClip first = renderAudioUnit(clip, *eq);
    ASSERT_EQ(first.channelCount(), 2u);
    ASSERT_EQ(first.frames(), 8192);
    EXPECT_EQ(first.rate, 44100);
    EXPECT_NEAR(first.channel(0)[4096], 0.1252968, 1e-4);
    EXPECT_NEAR(first.channel(1)[4096], -0.0626484, 1e-4);
    EXPECT_FALSE(eq->attached());
    const AudioClip second = renderAudioUnit(clip, *eq);
    EXPECT_EQ(second.channel(0), first.channel(0));
    EXPECT_EQ(second.channel(1), first.channel(1));
}

TEST(RenderAudioUnit, CutsTheReportedLatencyAndRendersSilencePastTheEnd) {
    for (std::size_t channels : {1u, 2u}) {
        SCOPED_TRACE(channels);
        auto delay = delayUnit(512);
        ASSERT_TRUE(delay);
        const AudioClip clip = rampClip(channels, 10000, 44100);
        const AudioClip same = renderAudioUnit(clip, *delay);
        ASSERT_EQ(same.frames(), 10000);
        for (std::size_t c = 0; c < channels; ++c)
            EXPECT_EQ(same.channel(c), clip.channel(c));

        const AudioClip longer = renderAudioUnit(clip, *delay, 10000 + 5000);
        ASSERT_EQ(longer.frames(), 15000);
        for (std::size_t c = 0; c < channels; ++c) {
            EXPECT_TRUE(
                std::equal(clip.channel(c).begin(), clip.channel(c).end(), longer.channel(c).begin()));
            EXPECT_TRUE(std::all_of(longer.channel(c).begin() + 10000, longer.channel(c).end(),
                                    [](float s) { return s == 0; }));
        }
        const AudioClip shorter = renderAudioUnit(clip, *delay, 300);
        ASSERT_EQ(shorter.frames(), 300);
        EXPECT_TRUE(
            std::equal(shorter.channel(0).begin(), shorter.channel(0).end(), clip.channel(0).begin()));
    }
}

TEST(RenderAudioUnit, ZeroOutputFramesAndOneFrameClips) {
    auto eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    const AudioClip none = renderAudioUnit(constantClip({0.5f, 0.5f}, 100, 44100), *eq, 0);
    ASSERT_EQ(none.channelCount(), 2u);
    EXPECT_EQ(none.frames(), 0);
    const AudioClip one = renderAudioUnit(constantClip({0.5f}, 1, 48000), *eq);
    ASSERT_EQ(one.channelCount(), 1u);
    ASSERT_EQ(one.frames(), 1);
    EXPECT_FLOAT_EQ(one.channel(0)[0], 0.5f);
    EXPECT_EQ(renderError(constantClip({0.5f}, 10, 48000), *eq, -1), "Effect returned invalid audio.");
}

TEST(RenderAudioUnit, LatencyOfTenSecondsPassesAndOneFrameMoreFails) {
    const AudioClip clip = rampClip(1, 50, 1000);
    auto exact = delayUnit(10000);
    ASSERT_TRUE(exact);
    const AudioClip result = renderAudioUnit(clip, *exact);
    EXPECT_EQ(result.channel(0), clip.channel(0));
    auto over = delayUnit(10001);
    EXPECT_EQ(renderError(clip, *over), "Effect latency exceeds 10 seconds.");
    EXPECT_FALSE(over->attached());
}

TEST(RenderAudioUnit, RefusesUnsupportedSourcesBeforeTouchingTheUnit) {
    auto eq = LV2Unit::instantiate(kBandEq);
    ASSERT_TRUE(eq);
    eq->setFormat(22050, 1);
    AudioClip uneven = AudioClip::fromSamples({Samples(10, 0.1f), Samples(9, 0.1f)}, 44100);
    struct Case {
        const char* label;
        AudioClip clip;
    } cases[] = {
        {"three channels", constantClip({0.1f, 0.1f, 0.1f}, 10, 44100)},
        {"no channels", AudioClip({}, 44100)},
        {"empty first channel", constantClip({0.1f, 0.1f}, 0, 44100)},
        {"uneven channels", uneven},
        {"zero rate", constantClip({0.1f}, 10, 0)},
        {"NaN rate", constantClip({0.1f}, 10, NAN)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(renderError(c.clip, *eq), "Unsupported source format.");
        EXPECT_FALSE(eq->attached());
        EXPECT_EQ(eq->sampleRate(), 22050);
    }
}

// A unit standing in for the engine's behaviours that no real plug-in shows on request: extra
// buses, declined and empty render calls, error statuses.
class ScriptedUnit final : public EffectUnit {
  public:
    int inputs = 1;
    int declines = 0, empties = 0;
    UnitRenderStatus failure = UnitRenderStatus::success;
    bool throwing = false;
    int calls = 0;

    std::string name() const override { return "Scripted"; }
    UnitComponent component() const override { return {kEffectUnitType, 1, 2}; }
    int inputBusCount() const override { return inputs; }
    int outputBusCount() const override { return 1; }
    void setFormat(double rate, std::uint32_t channels) override { rate_ = rate, channels_ = channels; }
    double sampleRate() const override { return rate_; }
    std::uint32_t channelCount() const override { return channels_; }
    void reset() override {}
    double latency() const override { return 0; }
    UnitRenderStatus render(std::uint32_t frames, float* const* output, UnitInput& input,
                            std::uint32_t& produced) override {
        ++calls;
        produced = 0;
        if (throwing) throw pluginError("The unit broke.");
        if (failure != UnitRenderStatus::success) return failure;
        if (declines > 0) return --declines, UnitRenderStatus::cannotDoInCurrentContext;
        if (empties > 0) return --empties, UnitRenderStatus::insufficientDataFromInputNode;
        input.pull(output, frames);
        produced = frames;
        return UnitRenderStatus::success;
    }
    std::optional<std::vector<std::uint8_t>> fullState() override { return std::nullopt; }
    void setFullState(const std::vector<std::uint8_t>&) override {}
    std::vector<UnitParameter> parameters() const override { return {}; }
    void setParameter(std::uint64_t, float) override {}
    void setBypassed(bool) override {}
    bool bypassed() const override { return false; }

  private:
    double rate_ = 44100;
    std::uint32_t channels_ = 2;
};

TEST(RenderAudioUnit, RetriesDeclinedAndEmptyCallsUpToThirtyThreeAttempts) {
    const AudioClip clip = rampClip(2, 5000, 44100);
    struct Case {
        const char* label;
        int declines, empties;
        const char* error;
    } cases[] = {
        {"32 declines", 32, 0, ""},
        {"33 declines", 33, 0, "Effect repeatedly declined offline rendering."},
        {"32 empty", 0, 32, ""},
        {"33 empty", 0, 33, "Effect produced no audio."},
        {"20 declines then 12 empty", 20, 12, ""},
        {"20 declines then 13 empty", 20, 13, "Effect produced no audio."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ScriptedUnit unit;
        unit.declines = c.declines;
        unit.empties = c.empties;
        EXPECT_EQ(renderError(clip, unit), c.error);
        EXPECT_FALSE(unit.attached());
    }
    ScriptedUnit unit;
    unit.declines = 32;
    EXPECT_EQ(renderAudioUnit(clip, unit).channel(1), clip.channel(1));
}

TEST(RenderAudioUnit, ReportsBusesStatusesAndUnitErrors) {
    const AudioClip clip = rampClip(1, 100, 44100);
    ScriptedUnit sidechain;
    sidechain.inputs = 2;
    EXPECT_EQ(renderError(clip, sidechain),
              "Only single-input, single-output effects are supported; sidechains "
              "and instruments need separate routing.");
    EXPECT_EQ(sidechain.calls, 0);
    ScriptedUnit instrument;
    instrument.inputs = 0;
    EXPECT_NE(renderError(clip, instrument).find("Only single-input"), std::string::npos);

    struct Case {
        UnitRenderStatus status;
        const char* error;
    } cases[] = {
        {UnitRenderStatus::error, "Audio engine reported a rendering error."},
        {UnitRenderStatus(7), "Unsupported rendering status."},
    };
    for (const auto& c : cases) {
        ScriptedUnit unit;
        unit.failure = c.status;
        EXPECT_EQ(renderError(clip, unit), c.error);
        EXPECT_FALSE(unit.attached());
    }
    ScriptedUnit throwing;
    throwing.throwing = true;
    EXPECT_EQ(renderError(clip, throwing), "The unit broke.");
    EXPECT_FALSE(throwing.attached());

    ScriptedUnit busy;
    ASSERT_TRUE(busy.attach());
    EXPECT_EQ(renderError(clip, busy), "Effect is in use elsewhere.");
    EXPECT_TRUE(busy.attached());
    EXPECT_EQ(busy.calls, 0);
}

// Zero crossings per second of a channel, a plain estimate of its frequency.
double frequency(const Samples& samples, double rate, std::size_t from, std::size_t to) {
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    return crossings / 2.0 / (double(to - from) / rate);
}

TEST(RenderAudioUnit, TimePitchChangesLengthOrPitchAlone) {
    const double rate = 44100;
    Samples sine(44100);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = float(0.5 * std::sin(2 * M_PI * 440 * double(i) / rate));
    const AudioClip clip = AudioClip::fromSamples({sine}, rate);

    TimePitchUnit faster;
    faster.setParameter(0, 2);
    const auto wanted = std::int64_t(std::ceil(double(clip.frames()) / 2));
    const AudioClip half = renderAudioUnit(clip, faster, wanted);
    ASSERT_EQ(half.frames(), wanted);
    EXPECT_NEAR(frequency(half.channel(0), rate, 4000, 18000), 440, 15);

    TimePitchUnit higher;
    higher.setParameter(1, 1200);
    const AudioClip octave = renderAudioUnit(clip, higher);
    ASSERT_EQ(octave.frames(), clip.frames());
    EXPECT_NEAR(frequency(octave.channel(0), rate, 8000, 36000), 880, 25);
    const AudioClip again = renderAudioUnit(clip, higher);
    EXPECT_EQ(again.channel(0), octave.channel(0));
}

// The same plug-in, settings and audio through lv2apply (Debian's lilv-utils) and through the
// renderer: the results must agree. lv2apply runs one frame per call, so the cases are plug-ins
// whose output does not depend on the block size (mda Leslie and Degrade do).
TEST(RenderAudioUnit, AgreesWithLv2applyOnDebianPlugins) {
    const ScratchFolder scratch;
    const std::string& folder = scratch.path();
    const double rate = 44100;
    Samples left(30000), right(30000);
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = float(0.4 * std::sin(2 * M_PI * 220 * double(i) / rate) +
                        0.1 * std::sin(2 * M_PI * 3000 * double(i) / rate));
        right[i] = float(0.3 * std::sin(2 * M_PI * 330 * double(i) / rate));
    }
    const AudioClip clip = AudioClip::fromSamples({left, right}, rate);
    const std::string input = folder + "/stereo-44100-30000-frames.wav";
    {
        const auto bytes = clip.wav(true);
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    struct Case {
        const char* plugin;
        std::vector<std::pair<std::string, float>> controls;
    } cases[] = {
        {"Overdrive", {{"drive", 0.8f}, {"muffle", 0.3f}}},
        {"Delay", {{"l_delay", 0.1f}, {"feedback", 0.5f}}},
        {"Stereo", {}},
        {"RezFilter", {}},
        {"Combo", {}},
        {"Bandisto", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        const std::string uri = std::string("http://drobilla.net/plugins/mda/") + c.plugin;
        const std::string output = folder + "/lv2apply-" + c.plugin + ".wav";
        std::vector<std::string> arguments = {"-i", input, "-o", output};
        for (const auto& [symbol, value] : c.controls)
            arguments.insert(arguments.end(), {"-c", symbol, std::to_string(value)});
        arguments.push_back(uri);
        runAudioTool("/usr/bin/lv2apply", arguments, 60);
        const AudioClip reference = AudioClip::read(output);

        auto unit = LV2Unit::instantiate(uri);
        ASSERT_TRUE(unit);
        for (const auto& parameter : unit->parameters())
            for (const auto& [symbol, value] : c.controls)
                if (parameter.identifier == symbol) unit->setParameter(parameter.address, value);
        const AudioClip ours = renderAudioUnit(clip, *unit);
        ASSERT_EQ(reference.channelCount(), 2u);
        ASSERT_EQ(reference.frames(), ours.frames());
        double worst = 0;
        for (std::size_t ch = 0; ch < 2; ++ch)
            for (std::size_t i = 0; i < left.size(); ++i)
                worst = std::max(worst, double(std::fabs(reference.channel(ch)[i] - ours.channel(ch)[i])));
        EXPECT_LT(worst, 1e-5);
    }
}

} // namespace
} // namespace tq

namespace tq {
namespace {

// Every installed effect (mda, x42 and the fixtures) either renders the clip at full length or is
// refused with the routing message; none crashes, hangs or returns a partial result. x42's
// plug-ins ask for atom buffers larger than the default, so this also covers port sizing.
TEST(RenderAudioUnit, EveryInstalledEffectRendersOrIsRefusedCleanly) {
#if TQ_ADDRESS_SANITIZED
    // A few of the system's plug-ins keep memory after they are freed and unloaded. That memory is
    // theirs, and LeakSanitizer cannot name an unloaded module to suppress it, so leak checking
    // is off for this sweep alone; the mda and fixture renders of the other tests keep it.
    const __lsan::ScopedDisabler leaksOfTheSystemsPlugins;
#endif
    const AudioClip clip = AudioClip::fromSamples({Samples(9000, 0.1f), Samples(9000, -0.1f)}, 48000);
    int rendered = 0;
    for (const auto& effect : LV2World::shared().effects()) {
        SCOPED_TRACE(effect.uri);
        auto unit = LV2Unit::instantiate(effect.uri);
        if (!unit) continue; // needs a host feature we do not offer (the convolvers' worker)
        try {
            const AudioClip result = renderAudioUnit(clip, *unit);
            EXPECT_EQ(result.frames(), clip.frames());
            EXPECT_EQ(result.channelCount(), 2u);
            ++rendered;
        } catch (const PluginError& error) {
            EXPECT_NE(std::string(error.what()).find("Only single-input"), std::string::npos) << error.what();
        }
    }
    EXPECT_GT(rendered, 40);
}

// Renders on several threads at once, each with its own unit, give what one thread gives.
TEST(RenderAudioUnit, ConcurrentRendersOfSeparateUnitsAgree) {
    const AudioClip clip = rampClip(2, 20000, 44100);
    auto reference = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Combo");
    ASSERT_TRUE(reference);
    const AudioClip expected = renderAudioUnit(clip, *reference);
    std::vector<AudioClip> results(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            auto unit = LV2Unit::instantiate("http://drobilla.net/plugins/mda/Combo");
            results[t] = renderAudioUnit(clip, *unit);
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& result : results)
        EXPECT_EQ(result.channel(1), expected.channel(1));
}

} // namespace
} // namespace tq
