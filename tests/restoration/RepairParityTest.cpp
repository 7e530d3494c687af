// The live repair source renders, per sample and per block, what Apply renders offline: every tool,
// over the whole file and over a selection, each channel; a failure names the first frame that
// differs.
#include "live/TonquillLive.h"
#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"

#include <gtest/gtest.h>

using namespace tq;
using namespace tq::restorationtest;

namespace {

// Tool index, a selection (else the whole file; Micro Mend always has one), channel.
using ParityCase = std::tuple<int, bool, int>;

std::string caseName(const testing::TestParamInfo<ParityCase>& info) {
    const char* tools[] = {"ImpulseClean", "MicroMend", "StereoField", "HarmonicColour"};
    const auto [tool, selected, channel] = info.param;
    return std::string(tools[tool]) + (selected ? "Selection" : "WholeFile") + "Channel" +
           std::to_string(channel);
}

class RepairParity : public testing::TestWithParam<ParityCase> {};

// The first frame where `live` and `offline` differ by 2e-6 or more (a NaN differs), or -1.
int64_t firstDifference(const std::vector<float>& live, const Samples& offline) {
    for (size_t i = 0; i < offline.size(); ++i)
        if (!(std::fabs(double(live[i]) - double(offline[i])) < 2e-6)) return int64_t(i);
    return -1;
}

} // namespace

TEST_P(RepairParity, LiveEqualsOffline) {
    const auto [tool, selected, channel] = GetParam();
    const double rate = 44100;
    const AudioClip clip = material(2, rate, 0.5, 5);
    std::optional<TimeRange> range;
    if (tool == 1)
        range = TimeRange{994 / rate, 1001 / rate}; // around the click at 997
    else if (selected)
        range = TimeRange{300 / rate, 20000 / rate};
    const FrameRange bounds = clip.bounds(range);
    const std::vector<double> widths{40, 0, 180}, drives{10, 0, 20};
    const double words[12] = {double(tool),       70,        widths[0], widths[1], widths[2],
                              drives[0],          drives[1], drives[2], 55,        double(bounds.start),
                              double(bounds.end), 1};
    AudioClip offline;
    if (tool == 0)
        offline = spikesRemoved(clip, range, 70);
    else if (tool == 1)
        offline = shortClickRepaired(clip, *range);
    else
        offline = bandMastered(clip, range, widths, drives, 55, tool == 3);
    ASSERT_FALSE(sameValue(offline, clip)) << "the case must change something";

    const auto audio = RepairAudio::make(clip, SpatialFormat::discrete);
    const int frames = int(clip.frames());
    std::vector<float> sampled(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        sampled[size_t(i)] = tq_repair_sample(audio->handle(), channel, i, words);
    EXPECT_EQ(firstDifference(sampled, offline.channel(size_t(channel))), -1) << "per sample";

    tq_repair_set(audio->handle(), words);
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    tq_repair_block(audio->handle(), left.data(), right.data(), 0, frames, 0, frames, false,
                    audio->matrix().data(), 2);
    EXPECT_EQ(firstDifference(channel == 0 ? left : right, offline.channel(size_t(channel))), -1)
        << "per block";
}

INSTANTIATE_TEST_SUITE_P(ToolsVariantsChannels, RepairParity,
                         testing::Combine(testing::Range(0, 4), testing::Bool(), testing::Range(0, 2)),
                         caseName);
