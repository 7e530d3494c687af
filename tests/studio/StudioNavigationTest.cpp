// Studio's navigation: seeking with and without extending the selection, nudging, typed
// selection values, the zoom steps and their arithmetic, and the small document operations
// (edit input, format summary, copy to a new document, channel names).
#include "main/studio/ViewZoom.hpp"
#include "studio/StudioFixture.hpp"

#include <cmath>
#include <limits>

using tq::TimeRange;

class StudioNavigation : public StudioFixture {
  protected:
    // `seconds` of silence at `rate`, two channels.
    void openSeconds(double seconds, double rate = 1000, size_t channels = 2) {
        open(clip(channels, size_t(seconds * rate), 0, rate));
    }
    void expectSelection(double lower, double upper) {
        ASSERT_TRUE(studio->selection());
        EXPECT_DOUBLE_EQ(studio->selection()->lower, lower);
        EXPECT_DOUBLE_EQ(studio->selection()->upper, upper);
    }
    void expectViewport(double lower, double upper, double tolerance = 1e-12) {
        EXPECT_NEAR(studio->viewport().lower, lower, tolerance);
        EXPECT_NEAR(studio->viewport().upper, upper, tolerance);
    }
};

TEST_F(StudioNavigation, SeekClampsAndSnapsToSamples) {
    openSeconds(2, 48000);
    struct Case {
        double to, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{-3, 0}, Case{5, 2}, Case{1.00001, 1}, Case{0.5, 0.5}, Case{nan, 0.5},
                          Case{inf, 0.5}, Case{0.75 + 0.7 / 48000, 0.75 + 1.0 / 48000}}) {
        studio->seek(c.to, false);
        EXPECT_EQ(studio->playhead(), c.expected) << c.to;
    }
    studio->setBusy(true);
    studio->seek(1, false);
    EXPECT_EQ(studio->playhead(), 0.75 + 1.0 / 48000);
}

TEST_F(StudioNavigation, ExtendingSeeksKeepTheirAnchor) {
    openSeconds(10);
    studio->setPlayhead(2);
    studio->seek(3, true);
    expectSelection(2, 3);
    studio->seek(1, true);
    expectSelection(1, 2);
    // Within half a sample of the anchor there is no selection.
    studio->seek(2.0004, true);
    EXPECT_FALSE(studio->selection());
    // A plain seek forgets the anchor.
    studio->seek(5, false);
    EXPECT_FALSE(studio->keyboardAnchor());

    // The edge nearer the play head moves; on a tie the lower edge is the anchor.
    struct Case {
        double playhead, to, lower, upper;
    };
    for (const Case& c : {Case{3.9, 6, 1, 6}, Case{1.2, 0.5, 0.5, 4}, Case{2.5, 3, 1, 3}}) {
        studio->seek(c.playhead, false);
        studio->setSelection(TimeRange{1, 4});
        studio->seek(c.to, true);
        expectSelection(c.lower, c.upper);
    }
}

TEST_F(StudioNavigation, NudgeStepsByTheViewOrBySamples) {
    openSeconds(100);
    studio->setPlayhead(10);
    studio->nudge(1, false, false);
    EXPECT_DOUBLE_EQ(studio->playhead(), 11);
    studio->nudge(-3, false, true);
    EXPECT_DOUBLE_EQ(studio->playhead(), 10.997);
    // The narrowest view (16 samples) steps by one sample.
    studio->setViewport(TimeRange{0.1, 0.1 + 16.0 / 100000});
    studio->nudge(1, false, false);
    EXPECT_DOUBLE_EQ(studio->playhead(), 10.998);
}

TEST_F(StudioNavigation, TypedSelectionValues) {
    openSeconds(4, 44100);
    studio->setSelectionInSamples(true);
    studio->setSelectionValue(44100, "Start");
    expectSelection(1, 4);
    studio->setSelectionInSamples(false);
    studio->setSelection(TimeRange{1, 2});
    studio->setSelectionValue(3, "Start");
    expectSelection(2 - 1.0 / 44100, 2);
    studio->setSelectionValue(0, "Duration");
    expectSelection(2 - 1.0 / 44100, 2);
    studio->setSelection(TimeRange{1, 2});
    studio->setSelectionValue(0, "Duration");
    expectSelection(1, 1 + 1.0 / 44100);
    studio->setSelectionValue(10, "End");
    expectSelection(1, 4);
    studio->setSelection(std::nullopt);
    studio->setSelectionValue(3, "End");
    expectSelection(0, 3);
    studio->setSelectionValue(std::numeric_limits<double>::quiet_NaN(), "End");
    expectSelection(0, 3);
}

TEST_F(StudioNavigation, FitAndToggleZoom) {
    openSeconds(1);
    studio->setSelection(TimeRange{0.5, 0.503});
    studio->fitSelection();
    expectViewport(0.5, 0.516);
    studio->setSelection(TimeRange{0.995, 1});
    studio->fitSelection();
    expectViewport(0.984, 1);

    studio->setViewport(TimeRange{0, 1});
    studio->setSelection(TimeRange{0.25, 0.5});
    studio->toggleZoom();
    expectViewport(0.25, 0.5);
    studio->toggleZoom();
    expectViewport(0, 1);
    studio->toggleZoom();
    expectViewport(0.25, 0.5);
}

TEST_F(StudioNavigation, ZoomArithmetic) {
    struct Case {
        TimeRange range;
        double factor, anchor;
        int64_t frames;
        double lower, upper;
    };
    const Case cases[] = {
        {{0, 1}, 0.5, 0.5, 1000, 0.25, 0.75},   {{0, 1}, 0.5, 0, 1000, 0, 0.5},
        {{0, 1}, 0.5, 0.5, 16, 0, 1},           {{0.25, 0.75}, 2, 0.5, 1000, 0, 1},
        {{0.9, 1}, 2, 1, 1000, 0.8, 1},         {{0.4, 0.6}, 0.001, 0.5, 1000, 0.492, 0.508},
        {{0.2, 0.4}, 0.5, 0.9, 1000, 0.3, 0.4}, // an anchor outside the view is clamped into it
    };
    for (const Case& c : cases) {
        const TimeRange result = tq::ViewZoom::horizontal(c.range, c.factor, c.anchor, c.frames);
        EXPECT_NEAR(result.lower, c.lower, 1e-12) << c.range.lower << " " << c.factor << " " << c.anchor;
        EXPECT_NEAR(result.upper, c.upper, 1e-12) << c.range.lower << " " << c.factor << " " << c.anchor;
    }
}

TEST_F(StudioNavigation, ZoomStepsPinchesAndReveal) {
    openSeconds(10);
    studio->setPlayhead(5);
    studio->horizontalZoom(true, std::nullopt);
    expectViewport(0.25, 0.75);
    studio->horizontalZoom(true, 0.9); // outside the view: the centre
    expectViewport(0.375, 0.625);

    studio->setVerticalZoom(64);
    studio->zoomY(true);
    EXPECT_EQ(studio->verticalZoom(), 64);
    studio->setVerticalZoom(0.25);
    studio->zoomY(false);
    EXPECT_EQ(studio->verticalZoom(), 0.25);
    studio->setVerticalZoom(1);
    studio->pinchZoom(10, 0.5, true);
    EXPECT_EQ(studio->verticalZoom(), 54.598150033144236);
    studio->pinchZoom(0, 0.5, true);
    studio->pinchZoom(std::numeric_limits<double>::quiet_NaN(), 0.5, false);
    EXPECT_EQ(studio->verticalZoom(), 54.598150033144236);
    expectViewport(0.375, 0.625);
    studio->setViewport(TimeRange{0, 1});
    studio->pinchZoom(std::log(2.0), 0, false);
    expectViewport(0, 0.5);

    studio->setViewport(TimeRange{0.1, 0.3});
    studio->setPlayhead(9.5);
    studio->revealPlayhead();
    expectViewport(0.8, 1.0);
}

TEST_F(StudioNavigation, CopyToNewTakesTheSelectionOrOneChannel) {
    open(clip(2, 2000, 0.25), "take.wav");
    studio->setMarkersOf(studio->active().id, {tq::Cue{tq::Uuid::random(), 0.75, "in", ""},
                                               tq::Cue{tq::Uuid::random(), 1.75, "out", ""}});
    studio->setSelection(TimeRange{0.5, 1.5});
    studio->setSelectedChannel(0);
    studio->copyToNew();
    ASSERT_EQ(studio->sessions().size(), 2u);
    EXPECT_EQ(studio->current(), 1);
    EXPECT_EQ(studio->active().name, "take-Left.wav");
    EXPECT_EQ(studio->active().clip.channelCount(), 1u);
    EXPECT_EQ(studio->active().clip.frames(), 1000);
    EXPECT_FALSE(studio->active().spatialFormat);
    EXPECT_EQ(studio->status(), "Copied left to a new mono document. Source is unchanged.");
    ASSERT_EQ(studio->markers().size(), 1u);
    EXPECT_EQ(studio->markers()[0].time, 0.25);
    EXPECT_EQ(studio->sessions()[0].clip.frames(), 2000);

    // All channels of a four-channel ambisonic file keep their declaration.
    auto sessions = studio->sessions();
    tq::Session ambisonic = document("field.amb.wav", clip(4, 100, 0));
    ambisonic.spatialFormat = tq::SpatialFormat::sn3d;
    sessions.push_back(ambisonic);
    studio->setSessions(sessions);
    ASSERT_TRUE(studio->choose(2, true));
    studio->copyToNew();
    EXPECT_EQ(studio->active().name, "field.amb-Selection.wav");
    EXPECT_EQ(studio->active().spatialFormat, tq::SpatialFormat::sn3d);
    EXPECT_EQ(studio->status(), "Copied selection to a new 4-channel document. Source is unchanged.");
}

TEST_F(StudioNavigation, ChannelNamesAndFormatSummary) {
    struct Case {
        size_t channels;
        std::optional<tq::SpatialFormat> format;
        std::optional<std::vector<std::string>> stored;
        std::vector<QString> names;
    };
    using F = tq::SpatialFormat;
    const Case cases[] = {
        {1, std::nullopt, std::nullopt, {"Mono", "Mono"}},
        {2, std::nullopt, std::nullopt, {"Left", "Right", "Right"}},
        {2, F::discrete, std::vector<std::string>{"", "Boom"}, {"Left", "Boom"}},
        {6, F::discrete, std::nullopt, {"Channel 1", "Channel 2", "Channel 6"}},
        {4, F::fuma, std::vector<std::string>{"a", "b", "c", "d"}, {"W", "X", "Y", "Z", "Z"}},
        {16, F::sn3d, std::nullopt, {"ACN 0 · W", "ACN 1 · Y", "ACN 2 · Z", "ACN 3 · X", "ACN 4", "ACN 15"}},
    };
    for (const Case& c : cases) {
        studio = std::make_unique<tq::Studio>();
        studio->timer()->stop();
        tq::Session session = document("x.wav", clip(c.channels, 10, 0));
        session.spatialFormat = c.format;
        if (c.stored) {
            session.sourceFormat.emplace();
            session.sourceFormat->channelNames = c.stored;
        }
        studio->setSessions({session});
        ASSERT_TRUE(studio->choose(0, false));
        const std::vector<int> indexes = c.names.size() == 6   ? std::vector<int>{0, 1, 2, 3, 4, 15}
                                         : c.names.size() == 5 ? std::vector<int>{0, 1, 2, 3, 7}
                                         : c.channels == 6     ? std::vector<int>{0, 1, 5}
                                                               : std::vector<int>{0, 1, 2};
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(studio->channelName(indexes[i]), c.names[i])
                << c.channels << " channels, index " << indexes[i];
    }

    open(clip(2, 48000, 0, 48000));
    EXPECT_EQ(studio->formatSummary(), "Edit · 48 kHz · 32-bit float · 3072.0 kb/s");
    tq::SourceAudioFormat source;
    source.rate = 44100;
    source.channels = 2;
    source.bits = 16;
    source.pcm = true;
    source.bitrate = 1411200;
    tq::Session opened = document("cd.wav", clip(2, 48000, 0, 48000));
    opened.sourceFormat = source;
    open(opened);
    EXPECT_EQ(studio->formatSummary(), "Source · 44.1 kHz · 16-bit PCM · 1411.2 kb/s");
}

TEST_F(StudioNavigation, EditInputIsTheSelectedChannel) {
    open(clip(3, 10, 0.5));
    EXPECT_EQ(studio->editInput().channelCount(), 3u);
    studio->setSelectedChannel(2);
    const tq::AudioClip input = studio->editInput();
    ASSERT_EQ(input.channelCount(), 1u);
    EXPECT_EQ(input.channels[0], studio->active().clip.channels[2]);
    studio->setSelectedChannel(7);
    EXPECT_EQ(studio->editInput().channelCount(), 3u);
}
