// Nothing on the render thread allocates or locks, under the allocation and lock trap. The trap
// arms itself on the render thread at the first source render of a run and stays armed there, so
// it covers the rack steps, the rate converter, the channel mapping and the rest of every later
// period.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "DevicesTestSupport.hpp"
#include "main/devices/LiveRackPlayer.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "tests/support/AllocationTrap.hpp"
#include "tests/support/TestSignals.hpp"

#include <QSettings>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace tq;
using namespace std::chrono_literals;

namespace {

namespace trap = testsupport::allocationtrap;

// Arms the trap on the render thread, then renders the real state.
class Trapped final : public OutputSource {
  public:
    explicit Trapped(LiveRenderState& state) : state_(state) {}
    int render(uint32_t frames, PcmBufferList& buffers) override {
        trap::armed = true;
        return state_.fill(frames, buffers);
    }

  private:
    LiveRenderState& state_;
};

class RealTimeAllocationTrap : public testsupport::AllocationTrapTest {
  protected:
    static void SetUpTestSuite() {
        // Counting starts with a run's stream and stops before it is stopped.
        trap::counting = false;
        PortAudioSystem::setJackClientName("tq-trap-" + std::to_string(getpid()));
    }

    // Plays two seconds of noise through the steps, converting 44.1 kHz to the server's 48 kHz at
    // speed 1.3 with a speed and volume change midway; returns (allocations, locks) on the render
    // thread. `prepared`: the converter is made beforehand on another thread, at speed 1 and full
    // volume, as a start makes it. `matched`: the clip is at the server's rate and plays at speed 1
    // (the converter passed by), then at 0.7 and back at 1 (handed over and back).
    std::pair<int, int> play(std::vector<std::unique_ptr<LiveRackStep>> steps, bool prepared = false,
                             bool matched = false) {
        QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
        AudioHardware hardware(&settings);
        const double rate = matched ? 48000 : 44100;
        Samples noise = test::sine(440, rate, 88200, 0.3);
        for (size_t i = 0; i < noise.size(); i += 7)
            noise[i] *= -0.5f;
        LiveRenderState state(AudioClip::fromSamples({noise, noise}, rate), 0, true, std::move(steps), 0);
        Trapped source(state);
        std::unique_ptr<RateConverter> converter;
        if (prepared) {
            const AudioDeviceInfo output = hardware.playbackDevice();
            std::thread([&] {
                converter = std::make_unique<RateConverter>(rate, 2, output.rate,
                                                            std::uint32_t(output.outputs), 1, 1.0f);
            }).join();
        }
        const int allocationsBefore = trap::allocations.load(), locksBefore = trap::locks.load();
        auto stream = hardware.configureOutput(source, rate, 2, matched ? 1 : 1.3, 0.8f, std::move(converter));
        trap::counting = true;
        stream->start();
        std::this_thread::sleep_for(600ms);
        stream->setSpeed(0.7);
        stream->setVolume(0.4f);
        std::this_thread::sleep_for(600ms);
        if (matched) {
            stream->setSpeed(1);
            std::this_thread::sleep_for(600ms);
            // A loaded machine may run the server's periods late: give the glide its periods.
            for (int i = 0; i < 100 && !stream->bypassed(); ++i)
                std::this_thread::sleep_for(30ms);
            EXPECT_TRUE(stream->bypassed());
        }
        EXPECT_GT(stream->callbacks(), 20u);
        EXPECT_GT(state.rendered(), 4410);
        EXPECT_FALSE(state.failed());
        trap::counting = false;
        stream->stop();
        return {trap::allocations.load() - allocationsBefore, trap::locks.load() - locksBefore};
    }

    testsupport::ScratchFolder folder;
};

} // namespace

TEST_F(RealTimeAllocationTrap, BuiltinEffects) {
    const PcmFormat format = PcmFormat::standard(44100, 2);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    for (EffectKind kind : liveBuiltinKinds())
        steps.push_back(std::make_unique<LiveRackStep>(RackEffect(kind), format, nullptr, nullptr));
    // One of them fading out while the run plays.
    RackEffect off(EffectKind::chorus);
    off.enabled = false;
    steps.push_back(std::make_unique<LiveRackStep>(RackEffect(EffectKind::chorus), format, nullptr, nullptr));
    steps.back()->update(off, false);
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTimeAllocationTrap, ConverterPreparedOnAnotherThread) {
    const auto [allocations, locks] = play({}, true);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTimeAllocationTrap, MatchedRatePassingTheConverterBy) {
    const auto [allocations, locks] = play({}, true, true);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTimeAllocationTrap, LV2Step) {
    auto unit = std::shared_ptr<EffectUnit>(LV2Unit::instantiate("http://drobilla.net/plugins/mda/Delay"));
    ASSERT_TRUE(unit);
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*unit);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(std::make_unique<LiveRackStep>(slot, PcmFormat::standard(44100, 2), unit, nullptr));
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}

TEST_F(RealTimeAllocationTrap, VST3GainFixture) {
    const RackEffect gain = devicestest::installedVST3(folder, "TqGain", TQ_GAIN_CLASS);
    LiveVSTStore store;
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(
        std::make_unique<LiveRackStep>(gain, PcmFormat::standard(44100, 2), nullptr, store.ready(gain)));
    const auto [allocations, locks] = play(std::move(steps));
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
}
