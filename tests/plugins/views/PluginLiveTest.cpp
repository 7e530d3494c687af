// An editor's writes during live playback on the JACK server of the test run: the band
// EQ's global gain, written through the rack plug-in manager as a UI writes it, changes what plays
// at once, and nothing on the render thread allocates or locks meanwhile.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "main/devices/LiveRenderState.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/PortAudioSystem.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "tests/support/AllocationTrap.hpp"
#include "tests/support/TestSupport.hpp"

#include <QSettings>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace tq;
using namespace std::chrono_literals;

namespace {

namespace trap = testsupport::allocationtrap;

// Renders the live state with the trap armed and keeps the loudest sample since the last reset.
class Measured final : public OutputSource {
  public:
    explicit Measured(LiveRenderState& state) : state_(state) {}
    int render(std::uint32_t frames, PcmBufferList& buffers) override {
        trap::armed = true;
        const int status = state_.fill(frames, buffers);
        float loudest = peak.load(std::memory_order_relaxed);
        for (std::uint32_t b = 0; b < buffers.count(); ++b)
            for (std::uint32_t i = 0; i < buffers[b].bytes / sizeof(float); ++i)
                loudest = std::max(loudest, std::abs(buffers[b].data[i]));
        peak.store(loudest, std::memory_order_relaxed);
        return status;
    }
    std::atomic<float> peak{0};

  private:
    LiveRenderState& state_;
};

class PluginLiveAllocationTrap : public testsupport::AllocationTrapTest {};

// Thirty seconds of a quiet stereo tone, open in the studio.
bool openTone(Studio& studio) {
    studio.timer()->stop();
    const Samples tone(48000 * 30, 0.1f);
    Session session;
    session.name = "tone";
    session.original = session.clip = AudioClip::fromSamples({tone, tone}, 48000);
    studio.setSessions({session});
    return studio.choose(0, true);
}

// Whether `done` came true within 30 s of events.
template <typename Done> bool until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done() && std::chrono::steady_clock::now() < deadline)
        QTest::qWait(5);
    return done();
}

} // namespace

TEST_F(PluginLiveAllocationTrap, EditorWritesChangeWhatPlays) {
    trap::counting = false;
    PortAudioSystem::setJackClientName("tq-plugin-live-" + std::to_string(getpid()));
    testsupport::ScratchFolder folder;
    QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
    AudioHardware hardware(&settings);
    Studio studio;
    studio.timer()->stop();

    auto unit = std::shared_ptr<EffectUnit>(LV2Unit::instantiate(tq::testing::kBandEq));
    ASSERT_TRUE(unit);
    for (int band = 0; band < 4; ++band)
        unit->setParameter(tq::testing::eqBand(band, tq::testing::eqBypass), 1);
    unit->setParameter(tq::testing::kEqGain, 0);
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*unit);
    studio.rackPlugins().registerUnit(unit, slot.id);

    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(std::make_unique<LiveRackStep>(slot, PcmFormat::standard(44100, 2), unit, nullptr));
    const Samples tone(44100, 0.4f);
    LiveRenderState state(AudioClip::fromSamples({tone, tone}, 44100), 0, true, std::move(steps), 0);
    Measured source(state);
    const int allocationsBefore = trap::allocations.load(), locksBefore = trap::locks.load();
    auto stream = hardware.configureOutput(source, 44100, 2, 1.0, 1.0f);
    trap::counting = true;
    stream->start();
    std::this_thread::sleep_for(400ms);
    source.peak = 0;
    std::this_thread::sleep_for(300ms);
    const float before = source.peak.load();

    // As the UI writes the port: -20 dB while the rack plays.
    studio.rackPlugins().portWritten(slot.id, std::uint32_t(tq::testing::kEqGain), -20.0f, studio);
    std::this_thread::sleep_for(300ms);
    source.peak = 0;
    std::this_thread::sleep_for(300ms);
    const float after = source.peak.load();
    trap::counting = false;
    stream->stop();

    EXPECT_FALSE(state.failed());
    EXPECT_GT(before, 0.3f);
    EXPECT_NEAR(after / before, 0.1f, 0.02f);
    EXPECT_EQ(trap::allocations.load() - allocationsBefore, 0);
    EXPECT_EQ(trap::locks.load() - locksBefore, 0);
}

// Adding an LV2 effect while the rack plays live restarts the live rack, which holds the studio
// busy for a moment: the new slot's editor opens all the same, once the rack runs again.
TEST(PluginLive, AddingWhilePlayingOpensTheNewSlotsEditor) {
    PortAudioSystem::setJackClientName("tq-plugin-add-" + std::to_string(getpid()));
    Studio studio;
    ASSERT_TRUE(openTone(studio));
    studio.togglePlay();
    ASSERT_TRUE(until([&] { return studio.playing() || !studio.busy(); }));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();

    RackPluginManager& manager = studio.rackPlugins();
    manager.scan();
    const auto& list = manager.components;
    const auto delay = std::find_if(list.begin(), list.end(), [](const LV2PluginInfo& c) {
        return c.uri == "http://drobilla.net/plugins/mda/Delay";
    });
    ASSERT_NE(delay, list.end()) << "mda-lv2 is not installed";
    manager.selected = int(delay - list.begin());
    manager.add(studio);
    ASSERT_TRUE(until([&] { return studio.rack().size() == 1 && !studio.busy(); }));
    const Uuid id = studio.rack().front().id;
    EXPECT_TRUE(until([&] { return manager.editors.count(id) == 1; }));
    EXPECT_TRUE(studio.playing());
    studio.stop();
}

// The live rack plays the unit an editor works on, so a knob turned while playing is heard; a slot
// without one gets a unit made for the start, which the editor then shares.
TEST(PluginLive, PlayingUsesTheUnitsTheEditorsWorkOn) {
    PortAudioSystem::setJackClientName("tq-plugin-shared-" + std::to_string(getpid()));
    Studio studio;
    ASSERT_TRUE(openTone(studio));

    RackPluginManager& manager = studio.rackPlugins();
    auto held = std::shared_ptr<EffectUnit>(LV2Unit::instantiate(tq::testing::kBandEq));
    ASSERT_TRUE(held);
    RackEffect edited(EffectKind::audioUnit), unopened(EffectKind::audioUnit);
    edited.plugin = unopened.plugin = describeRackUnit(*held);
    manager.registerUnit(held, edited.id);
    studio.setRack({edited, unopened});
    ASSERT_EQ(manager.units.count(unopened.id), 0u);

    studio.togglePlay();
    ASSERT_TRUE(until([&] { return studio.playing() || !studio.busy(); }));
    ASSERT_TRUE(studio.playing()) << studio.status().toStdString();
    EXPECT_TRUE(held->attached()) << "the editor's unit is the one playing";
    ASSERT_EQ(manager.units.count(unopened.id), 1u);
    EXPECT_TRUE(manager.units.at(unopened.id)->attached());
    studio.stop();
    EXPECT_FALSE(held->attached());
}
