// The section arrangement value: layout, fades, splits, slices, pruning, marker remapping and the
// validity rules, with render checked bit for bit against an independent numpy transcription.
#include "main/sections/SectionTimeline.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/sections/SectionCoding.hpp"
#include "main/sections/SelectionGainState.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace tq {
namespace {

using testsupport::ScratchFolder;

AudioClip ramp(int64_t frames, size_t channels = 1, double rate = 48000, float offset = 0) {
    std::vector<Samples> samples(channels);
    for (size_t k = 0; k < channels; ++k)
        for (int64_t i = 0; i < frames; ++i)
            samples[k].push_back(float(std::sin(0.01 * double(i) + double(k))) * 0.5f + offset);
    return AudioClip::fromSamples(std::move(samples), rate);
}

AudioClip constant(int64_t frames, float value, double rate = 48000) {
    return AudioClip::fromSamples({Samples(size_t(frames), value)}, rate);
}

// A timeline of one source per clip, each used whole by one section, in order.
SectionTimeline joined(const std::vector<AudioClip>& clips) {
    SectionTimeline timeline(clips.front(), "A");
    for (size_t i = 1; i < clips.size(); ++i) {
        const SectionTimeline other(clips[i], "B");
        timeline.sources.insert(other.sources.begin(), other.sources.end());
        timeline.sections.push_back(other.sections.front());
    }
    return timeline;
}

int errorCode(const std::function<void()>& run) {
    try {
        run();
    } catch (const FileError& error) {
        return error.code();
    }
    return 0;
}

TEST(SectionTimeline, FromClipRendersTheClipExactly) {
    const AudioClip clip = ramp(1000, 2);
    const SectionTimeline timeline(clip, "Intro");
    ASSERT_EQ(timeline.sections.size(), 1u);
    EXPECT_EQ(timeline.sections[0].name, "Intro");
    EXPECT_EQ(timeline.sections[0].upper, 1000);
    // The source shares the clip's buffers: no samples were copied.
    EXPECT_EQ(timeline.sources.begin()->second.channels()[0], clip.channels[0]);
    const AudioClip rendered = timeline.render();
    EXPECT_EQ(rendered.rate, clip.rate);
    for (size_t k = 0; k < 2; ++k)
        EXPECT_EQ(rendered.channel(k), clip.channel(k));
}

TEST(SectionTimeline, Layout) {
    struct Case {
        const char* name;
        int64_t first, second;
        double rate;
        bool automatic;
        double crossfadeMS;
        int64_t overlap;
    };
    const Case cases[] = {
        {"default 5 ms at 48 kHz", 4800, 4800, 48000, true, 5, 240},
        {"default 5 ms at 44.1 kHz", 4800, 4800, 44100, true, 5, 220},
        {"automatic off", 4800, 4800, 48000, false, 5, 0},
        {"zero crossfade", 4800, 4800, 48000, true, 0, 0},
        {"a short neighbour halves it", 100, 4800, 48000, true, 5, 50},
        {"an odd short section rounds down", 4800, 101, 48000, true, 5, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionTimeline timeline = joined({ramp(c.first, 1, c.rate), ramp(c.second, 1, c.rate)});
        timeline.automatic = c.automatic;
        timeline.crossfadeMS = c.crossfadeMS;
        const auto layout = timeline.placements();
        EXPECT_EQ(layout[1].overlap, c.overlap);
        EXPECT_EQ(layout[1].start, c.first - c.overlap);
        EXPECT_EQ(timeline.length(), c.first + c.second - c.overlap);
        EXPECT_EQ(timeline.render().frames(), timeline.length());
    }
}

TEST(SectionTimeline, SeamlessJoinsAndMoves) {
    SectionTimeline timeline(ramp(4800), "A");
    timeline.split(2400);
    ASSERT_EQ(timeline.sections.size(), 2u);
    EXPECT_EQ(timeline.placements()[1].overlap, 0);
    // Swapped, the halves no longer continue each other and get a crossfade; back, they do not.
    std::swap(timeline.sections[0], timeline.sections[1]);
    EXPECT_EQ(timeline.placements()[1].overlap, 240);
    std::swap(timeline.sections[0], timeline.sections[1]);
    EXPECT_EQ(timeline.placements()[1].overlap, 0);
}

TEST(SectionTimeline, LinearCrossfadeOfEqualLevelsStaysConstant) {
    SectionTimeline timeline = joined({constant(2000, 0.25f), constant(2000, 0.25f)});
    const AudioClip rendered = timeline.render();
    for (float sample : rendered.channel(0))
        EXPECT_NEAR(sample, 0.25f, 1e-6);
}

TEST(SectionTimeline, Fades) {
    const double rate = 48000;
    SectionTimeline timeline(constant(96000, 1.0f, rate), "A");
    timeline.sections[0].fadeIn = 1;
    const Samples faded = timeline.render().channel(0);
    EXPECT_EQ(faded[0], 0.0f);
    EXPECT_LT(faded[47998], 1.0f);
    EXPECT_EQ(faded[47999], 1.0f); // the 48,000th sample reaches full level
    // A fade longer than the envelope is cut to it; the last sample of a fade-out is exactly 0.
    timeline.sections[0].fadeIn = 0;
    timeline.sections[0].fadeOut = 5;
    const Samples out = timeline.render().channel(0);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_NEAR(out[0], 1.0f, 1e-9);
    EXPECT_LT(out[1], 1.0f);
}

TEST(SectionTimeline, SplitsKeepAudioAndEnvelope) {
    SectionTimeline timeline(ramp(4800, 2), "A");
    timeline.sections[0].fadeIn = 0.01;
    timeline.sections[0].fadeOut = 0.01;
    timeline.sections[0].gain = -6;
    const AudioClip before = timeline.render();
    struct Case {
        int64_t at;
        size_t sections;
    };
    // Inside the fade-in, in the middle, inside the fade-out; then positions that split nothing.
    for (const Case& c : {Case{200, 2}, Case{2400, 2}, Case{4700, 2}, Case{0, 1}, Case{4800, 1},
                          Case{9000, 1}, Case{-5, 1}}) {
        SCOPED_TRACE(c.at);
        SectionTimeline split = timeline;
        split.split(c.at);
        ASSERT_EQ(split.sections.size(), c.sections);
        const AudioClip after = split.render();
        EXPECT_EQ(after.channel(0), before.channel(0));
        EXPECT_EQ(after.channel(1), before.channel(1));
        if (c.sections == 2) {
            EXPECT_EQ(split.sections[0].id, timeline.sections[0].id);
            EXPECT_NE(split.sections[1].id, timeline.sections[0].id);
            EXPECT_EQ(split.sections[0].envelopeUpper, 4800);
            EXPECT_EQ(split.sections[1].envelopeLower, 0);
        }
    }
    // A split at the start of a section with no crossfade changes nothing.
    SectionTimeline twice = timeline;
    twice.split(2400);
    twice.split(2400);
    EXPECT_EQ(twice.sections.size(), 2u);
}

TEST(SectionTimeline, SplitInsideACrossfadeTakesTheLaterSection) {
    SectionTimeline timeline = joined({ramp(4800), ramp(4800, 1, 48000, 0.1f)});
    const Uuid later = timeline.sections[1].id;
    // The crossfade covers timeline samples 4560...4799; its last sample belongs to both.
    timeline.split(4799);
    ASSERT_EQ(timeline.sections.size(), 3u);
    EXPECT_EQ(timeline.sections[1].id, later);
    EXPECT_EQ(timeline.sections[1].upper, 239);
}

TEST(SectionTimeline, Slices) {
    SectionTimeline timeline = joined({ramp(4800), ramp(4800, 1, 48000, 0.1f)});
    for (AudioSection& section : timeline.sections) {
        section.fadeIn = 0.001;
        section.fadeOut = 0.001;
    }
    // Inside one section: one piece, no fades on the cut sides.
    auto inside = timeline.sliced(1000, 2000);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].lower, 1000);
    EXPECT_EQ(inside[0].upper, 2000);
    EXPECT_EQ(inside[0].fadeIn, 0);
    EXPECT_EQ(inside[0].fadeOut, 0);
    EXPECT_NE(inside[0].id, timeline.sections[0].id);
    // The whole arrangement: copies of every section with their fades.
    auto whole = timeline.sliced(0, timeline.length());
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].fadeIn, 0.001);
    EXPECT_EQ(whole[0].fadeOut, 0.001);
    // Inside the crossfade both neighbours give a piece; outside everything, nothing.
    EXPECT_EQ(timeline.sliced(4600, 4700).size(), 2u);
    EXPECT_TRUE(timeline.sliced(20000, 30000).empty());
}

TEST(SectionTimeline, PruneKeepsOnlyUsedSources) {
    SectionTimeline timeline = joined({ramp(100), ramp(100), ramp(100)});
    timeline.sections.erase(timeline.sections.begin() + 1);
    timeline.prune();
    EXPECT_EQ(timeline.sources.size(), 2u);
    for (const AudioSection& section : timeline.sections)
        EXPECT_TRUE(timeline.sources.contains(section.source));
}

TEST(SectionTimeline, MarkersFollowTheirAudio) {
    SectionTimeline old(ramp(4800), "A");
    old.split(2400);
    Cue onSecond{Uuid::random(), 0.075, "Note", "kept"};
    Cue onFirst{Uuid::random(), 0.025, "First", ""};
    // Moved: the second half comes first, without crossfades.
    SectionTimeline moved = old;
    moved.automatic = false;
    std::swap(moved.sections[0], moved.sections[1]);
    auto result = moved.remap({onSecond, onFirst}, old);
    ASSERT_EQ(result.size(), 2u);
    EXPECT_NEAR(result[0].time, 0.025, 1e-9);
    EXPECT_EQ(result[0].id, onSecond.id);
    EXPECT_EQ(result[0].notes, "kept");
    EXPECT_NEAR(result[1].time, 0.075, 1e-9);
    // The audio under the first marker deleted: that marker goes.
    SectionTimeline cut = old;
    cut.sections.erase(cut.sections.begin());
    result = cut.remap({onSecond, onFirst}, old);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NEAR(result[0].time, 0.025, 1e-9);
    // Inside a crossfade region the marker follows the later section.
    SectionTimeline faded = joined({ramp(4800), ramp(4800, 1, 48000, 0.1f)});
    const Cue inFade{Uuid::random(), 4700 / 48000.0, "", ""};
    SectionTimeline reordered = faded;
    reordered.automatic = false;
    std::swap(reordered.sections[0], reordered.sections[1]);
    result = reordered.remap({inFade}, faded);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_NEAR(result[0].time, 140 / 48000.0, 1e-12); // sample 4700 − 4560 of the later source
}

TEST(SectionTimeline, Validation) {
    struct Case {
        const char* name;
        std::function<void(SectionTimeline&)> change;
        int code;
    };
    const int corrupt = FileError::readCorruptFile, tooLarge = FileError::readTooLarge;
    const auto withSource = [](AudioClip clip) {
        return [clip](SectionTimeline& t) {
            const SectionTimeline other(clip, "x");
            t.sources.insert(other.sources.begin(), other.sources.end());
        };
    };
    // Made once and shared by the cases that use them: a clip copies no samples.
    const AudioClip long600s(std::vector<Channel>{std::make_shared<const Samples>(600 * 48000 + 4800, 0.0f)},
                             48000);
    const AudioClip largest(std::vector<Channel>{std::make_shared<const Samples>(67108864 - 4799, 0.0f)},
                            48000);
    Samples withNaN(100, 0.1f);
    withNaN[50] = std::nanf("");
    const Case cases[] = {
        {"valid", [](SectionTimeline&) {}, 0},
        {"no sections", [](SectionTimeline& t) { t.sections.clear(); }, corrupt},
        {"1001 sections",
         [](SectionTimeline& t) {
             t.sections.resize(1001, t.sections[0]);
             for (AudioSection& s : t.sections)
                 s.id = Uuid::random(), s.upper = 1;
         },
         corrupt},
        {"duplicate identity", [](SectionTimeline& t) { t.sections.push_back(t.sections[0]); }, corrupt},
        {"crossfade 1000.5 ms", [](SectionTimeline& t) { t.crossfadeMS = 1000.5; }, corrupt},
        {"crossfade NaN", [](SectionTimeline& t) { t.crossfadeMS = NAN; }, corrupt},
        {"gain 24.5 dB", [](SectionTimeline& t) { t.sections[0].gain = 24.5; }, corrupt},
        {"fade 601 s", [](SectionTimeline& t) { t.sections[0].fadeOut = 601; }, corrupt},
        {"negative fade", [](SectionTimeline& t) { t.sections[0].fadeIn = -1; }, corrupt},
        {"rate 7999 Hz", withSource(ramp(100, 1, 7999)), corrupt},
        {"17 channels", withSource(ramp(100, 17)), corrupt},
        {"non-finite sample", withSource(AudioClip::fromSamples({withNaN}, 48000)), corrupt},
        {"missing source", [](SectionTimeline& t) { t.sections[0].source = Uuid::random(); }, corrupt},
        {"past the source", [](SectionTimeline& t) { t.sections[0].upper = 99999; }, corrupt},
        {"empty range", [](SectionTimeline& t) { t.sections[0].lower = t.sections[0].upper; }, corrupt},
        {"envelope start after lower", [](SectionTimeline& t) { t.sections[0].envelopeLower = 10; }, corrupt},
        {"envelope end before upper", [](SectionTimeline& t) { t.sections[0].envelopeUpper = 4000; },
         corrupt},
        {"envelope around the range",
         [](SectionTimeline& t) {
             t.sections[0].lower = 100;
             t.sections[0].envelopeLower = 0;
         },
         0},
        {"another rate next",
         [](SectionTimeline& t) {
             const SectionTimeline other(ramp(100, 1, 44100), "x");
             t.sources.insert(other.sources.begin(), other.sources.end());
             t.sections.push_back(other.sections[0]);
         },
         corrupt},
        {"600.1 s unused", withSource(long600s), 0},
        {"600.1 s used",
         [&](SectionTimeline& t) {
             const SectionTimeline other(long600s, "x");
             t.sources = other.sources;
             t.sections = other.sections;
         },
         tooLarge},
        {"256 MiB + 4 bytes of sources", withSource(largest), tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionTimeline timeline(ramp(4800), "A");
        c.change(timeline);
        EXPECT_EQ(errorCode([&] { timeline.validated(); }), c.code);
        if (c.code != 0) {
            EXPECT_EQ(errorCode([&] { timeline.render(); }), c.code);
        }
    }
}

TEST(SectionTimeline, AFileErrorKeepsItsDomainThroughThePluginError) {
    try {
        SectionTimeline().validated();
        FAIL() << "an empty timeline validated";
    } catch (const PluginError& error) {
        EXPECT_STREQ(error.domain(), "file");
        EXPECT_EQ(error.code(), FileError::readCorruptFile);
    }
}

TEST(SectionTimeline, RenderMatchesTheIndependentTranscriptionBitForBit) {
    struct Case {
        const char* name;
        std::function<SectionTimeline()> make;
    };
    const auto twoSources = [](size_t channels, double rate) {
        return joined(
            {ramp(6000, channels, rate), ramp(5000, channels, rate, 0.2f), ramp(3000, channels, rate)});
    };
    const Case cases[] = {
        {"gains, fades and envelopes, linear",
         [&] {
             SectionTimeline t = twoSources(2, 48000);
             t.sections[0].gain = -6.5;
             t.sections[0].fadeIn = 0.02;
             t.sections[1].gain = 3.25;
             t.sections[1].fadeOut = 0.05;
             t.sections[2].fadeIn = 0.5; // longer than the section: cut to the envelope
             t.split(2000);              // inside the first fade-in: the envelope travels
             t.split(9000);
             return t;
         }},
        {"equal power",
         [&] {
             SectionTimeline t = twoSources(1, 44100);
             t.equalPower = true;
             t.sections[1].gain = -60;
             return t;
         }},
        {"overlap of one sample",
         [&] {
             SectionTimeline t = twoSources(1, 48000);
             t.crossfadeMS = 0.03; // 1.44 samples
             return t;
         }},
        {"overlap of two samples, equal power",
         [&] {
             SectionTimeline t = twoSources(3, 48000);
             t.crossfadeMS = 0.05;
             t.equalPower = true;
             return t;
         }},
        {"240 samples, trimmed envelope",
         [&] {
             SectionTimeline t = twoSources(2, 48000);
             t.sections[0].lower = 700;
             t.sections[0].envelopeLower = 200;
             t.sections[0].fadeIn = 0.1;
             t.sections[1].upper = 4000;
             t.sections[1].envelopeUpper = 5000;
             t.sections[1].fadeOut = 0.03;
             t.sections[1].gain = 24;
             return t;
         }},
    };
    ScratchFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SectionTimeline timeline = c.make();
        const AudioClip rendered = timeline.render();
        const std::string stored = folder.file("timeline.plist"), raw = folder.file("reference.raw");
        const std::vector<std::uint8_t> bytes = encodedSectionTimeline(timeline);
        testsupport::writeFile(stored, std::string(bytes.begin(), bytes.end()));
        const auto result = testsupport::runProcess(
            {"/usr/bin/python3", testsupport::sourceDir() + "/tests/sections/render_reference.py", stored,
             raw});
        ASSERT_EQ(result.exitCode, 0) << result.error;
        const std::string reference = testsupport::readFile(raw);
        ASSERT_EQ(reference.size(), rendered.channelCount() * size_t(rendered.frames()) * 4);
        for (size_t k = 0; k < rendered.channelCount(); ++k) {
            const char* expected = reference.data() + k * size_t(rendered.frames()) * 4;
            for (int64_t i = 0; i < rendered.frames(); ++i) {
                float value;
                std::memcpy(&value, expected + 4 * i, 4);
                ASSERT_EQ(std::bit_cast<uint32_t>(rendered.channel(k)[size_t(i)]),
                          std::bit_cast<uint32_t>(value))
                    << "channel " << k << " sample " << i;
            }
        }
    }
}

TEST(SelectionGainState, Quantized) {
    SelectionGainState state;
    struct Case {
        double step, gain, expected;
    };
    for (const Case& c : {Case{0.5, 2.26, 2.5}, Case{1, 2.26, 2}, Case{0.5, -100, -24}, Case{1, 100, 12},
                          Case{0.5, -0.25, -0.5}, Case{0, 2.26, 2.26}, Case{NAN, 3.3, 3.3},
                          Case{INFINITY, 30, 12}, Case{0.5, NAN, 0}, Case{0.5, -INFINITY, 0}}) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.gain);
        state.setStep(c.step);
        EXPECT_EQ(state.quantized(c.gain), c.expected);
    }
}

} // namespace
} // namespace tq
