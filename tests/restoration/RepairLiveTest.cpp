// The live repair stage on the JACK server of the test run: what our output ports play is recorded
// by a JACK client of the test. Preparing while playing restarts playback through the stage;
// "Mono check" makes left and right identical and bypass brings the stereo field back.
#include "main/restoration/FinishPreset.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tq;
using namespace tq::restorationtest;

namespace {

const std::string ourClient = "tq-repair-" + std::to_string(getpid());

class RepairLive : public ::testing::Test, public StudioFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(ourClient); }
};

// The largest |left − right| over the newest `frames` frames recorded, and the level there.
std::pair<float, float> sideAndLevel(const std::vector<std::vector<float>>& recorded, size_t frames) {
    float side = 0, level = 0;
    const size_t end = recorded[0].size();
    for (size_t i = end - std::min(frames, end); i < end; ++i) {
        side = std::max(side, std::fabs(recorded[0][i] - recorded[1][i]));
        level = std::max(level, std::fabs(recorded[0][i]));
    }
    return {side, level};
}

} // namespace

TEST_F(RepairLive, MonoCheckCollapsesWhatPlaysAndBypassBringsTheFieldBack) {
    open(studio, material(2, 48000, 20));
    studio.setLoop(true);
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }, 20));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    const Uuid firstStart = studio.liveStartID();

    RepairMasterSettings& settings = studio.repairSettings();
    settings.setTool("Stereo Field");
    settings.load(FinishPreset::factory("Stereo Field")[3]); // "Mono check"
    RepairPreview preview;
    preview.prepare(studio, settings);
    ASSERT_TRUE(waitUntil([&] { return preview.audio() && studio.playing() && !studio.busy(); }, 20));
    EXPECT_NE(studio.liveStartID(), firstStart); // restarted through the stage
    ASSERT_TRUE(studio.livePlayer()->state()->repairQueue());

    devicestest::JackCapture capture("tq-repair-capture-" + std::to_string(getpid()), 2, 48000 * 30);
    ASSERT_EQ(capture.connectFrom(ourClient), 2);
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > 24000; }, 20));
    auto [side, level] = sideAndLevel(capture.take(), 12000);
    EXPECT_LT(side, 1e-6f);
    EXPECT_GT(level, 0.1f);

    devicestest::JackCapture bypassed("tq-repair-bypass-" + std::to_string(getpid()), 2, 48000 * 30);
    preview.setEnabled(false);
    preview.update(studio, settings);
    EXPECT_EQ(preview.message(), "BYPASS \u00b7 Hearing the unprocessed source.");
    ASSERT_EQ(bypassed.connectFrom(ourClient), 2);
    ASSERT_TRUE(waitUntil([&] { return bypassed.frames() > 24000; }, 20));
    std::tie(side, level) = sideAndLevel(bypassed.take(), 12000);
    EXPECT_GT(side, 0.05f);

    // Cancelling with resume plays on, dry.
    preview.cancel(studio, true);
    ASSERT_TRUE(waitUntil([&] { return studio.playing() && !studio.busy(); }, 20));
    EXPECT_FALSE(studio.livePlayer()->state()->repairQueue());
    studio.stop();
}
