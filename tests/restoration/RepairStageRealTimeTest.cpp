// The live repair stage on the render side: rendering through it allocates nothing and takes no lock
// while the main thread keeps changing the words (every tool, bypass, crossfades) and drains its
// spectrum ring; and "Gentle warmth" played on the JACK server of the test run is heard at the level
// its Apply gives.
#include "live/TonquillLive.h"
#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/FinishPreset.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "platform/devices/PcmBuffer.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "tests/devices/DevicesTestSupport.hpp"
#include "tests/restoration/RestorationTestSupport.hpp"
#include "tests/support/AllocationTrap.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <unistd.h>

using namespace tq;
using namespace tq::restorationtest;

namespace {

namespace trap = testsupport::allocationtrap;

using RepairStageAllocationTrap = testsupport::AllocationTrapTest;

// RMS in dB over every sample of every channel.
double rmsDecibels(const std::vector<const float*>& channels, size_t frames) {
    double sum = 0;
    for (const float* samples : channels)
        for (size_t i = 0; i < frames; ++i)
            sum += double(samples[i]) * samples[i];
    return 10 * std::log10(sum / double(frames * channels.size()));
}

double rmsDecibels(const AudioClip& clip) {
    std::vector<const float*> channels;
    for (const Channel& channel : clip.channels)
        channels.push_back(channel->data());
    return rmsDecibels(channels, size_t(clip.frames()));
}

} // namespace

TEST_F(RepairStageAllocationTrap, RenderingThroughTheStageNeitherAllocatesNorLocksWhileWordsChange) {
    const AudioClip clip = material(2, 48000, 2);
    const auto audio = RepairAudio::make(clip, SpatialFormat::discrete);
    const double end = double(clip.frames());
    // Every tool over the whole file and over a part of it, then bypass: each change crossfades.
    const std::vector<std::array<double, 12>> sets = {{0, 85, 100, 100, 100, 0, 0, 0, 30, 0, end, 1},
                                                      {1, 50, 100, 100, 100, 0, 0, 0, 30, 995, 999, 1},
                                                      {2, 50, 0, 125, 160, 0, 0, 0, 30, 0, end, 1},
                                                      {3, 50, 100, 100, 100, 3, 8, 12, 35, 0, end, 1},
                                                      {3, 50, 100, 100, 100, 8, 0, 18, 60, 4000, 60000, 1},
                                                      {2, 50, 40, 0, 180, 0, 0, 0, 30, 2000, 70000, 1},
                                                      {3, 50, 100, 100, 100, 3, 6, 4, 20, 0, end, 0}};
    tq_repair_set(audio->handle(), sets[0].data());
    LiveRenderState state(clip, 0, true, {}, 0, RepairAudio::feed(audio), 0);

    std::atomic<bool> done{false};
    std::atomic<int> allocations{-1}, locks{-1};
    std::atomic<float> loudest{0};
    std::thread render([&] {
        PcmBuffer buffer(PcmFormat::standard(48000, 2), LiveRenderState::kSlice);
        const int allocationsBefore = trap::allocations.load(), locksBefore = trap::locks.load();
        trap::armed = true;
        for (int block = 0; block < 600; ++block) {
            buffer.setFrameLength(LiveRenderState::kSlice);
            if (state.fill(LiveRenderState::kSlice, buffer.bufferList()) != 0) break;
            loudest = std::max(loudest.load(), state.takePeakSinceRead());
        }
        trap::armed = false;
        allocations = trap::allocations.load() - allocationsBefore;
        locks = trap::locks.load() - locksBefore;
        done = true;
    });
    // The studio's side meanwhile: new words and the rings drained, as its tick does.
    std::vector<float> drained(4 * 32768);
    for (size_t n = 0; !done; ++n) {
        tq_repair_set(audio->handle(), sets[n % sets.size()].data());
        tq_spectrum_pull(state.repairQueue(), drained.data(), 32768);
        tq_spectrum_pull(state.spectrumQueue(), drained.data(), 32768);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    render.join();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(locks.load(), 0);
    EXPECT_FALSE(state.failed());
    EXPECT_EQ(state.rendered(), 600 * int64_t(LiveRenderState::kSlice));
    EXPECT_GT(loudest.load(), 0.1f);
}

namespace {

const std::string stageClient = "tq-warmth-" + std::to_string(getpid());

class RepairWarmth : public ::testing::Test, public StudioFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName(stageClient); }
};

} // namespace

TEST_F(RepairWarmth, GentleWarmthIsHeardAtTheLevelItsApplyGives) {
    devicestest::JackCapture capture("tq-warmth-capture-" + std::to_string(getpid()), 2, 48000 * 40);
    // One second at the server's rate, so that nothing is converted and a second of the loop holds
    // every frame once; loud enough that the saturation shows in the level.
    const double rate = capture.rate();
    const size_t frames = size_t(rate);
    std::vector<Samples> tones(2, Samples(frames));
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < frames; ++i) {
            const double t = double(i) / rate;
            tones[c][i] =
                float(0.45 * std::sin(2 * M_PI * 100 * t + c) + 0.35 * std::sin(2 * M_PI * 1000 * t) +
                      0.15 * std::sin(2 * M_PI * 8000 * t + 2 * c));
        }
    const AudioClip dry = AudioClip::fromSamples(std::move(tones), rate);
    const FinishPreset warmth = [] {
        for (const FinishPreset& preset : FinishPreset::factory(kHarmonicColour))
            if (preset.name == "Gentle warmth") return preset;
        return FinishPreset{};
    }();
    ASSERT_EQ(warmth.name, "Gentle warmth");
    const AudioClip applied = bandMastered(dry, std::nullopt, warmth.widths, warmth.drives, warmth.mix, true);
    ASSERT_GT(std::fabs(rmsDecibels(applied) - rmsDecibels(dry)), 0.1) << "the level must show the warmth";

    open(studio, dry);
    studio.setLoop(true);
    RepairMasterSettings& settings = studio.repairSettings();
    settings.setTool(kHarmonicColour);
    settings.load(warmth);
    RepairPreview preview;
    preview.prepare(studio, settings);
    ASSERT_TRUE(waitUntil([&] { return preview.audio() != nullptr; }, 20));
    ASSERT_TRUE(preview.audio()) << preview.message().toStdString();
    studio.togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio.playing() || !studio.busy(); }, 20));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();

    ASSERT_EQ(capture.connectFrom(stageClient), 2);
    ASSERT_TRUE(waitUntil([&] { return capture.frames() > 3 * frames; }, 20));
    const std::vector<std::vector<float>> recorded = capture.take();
    studio.stop();
    const size_t from = recorded[0].size() - frames;
    const double heard = rmsDecibels({recorded[0].data() + from, recorded[1].data() + from}, frames);
    EXPECT_NEAR(heard, rmsDecibels(applied), 0.01);
}
