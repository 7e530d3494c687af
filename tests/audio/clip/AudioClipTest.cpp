// The sample edits of AudioClip: the seconds-to-samples mapping they share and each operation's
// arithmetic, checked against values worked out by hand.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

using namespace tq;

namespace {

AudioClip counting(int channels, int64_t frames, double rate) {
    std::vector<Samples> samples;
    for (int c = 0; c < channels; ++c) {
        Samples s(static_cast<size_t>(frames));
        for (int64_t i = 0; i < frames; ++i)
            s[size_t(i)] = float(i + 1) * (c ? -0.125f : 0.125f);
        samples.push_back(std::move(s));
    }
    return AudioClip::fromSamples(std::move(samples), rate);
}

AudioClip constant(int64_t frames, float value, double rate = 10) {
    return AudioClip::fromSamples({Samples(static_cast<size_t>(frames), value)}, rate);
}

TEST(AudioClipBounds, mapsSecondsToSampleRanges) {
    const AudioClip clip = counting(1, 10, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::optional<TimeRange> range;
        FrameRange expected;
    };
    for (const Case& c : std::vector<Case>{{std::nullopt, {0, 10}},
                                           {TimeRange{0, 0}, {0, 1}},
                                           {TimeRange{5, 9}, {9, 10}},
                                           {TimeRange{0.25, 0.55}, {2, 5}},
                                           {TimeRange{-3, 0.3}, {0, 3}},
                                           {TimeRange{nan, nan}, {0, 1}},
                                           {TimeRange{0.7, 0.2}, {7, 8}},
                                           {TimeRange{0.999999, 2}, {9, 10}}})
        EXPECT_EQ(clip.bounds(c.range), c.expected)
            << (c.range ? std::to_string(c.range->lower) + "..." + std::to_string(c.range->upper) : "nil");

    EXPECT_EQ(AudioClip().bounds(TimeRange{0, 1}), (FrameRange{0, 0}));
    EXPECT_EQ(AudioClip::fromSamples({Samples{}}, 10).bounds(std::nullopt), (FrameRange{0, 0}));
    for (double rate : {0.0, -44100.0, nan, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(AudioClip(counting(1, 10, 10).channels, rate).bounds(std::nullopt), (FrameRange{0, 0}))
            << rate;
}

TEST(AudioClipBounds, timeMadeFromAnIndexMapsBackToIt) {
    // index / rate times rate can land a hair below the index; the snap must bring it back.
    int below = 0;
    for (double rate : {44100.0, 48000.0, 96000.0, 22050.0, 11025.0, 7.0}) {
        const int64_t frames = 500000;
        const AudioClip clip = AudioClip::fromSamples({Samples(frames)}, rate);
        for (int64_t index = 1; index < frames; index += 997) {
            const double t = double(index) / rate;
            if (int64_t(t * rate) != index) ++below;
            ASSERT_EQ(clip.bounds(TimeRange{t, t}).start, index) << rate << " Hz, index " << index;
        }
    }
    EXPECT_GT(below, 0) << "no time fell below its index; the snap went untested";
    // And a truly fractional position still truncates.
    EXPECT_EQ(counting(1, 100, 10).bounds(TimeRange{0.49, 5}).start, 4);
}

TEST(AudioClipProcessed, simpleEdits) {
    const AudioClip clip = counting(2, 10, 10);
    const TimeRange middle{0.2, 0.5}; // frames 2..<5

    const AudioClip gained = clip.processed(middle, "Gain", -6);
    EXPECT_EQ(float(std::pow(10.0, -6.0 / 20)), 0.5011872f);
    EXPECT_EQ(gained.channel(0)[2], clip.channel(0)[2] * 0.5011872f);
    EXPECT_EQ(gained.channel(1)[4], clip.channel(1)[4] * 0.5011872f);
    EXPECT_EQ(gained.channel(0)[5], clip.channel(0)[5]);
    EXPECT_EQ(gained.channel(0)[1], clip.channel(0)[1]);

    const AudioClip in = constant(5, 1).processed(std::nullopt, "Fade in", 0);
    EXPECT_EQ(in.channel(0), (Samples{0, 0.25f, 0.5f, 0.75f, 1}));
    const AudioClip out = constant(5, 1).processed(std::nullopt, "Fade out", 0);
    EXPECT_EQ(out.channel(0), (Samples{1, 0.75f, 0.5f, 0.25f, 0}));
    EXPECT_EQ(constant(5, 1).processed(TimeRange{0.2, 0.2}, "Fade in", 0).channel(0),
              (Samples{1, 1, 0, 1, 1}));

    const AudioClip silenced = clip.processed(middle, "Silence", 0);
    EXPECT_EQ(silenced.channel(1), (Samples{-0.125f, -0.25f, 0, 0, 0, -0.75f, -0.875f, -1, -1.125f, -1.25f}));

    const AudioClip reversed = clip.processed(middle, "Reverse", 0);
    EXPECT_EQ(reversed.channel(0)[2], clip.channel(0)[4]);
    EXPECT_EQ(reversed.channel(0)[4], clip.channel(0)[2]);
    EXPECT_EQ(reversed.channel(0)[5], clip.channel(0)[5]);
    const AudioClip twice = clip.processed(std::nullopt, "Reverse", 0).processed(std::nullopt, "Reverse", 0);
    EXPECT_EQ(twice.channel(0), clip.channel(0));
    EXPECT_EQ(twice.channel(1), clip.channel(1));

    // Unknown names and empty clips change nothing and share the buffers.
    for (const char* name : {"gain", "Normalize", "Fade In", ""}) {
        const AudioClip same = clip.processed(middle, name, 3);
        EXPECT_EQ(same.channels[0].get(), clip.channels[0].get()) << name;
    }
    EXPECT_TRUE(AudioClip().processed(std::nullopt, "Gain", 6).channels.empty());
    EXPECT_EQ(AudioClip::fromSamples({Samples{}}, 10).processed(std::nullopt, "Gain", 6).frames(), 0);
}

TEST(AudioClipProcessed, normaliseToMinusOneDecibel) {
    AudioClip clip = AudioClip::fromSamples({Samples{0.1f, -0.5f, 0.2f, 0.9f}, Samples{0.25f, 0, 0, 0}}, 4);
    const AudioClip normalised =
        clip.processed(TimeRange{0, 0.5}, "Normalise", 123); // frames 0..<2, peak 0.5
    const float scale = 0.8912509f / 0.5f;
    EXPECT_EQ(scale, 1.7825018f);
    EXPECT_EQ(normalised.channel(0), (Samples{scale * 0.1f, scale * -0.5f, 0.2f, 0.9f}));
    EXPECT_EQ(normalised.channel(1)[0], scale * 0.25f);

    const AudioClip silent = constant(8, 0);
    EXPECT_EQ(silent.processed(std::nullopt, "Normalise", 0).channels[0].get(), silent.channels[0].get());
    EXPECT_TRUE(AudioClip().processed(std::nullopt, "Normalise", 0).channels.empty());
}

// The gain is worked out in double: the same float gain as before wherever a float holds it, and a
// refusal, never an infinite gain (whose product with a zero sample is NaN), below that.
TEST(AudioClipProcessed, normaliseRefusesAPeakTooSmallForAnyGain) {
    for (const float peak : {0.5f, 1e-3f, 3e-20f, 1.2e-38f, 3e-39f}) {
        SCOPED_TRACE(peak);
        const AudioClip clip = AudioClip::fromSamples({Samples{0, peak, -peak / 2}}, 44100);
        const AudioClip normalised = clip.processed(std::nullopt, "Normalise", 0);
        EXPECT_EQ(normalised.channel(0)[1], float(double(0.8912509f) / double(peak)) * peak);
        if (peak >= 1.2e-38f) {
            EXPECT_EQ(normalised.channel(0)[1], (0.8912509f / peak) * peak);
        }
        for (float x : normalised.channel(0))
            EXPECT_TRUE(std::isfinite(x));
    }
    for (const float peak : {1e-40f, 2e-39f, std::numeric_limits<float>::denorm_min()}) {
        SCOPED_TRACE(peak);
        const AudioClip clip = AudioClip::fromSamples({Samples{0, peak, 0}, Samples{0, 0, -peak}}, 44100);
        try {
            clip.processed(std::nullopt, "Normalise", 0);
            ADD_FAILURE() << "normalised";
        } catch (const PluginError& error) {
            EXPECT_STREQ(error.what(), "The selection is too quiet to normalise.");
        }
    }
}

TEST(AudioClipEdits, editsShareNothingWithTheirInputAndKeepTheRate) {
    const AudioClip clip = counting(2, 10, 7.5);
    const Samples before = clip.channel(0);
    const AudioClip copy = clip;
    EXPECT_EQ(copy.channels[0].get(), clip.channels[0].get()); // copying copies no samples
    const AudioClip edited = clip.processed(std::nullopt, "Gain", 6);
    EXPECT_EQ(clip.channel(0), before);
    EXPECT_NE(edited.channels[0].get(), clip.channels[0].get());
    EXPECT_EQ(edited.rate, 7.5);
    EXPECT_EQ(clip.faded(std::nullopt, true, 1, FadeShape::linear).rate, 7.5);
    EXPECT_EQ(clip.trim(TimeRange{0, 0.5}).rate, 7.5);
    EXPECT_EQ(clip.removing(TimeRange{0, 0.5})->rate, 7.5);
}

TEST(AudioClipTrim, keepsOnlyTheRange) {
    const AudioClip clip = counting(2, 10, 10);
    const AudioClip trimmed = clip.trim(TimeRange{0.3, 0.6});
    EXPECT_EQ(trimmed.channel(0), (Samples{0.5f, 0.625f, 0.75f}));
    EXPECT_EQ(trimmed.channel(1), (Samples{-0.5f, -0.625f, -0.75f}));
    EXPECT_EQ(clip.trim(TimeRange{0, 1}).channels[1].get(), clip.channels[1].get());
    EXPECT_EQ(clip.trim(TimeRange{4, 5}).channel(0), (Samples{1.25f}));
    const AudioClip none = AudioClip({}, 22050).trim(TimeRange{0, 1});
    EXPECT_TRUE(none.channels.empty());
    EXPECT_EQ(none.rate, 22050);
}

TEST(AudioClipFaded, shapesAndLengths) {
    // Ramp positions 0, 1/4, 1/2, 3/4, 1 over five samples of 1.
    struct Case {
        FadeShape shape;
        bool fadeIn;
        std::vector<double> expected;
    };
    auto curve = [](FadeShape s, std::vector<double> r) {
        for (double& x : r)
            x = double(float(fadeCurve(s, x)));
        return r;
    };
    const std::vector<double> up{0, 0.25, 0.5, 0.75, 1}, down{1, 0.75, 0.5, 0.25, 0};
    for (FadeShape shape : allFadeShapes) {
        for (bool fadeIn : {true, false}) {
            const AudioClip faded = constant(5, 1).faded(std::nullopt, fadeIn, 100, shape);
            const auto expected = curve(shape, fadeIn ? up : down);
            for (size_t i = 0; i < 5; ++i)
                EXPECT_EQ(faded.channel(0)[i], float(expected[i]))
                    << rawValue(shape) << " " << fadeIn << " " << i;
        }
    }
    EXPECT_EQ(fadeCurve(FadeShape::smooth, 0.25), 0.25 * 0.25 * (3 - 0.5));
    EXPECT_EQ(fadeCurve(FadeShape::equalPower, 0.5), std::sin(0.5 * M_PI * 0.5));
    EXPECT_EQ(fadeCurve(FadeShape::exponential, 0.5), 0.125);

    // A short duration fades only the start (in) or the end (out) of the range.
    const AudioClip clip = constant(10, 1);
    EXPECT_EQ(clip.faded(std::nullopt, true, 0.3, FadeShape::linear).channel(0),
              (Samples{0, 0.5f, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(clip.faded(TimeRange{0.2, 0.8}, false, 0.3, FadeShape::linear).channel(0),
              (Samples{1, 1, 1, 1, 1, 1, 0.5f, 0, 1, 1}));
    // Zero duration: a fade in zeroes the first sample, a fade out changes nothing.
    EXPECT_EQ(clip.faded(TimeRange{0.4, 1}, true, 0, FadeShape::smooth).channel(0),
              (Samples{1, 1, 1, 1, 0, 1, 1, 1, 1, 1}));
    EXPECT_EQ(clip.faded(std::nullopt, false, 0, FadeShape::smooth).channel(0), clip.channel(0));
    // A one-sample duration (len below 2) behaves the same way.
    EXPECT_EQ(clip.faded(std::nullopt, true, 0.1, FadeShape::linear).channel(0)[0], 0);
    EXPECT_EQ(AudioClip(clip.channels, 0).faded(std::nullopt, true, 1, FadeShape::linear).channels[0].get(),
              clip.channels[0].get());
}

TEST(AudioClipEnveloped, gainsFollowTheSegments) {
    auto point = [](double time, double gain, std::optional<double> curve = std::nullopt) {
        EnvelopePoint p;
        p.time = time;
        p.gain = gain;
        p.curve = curve;
        return p;
    };
    const AudioClip clip = constant(5, 1);
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 1), point(1, 0)}, false).channel(0),
              (Samples{1, 0.75f, 0.5f, 0.25f, 0}));
    // Given out of order; before the first point the first segment extends, after the last the last.
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0.75, 0), point(0.25, 1)}, false).channel(0),
              (Samples{1, 1, 0.5f, 0, 0}));
    // Three points: up then down.
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 0), point(0.5, 2), point(1, 0)}, false).channel(0),
              (Samples{0, 1, 2, 1, 0}));
    // Smooth S and a curve on the segment's first point.
    const double s = 0.25 * 0.25 * (3 - 0.5);
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 0), point(1, 1)}, true).channel(0)[1], float(s));
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 0, 1.0), point(1, 1)}, true).channel(0)[2], float(0.25));
    // Equal times keep their given order: the second point of the pair starts the next segment.
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 1), point(0.5, 1), point(0.5, 0), point(1, 0)}, false)
                  .channel(0),
              (Samples{1, 1, 1, 0, 0}));
    // Only the range changes, and both channels alike.
    const AudioClip two = counting(2, 10, 10);
    const AudioClip env = two.enveloped(TimeRange{0.2, 0.6}, {point(0, 0), point(1, 0)}, false);
    EXPECT_EQ(env.channel(0), (Samples{0.125f, 0.25f, 0, 0, 0, 0, 0.875f, 1, 1.125f, 1.25f}));
    EXPECT_EQ(env.channel(1)[3], 0);
    // Fewer than two points: unchanged.
    EXPECT_EQ(clip.enveloped(std::nullopt, {point(0, 0)}, false).channels[0].get(), clip.channels[0].get());
}

TEST(AudioClipEnveloped, longClipAcrossBlockBoundaries) {
    EnvelopePoint a, b;
    a.time = 0;
    a.gain = 0;
    b.time = 1;
    b.gain = 1;
    const int64_t n = 10001;
    const AudioClip clip = constant(n, 1, 1000);
    const AudioClip env = clip.enveloped(std::nullopt, {a, b}, false);
    for (int64_t i : {int64_t(0), int64_t(4095), int64_t(4096), int64_t(8192), n - 1})
        EXPECT_EQ(env.channel(0)[size_t(i)], float(double(i) / double(n - 1))) << i;
}

TEST(AudioClipRemoveInsert, cutsAndSplices) {
    const AudioClip clip = counting(2, 30, 10);
    EXPECT_FALSE(clip.removing(TimeRange{0, 3}).has_value());
    EXPECT_FALSE(clip.removing(TimeRange{-1, 100}).has_value());
    EXPECT_FALSE(AudioClip().removing(TimeRange{0, 1}).has_value());
    EXPECT_FALSE(AudioClip(clip.channels, 0).removing(TimeRange{0, 1}).has_value());
    const auto rest = clip.removing(TimeRange{0, 1});
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->frames(), 20);
    EXPECT_EQ(rest->channel(1)[0], clip.channel(1)[10]);
    const auto middle = clip.removing(TimeRange{1, 1.5});
    EXPECT_EQ(middle->frames(), 25);
    EXPECT_EQ(middle->channel(0)[9], clip.channel(0)[9]);
    EXPECT_EQ(middle->channel(0)[10], clip.channel(0)[15]);

    const AudioClip piece = AudioClip::fromSamples({Samples{7, 8}, Samples{9, 10}}, 10);
    const auto inserted = clip.inserting(piece, 0.29);
    ASSERT_TRUE(inserted.has_value());
    EXPECT_EQ(inserted->frames(), 32);
    EXPECT_EQ(inserted->channel(0)[1], clip.channel(0)[1]);
    EXPECT_EQ(inserted->channel(0)[2], 7);
    EXPECT_EQ(inserted->channel(1)[3], 10);
    EXPECT_EQ(inserted->channel(1)[4], clip.channel(1)[2]);
    EXPECT_EQ(clip.inserting(piece, 99)->channel(0)[31], 8); // beyond the end appends
    EXPECT_EQ(clip.inserting(piece, -5)->channel(0)[0], 7);

    EXPECT_FALSE(clip.inserting(AudioClip(piece.channels, 48000), 0).has_value());
    EXPECT_FALSE(AudioClip(clip.channels, 44100).inserting(AudioClip(piece.channels, 48000), 0).has_value());
    EXPECT_FALSE(clip.inserting(AudioClip::fromSamples({Samples{1}}, 10), 0).has_value());
    const auto empty = AudioClip({}, 10).inserting(AudioClip({}, 10), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->channels.empty());
}

TEST(AudioClipDemo, isTheSynthesisedEighteenSeconds) {
    const AudioClip demo = AudioClip::demo();
    ASSERT_EQ(demo.channelCount(), 2u);
    EXPECT_EQ(demo.rate, 44100);
    EXPECT_EQ(demo.frames(), 793800);
    EXPECT_EQ(demo.channel(0)[0], 0.0f); // level 0 at t = 0

    // Frame 44100 of channel 1, worked through step by step.
    auto sampleAt = [](int64_t index, double phase) {
        uint32_t s = 42;
        double m = 0;
        for (int64_t i = 0; i <= index; ++i) {
            s = s * 1664525u + 1013904223u;
            m = m * 0.96 + (double(s) / 4294967295.0 - 0.5) * 0.04;
        }
        const double t = double(index) / 44100;
        const double w = 2 * M_PI * 164.81;
        const double env = std::pow(std::sin(2.4 * t) * 0.5 + 0.5, 3);
        const double tone = 0.1 * env * std::sin(2 * w * t) + 0.2 * std::sin(w * t + phase) +
                            0.05 * env * std::sin(3 * w * t);
        const double level = std::min((18 - t) * 0.5, std::min(t / 1.5, 1.0));
        return float((m * 0.22 + tone) * level);
    };
    EXPECT_NEAR(demo.channel(1)[44100], sampleAt(44100, 0.15), 1e-7);
    EXPECT_NEAR(demo.channel(0)[66150], sampleAt(66150, 0), 1e-7);
    float peak = 0;
    for (float x : demo.channel(0))
        peak = std::max(peak, std::fabs(x));
    EXPECT_GT(peak, 0.2f);
    EXPECT_LT(peak, 0.5f);
    EXPECT_NEAR(demo.channel(0).back(), 0, 1e-3); // faded to silence at 18 s
}

TEST(AudioClipTimeString, formatsMinutesSecondsAndMilliseconds) {
    struct Case {
        double seconds;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{75.25, "01:15.250"},
                                           {3600, "60:00.000"},
                                           {-3, "00:00.000"},
                                           {std::nan(""), "00:00.000"},
                                           {0, "00:00.000"},
                                           {9.0004, "00:09.000"},
                                           {0.0625, "00:00.062"},
                                           {59.9996, "00:60.000"},
                                           {6000.5, "100:00.500"}})
        EXPECT_EQ(AudioClip::timeString(c.seconds), c.text) << c.seconds;
}

} // namespace
