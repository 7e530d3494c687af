// Dispatch, the cancellation protocol shared by every kind, and rack chains.
#include "main/audio/render/EffectRenderer.hpp"
#include "RenderTestSupport.hpp"

#include <gtest/gtest.h>

namespace tq {
namespace {

using namespace tq::test;

std::vector<EffectKind> builtinKinds() {
    std::vector<EffectKind> kinds;
    for (EffectKind kind : EffectKind::allCases())
        if (!kind.isPlugin()) kinds.push_back(kind);
    return kinds;
}

AudioClip stereoProgramme(double rate, int64_t frames) {
    return clipOf({programme(rate, frames, 1), programme(rate, frames, 2)}, rate);
}

TEST(EffectRenderer, EveryKindChangesTheSignalAndKeepsItsShape) {
    const AudioClip input = stereoProgramme(48000, 9000);
    for (EffectKind kind : builtinKinds()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const AudioClip output = effectProcessed(input, audibleSlot(kind));
        ASSERT_EQ(output.channelCount(), 2u);
        EXPECT_EQ(output.rate, 48000);
        EXPECT_EQ(output.frames(), input.frames());
        EXPECT_EQ(output.channel(1).size(), input.channel(1).size());
        EXPECT_FALSE(sameSamples(output, input));
        EXPECT_EQ(*input.channels[0], programme(48000, 9000, 1)) << "the input clip was written";
    }
}

TEST(EffectRenderer, DisabledSlotsCancelledRendersAndPluginSlotsGiveBackTheInput) {
    const AudioClip input = stereoProgramme(44100, 5000);
    for (EffectKind kind : EffectKind::allCases()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        RackEffect off = audibleSlot(kind);
        off.enabled = false;
        CountingCancel never;
        EXPECT_TRUE(sameBuffers(effectProcessed(input, off, never.test()), input));
        EXPECT_EQ(never.calls, 0) << "a disabled slot asks nothing";

        CountingCancel already{0, 1};
        EXPECT_TRUE(sameBuffers(effectProcessed(input, audibleSlot(kind), already.test()), input));
    }
}

// Cancellation at any poll, for every kind: the input comes back untouched, even when the test
// answers true just once (a routine must act on the answer it got, not ask again).
TEST(EffectRenderer, CancellingAtAnyPollLeavesTheInputUntouched) {
    for (size_t channels : {1u, 3u}) {
        std::vector<Samples> samples;
        for (size_t c = 0; c < channels; ++c)
            samples.push_back(programme(48000, 3 * 4096 + 100, unsigned(c + 3)));
        const AudioClip input = clipOf(samples, 48000);
        for (EffectKind kind : builtinKinds()) {
            SCOPED_TRACE(std::string(kind.rawValue()) + " with " + std::to_string(channels) + " channels");
            const RackEffect effect = audibleSlot(kind);
            CountingCancel counter;
            const AudioClip full = effectProcessed(input, effect, counter.test());
            ASSERT_GE(counter.calls, 3) << "polls before, during and after the work";
            for (bool oneShot : {false, true}) {
                for (int at = 1; at <= counter.calls; ++at) {
                    CountingCancel cancel{0, at, oneShot};
                    const AudioClip output = effectProcessed(input, effect, cancel.test());
                    ASSERT_TRUE(sameSamples(output, input))
                        << "cancelled at poll " << at << (oneShot ? " once" : "");
                    if (!oneShot) {
                        EXPECT_EQ(cancel.calls, at) << "work went on after poll " << at;
                    }
                }
            }
        }
    }
}

// The renderer's own kinds poll once before the work, at frames 0, 4096, 8192, ... of every pass
// and once after it; kinds that work channel by channel restart their count for each channel.
TEST(EffectRenderer, PollsEvery4096FramesOfEachPass) {
    const int64_t frames = 2 * 4096 + 1; // frames 0, 4096 and 8192 poll
    const AudioClip stereo = clipOf({programme(48000, frames, 1), programme(48000, frames, 2)}, 48000);
    struct Case {
        EffectKind kind;
        int polls;
    } cases[] = {
        {EffectKind::compressor, 1 + 3 + 1},
        {EffectKind::limiter, 1 + 3 + 3 + 1}, // two passes over the frames
        {EffectKind::delay, 1 + 3 + 3 + 1},   // each channel on its own
        {EffectKind::reverb, 1 + 3 + 3 + 1},
        {EffectKind::tremolo, 1 + 1 + 3 + 1}, // through the modulation dispatcher
        {EffectKind::chorus, 1 + 1 + 3 + 3 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.rawValue()));
        CountingCancel counter;
        effectProcessed(stereo, slot(c.kind), counter.test());
        EXPECT_EQ(counter.calls, c.polls);
    }
}

TEST(EffectRenderer, ClipsWithoutSamplesComeBackUnchanged) {
    const AudioClip none({}, 48000);
    const AudioClip empty = clipOf({Samples{}, Samples{}}, 48000);
    for (EffectKind kind : builtinKinds()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        EXPECT_EQ(effectProcessed(none, audibleSlot(kind)).channelCount(), 0u);
        const AudioClip out = effectProcessed(empty, audibleSlot(kind));
        ASSERT_EQ(out.channelCount(), 2u);
        EXPECT_EQ(out.frames(), 0);
        EXPECT_EQ(out.rate, 48000);
    }
}

// AudioClip keeps its channels equally long, but its constructor cannot enforce it: a clip built
// with a short channel must not make any kind read or write past a buffer, and every channel keeps
// its length.
TEST(EffectRenderer, ChannelsOfUnequalLengthStayInsideTheirBuffers) {
    const AudioClip ragged =
        clipOf({programme(48000, 6000, 1), programme(48000, 2500, 2), programme(48000, 7000, 3)}, 48000);
    for (EffectKind kind : builtinKinds()) {
        SCOPED_TRACE(std::string(kind.rawValue()));
        const AudioClip out = effectProcessed(ragged, audibleSlot(kind));
        ASSERT_EQ(out.channelCount(), 3u);
        EXPECT_EQ(out.channel(0).size(), 6000u);
        EXPECT_EQ(out.channel(1).size(), 2500u);
        EXPECT_EQ(out.channel(2).size(), 7000u);
    }
}

TEST(EffectRenderer, ModulationDispatcherIgnoresOtherKinds) {
    const AudioClip input = stereoProgramme(48000, 2000);
    for (EffectKind kind : {EffectKind::compressor, EffectKind::highpass, EffectKind::eq, EffectKind::delay})
        EXPECT_TRUE(sameBuffers(modulationEffect(input, slot(kind), neverCancelled), input));
    EXPECT_FALSE(sameSamples(modulationEffect(input, slot(EffectKind::tremolo), neverCancelled), input));
}

TEST(RackRendered, NothingEnabledReturnsTheInput) {
    const AudioClip input = stereoProgramme(48000, 4800);
    EXPECT_TRUE(sameBuffers(rackRendered(input, {}, std::nullopt, 3), input));
    RackEffect off = slot(EffectKind::reverb);
    off.enabled = false;
    EXPECT_TRUE(sameBuffers(rackRendered(input, {off, off}, std::nullopt, 3), input));
}

TEST(RackRendered, TailIsAddedOnceForDelayAndReverbAndLimitedToFiveSeconds) {
    const AudioClip second = clipOf({sine(440, 48000, 48000, 0.5)}, 48000);
    struct Case {
        std::vector<EffectKind> kinds;
        double tail;
        int64_t frames;
    } cases[] = {
        {{EffectKind::reverb}, 3, 192000},      {{EffectKind::reverb}, 8, 288000},
        {{EffectKind::compressor}, 3, 48000},   {{EffectKind::delay, EffectKind::reverb}, 2, 144000},
        {{EffectKind::reverb}, 0, 48000},       {{EffectKind::reverb}, -1, 48000},
        {{EffectKind::reverb}, 0.00001, 48000},
    };
    for (const Case& c : cases) {
        std::vector<RackEffect> rack;
        for (EffectKind kind : c.kinds)
            rack.push_back(slot(kind));
        EXPECT_EQ(rackRendered(second, rack, std::nullopt, c.tail).frames(), c.frames)
            << c.kinds.front().rawValue() << " tail " << c.tail;
    }
    // A disabled reverb adds no tail, and a selection never gets one.
    RackEffect off = slot(EffectKind::reverb);
    off.enabled = false;
    EXPECT_EQ(rackRendered(second, {off, slot(EffectKind::compressor)}, std::nullopt, 3).frames(), 48000);
    EXPECT_EQ(rackRendered(second, {slot(EffectKind::reverb)}, TimeRange{0.1, 0.5}, 3).frames(), 48000);
}

TEST(RackRendered, TheTailCarriesTheDecay) {
    const AudioClip burst = clipOf({sine(440, 48000, 4800, 0.8)}, 48000);
    const AudioClip out =
        rackRendered(burst, {slot(EffectKind::reverb, {{"decay", 2}, {"mix", 50}})}, std::nullopt, 1);
    ASSERT_EQ(out.frames(), 4800 + 48000);
    EXPECT_GT(rms(out.channel(0), 4800, 9600), 0.01);
}

TEST(RackRendered, AppliesEnabledSlotsInListOrder) {
    const AudioClip input = stereoProgramme(48000, 6000);
    const RackEffect drive = slot(EffectKind::saturation, {{"drive", 18}, {"mix", 100}});
    const RackEffect cut = slot(EffectKind::lowpass, {{"cutoff", 800}});
    RackEffect skipped = slot(EffectKind::tremolo, {{"depth", 100}});
    skipped.enabled = false;
    const AudioClip forward = rackRendered(input, {drive, skipped, cut}, std::nullopt, 0);
    EXPECT_TRUE(sameSamples(forward, effectProcessed(effectProcessed(input, drive), cut)));
    const AudioClip backward = rackRendered(input, {cut, drive}, std::nullopt, 0);
    EXPECT_TRUE(sameSamples(backward, effectProcessed(effectProcessed(input, cut), drive)));
    EXPECT_FALSE(sameSamples(forward, backward));
}

TEST(RackRendered, SelectionIsCrossfadedAtItsEdges) {
    const double rate = 48000;
    const AudioClip input = clipOf({programme(rate, 4000, 5), programme(rate, 4000, 6)}, rate);
    const RackEffect gain = slot(EffectKind::compressor, {{"ratio", 1}, {"makeup", 12}}); // a plain gain
    const TimeRange selection{1000 / rate, 2000 / rate}; // frames 1000 ..< 2000
    const AudioClip out = rackRendered(input, {gain}, selection, 5);
    ASSERT_EQ(out.frames(), 4000);
    const AudioClip processed = effectProcessed(input, gain);
    for (size_t c = 0; c < 2; ++c) {
        const Samples &x = input.channel(c), &y = out.channel(c), &p = processed.channel(c);
        for (size_t i = 0; i < 4000; ++i) {
            if (i < 1000 || i >= 2000) {
                ASSERT_EQ(y[i], x[i]) << "outside the selection at " << i;
            }
        }
        EXPECT_EQ(y[1000], x[1000]);
        EXPECT_EQ(y[1999], x[1999]);
        EXPECT_NEAR(y[1064], 0.5 * p[1064] + 0.5 * x[1064], 1e-6);
        for (size_t j = 128; j <= 871; ++j)
            ASSERT_NEAR(y[1000 + j], p[1000 + j], 1e-6) << "full effect at " << j;
        EXPECT_NE(y[1000 + 127], p[1000 + 127]);
    }
}

TEST(RackRendered, OneFrameSelectionChangesNothing) {
    const AudioClip input = stereoProgramme(48000, 3000);
    const AudioClip out = rackRendered(input, {slot(EffectKind::compressor, {{"makeup", 12}, {"ratio", 1}})},
                                       TimeRange{500 / 48000.0, 500 / 48000.0}, 0);
    EXPECT_TRUE(sameSamples(out, input));
}

TEST(RackRendered, SelectionRendersOnlyTheSelectedAudio) {
    // A delay over a selection echoes only what lies inside it: the loud burst before it never
    // reaches the output.
    const double rate = 48000;
    Samples s(48000, 0.0f);
    for (size_t i = 0; i < 2400; ++i)
        s[i] = 0.9f;
    const AudioClip input = clipOf({s}, rate);
    const AudioClip out =
        rackRendered(input, {slot(EffectKind::delay, {{"time", 100}, {"mix", 80}})}, TimeRange{0.1, 0.9}, 0);
    EXPECT_EQ(peak(out.channel(0), 4800, 48000), 0.0);
}

} // namespace
} // namespace tq
