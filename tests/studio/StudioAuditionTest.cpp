// Audition plans and their time mapping, remembered selections, and In and Out at the play head.
#include "StudioFixture.hpp"

#include <limits>

using namespace tq;

TEST(AuditionPlan, SegmentsByMode) {
    // 10000 samples at 1000 Hz: the roll is 2000 samples either side.
    const AudioClip clip = AudioClip::fromSamples({Samples(10000, 0.5f), Samples(10000, -0.5f)}, 1000);
    struct Case {
        TimeRange region;
        const char* mode;
        std::vector<FrameRange> segments; // empty: no plan
    };
    const std::vector<Case> cases = {
        {{3, 6}, "cut", {{1000, 3000}, {6000, 8000}}},
        {{0, 10}, "cut", {}},
        {{0, 1}, "start", {{0, 2000}}},
        {{8, 10}, "end", {{8000, 10000}}},
        {{0.5, 9.5}, "cut", {{0, 500}, {9500, 10000}}},
        {{4, 4}, "start", {{2000, 6000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.region.lower));
        const auto plan = AuditionPlan::make(clip, c.region, c.mode);
        if (c.segments.empty()) {
            EXPECT_FALSE(plan);
            continue;
        }
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->segments, c.segments);
        int64_t total = 0;
        for (const FrameRange& s : c.segments)
            total += s.count();
        EXPECT_EQ(plan->audio.frames(), total);
        EXPECT_EQ(plan->audio.channelCount(), 2u);
        EXPECT_EQ(plan->audio.channel(1).front(), -0.5f);
    }
    EXPECT_FALSE(AuditionPlan::make(AudioClip::fromSamples({Samples{}}, 1000), {0, 1}, "start"));
    // At 44100 Hz the roll is 88200 samples; an empty region is one sample long.
    const AudioClip cd = AudioClip::fromSamples({Samples(441000, 0.1f)}, 44100);
    EXPECT_EQ(AuditionPlan::make(cd, {5, 5}, "end")->segments, (std::vector<FrameRange>{{132301, 308701}}));
}

TEST(AuditionPlan, SourceTime) {
    const AudioClip clip = AudioClip::fromSamples({Samples(10000, 0.5f)}, 1000);
    const auto plan = AuditionPlan::make(clip, {3, 6}, "cut");
    ASSERT_TRUE(plan);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& [time, expected] : std::vector<std::pair<double, double>>{{0, 1},
                                                                               {1.0, 2.0},
                                                                               {1.9995, 2.999},
                                                                               {2.0, 6.0},
                                                                               {3.0, 7.0},
                                                                               {-4, 1},
                                                                               {99, 8},
                                                                               {nan, 1},
                                                                               {inf, 8}})
        EXPECT_DOUBLE_EQ(plan->sourceTime(time), expected) << time;
    EXPECT_EQ(AuditionPlan{}.sourceTime(1), 0);
}

class StudioSelectionWorkflow : public StudioFixture {};

TEST_F(StudioSelectionWorkflow, RememberAndRecall) {
    open(clip(2, 10000, 0.1f, 1000));
    studio->recallSelection();
    EXPECT_EQ(studio->status(), "No saved selection for this file length. Remember a selection first.");

    studio->setSelectedChannel(1);
    studio->setSelection(TimeRange{2, 3});
    studio->bookmarkSelection();
    EXPECT_EQ(studio->status(), "Selection remembered for this file, including its channel.");
    studio->setSelectedChannel(0);
    studio->setSelection(std::nullopt);
    ASSERT_TRUE(studio->canRecallSelection());
    studio->recallSelection();
    EXPECT_EQ(studio->status(), "Remembered selection restored.");
    EXPECT_EQ(studio->selectedChannel(), 1);
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->lower, 2);
    EXPECT_EQ(studio->playhead(), 2);

    // A change of length makes the bookmark unusable until the length is back.
    studio->setSelectedChannel(std::nullopt);
    studio->setSelection(TimeRange{0, 1});
    studio->deleteSelection();
    EXPECT_FALSE(studio->canRecallSelection());
    studio->recallSelection();
    EXPECT_EQ(studio->status(), "No saved selection for this file length. Remember a selection first.");
    studio->undo();
    EXPECT_TRUE(studio->canRecallSelection());
}

TEST_F(StudioSelectionWorkflow, InAndOutAtThePlayhead) {
    open(clip(1, 10000, 0.1f, 1000));
    struct Case {
        std::optional<TimeRange> selection;
        double playhead;
        bool out;
        std::optional<TimeRange> expected;
        const char* status;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 4.0004, true, TimeRange{0, 4}, "Selection Out set at playhead."},
        {TimeRange{5, 6}, 4, true, TimeRange{5, 6}, "Selection Out set at playhead."},
        {TimeRange{5, 6}, 7, true, TimeRange{5, 7}, "Selection Out set at playhead."},
        {std::nullopt, 3, false, TimeRange{3, 10}, "Selection In set at playhead."},
        {TimeRange{5, 6}, 6, false, TimeRange{6, 6.001}, "Selection In set at playhead."},
        {std::nullopt, 10, false, std::nullopt, "Selection In set at playhead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playhead);
        studio->setSelection(c.selection);
        studio->setPlayhead(c.playhead);
        studio->markSelectionEdge(c.out);
        EXPECT_EQ(studio->status(), c.status);
        ASSERT_EQ(studio->selection().has_value(), c.expected.has_value());
        if (c.expected) {
            EXPECT_DOUBLE_EQ(studio->selection()->lower, c.expected->lower);
            EXPECT_DOUBLE_EQ(studio->selection()->upper, c.expected->upper);
        }
    }
}

TEST_F(StudioSelectionWorkflow, CutPreviewRefusals) {
    open(clip(2, 10000, 0.1f, 1000));
    studio->audition("cut");
    EXPECT_EQ(studio->status(), "Select a time range across all channels to preview a cut.");
    studio->setSelection(TimeRange{0, 10});
    studio->audition("cut");
    EXPECT_EQ(studio->status(), "There is no audio outside this selection to preview.");
    studio->setSelectedChannel(0);
    studio->setSelection(TimeRange{2, 3});
    studio->audition("cut");
    EXPECT_EQ(studio->status(), "Select a time range across all channels to preview a cut.");
    EXPECT_FALSE(studio->playing());
}
