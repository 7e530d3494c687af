// Rack preview and Apply through real plug-ins: Debian's mda LV2 effects, the in-tree band EQ and
// the VST3 gain effect through the host helper; a preview toggled while playing on the JACK
// server; a rack edited while a long render runs.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "GainRackFixture.hpp"
#include "HostTestSupport.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/documents/Project.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "platform/lv2/LV2Fixtures.hpp"

#include <plist/plist.h>

#include <filesystem>

using namespace tq;
using racktest::RackFixture;
using racktest::tones;
using racktest::waitUntil;

namespace {

const std::string kMdaDelay = "http://drobilla.net/plugins/mda/Delay";

class StudioRackApply : public racktest::GainRackFixture {
  protected:
    static RackEffect lv2Slot(const std::string& uri, const std::map<std::uint64_t, float>& settings = {}) {
        auto unit = LV2Unit::instantiate(uri);
        for (const auto& [address, value] : settings)
            unit->setParameter(address, value);
        RackEffect slot(EffectKind::audioUnit);
        slot.plugin = describeRackUnit(*unit);
        return slot;
    }
    // What an independent render of the rack gives: fresh units from the slots' stored states.
    static AudioClip reference(const AudioClip& input, const std::vector<RackEffect>& rack,
                               const std::optional<TimeRange>& selection, double tail) {
        RackUnits units;
        for (const RackEffect& slot : rack)
            if (slot.kind == EffectKind::audioUnit) {
                units[slot.id] = instantiateRackUnit(*slot.plugin);
                restore(*slot.plugin, *units[slot.id]);
            }
        return renderRackAudio(input, rack, selection, tail, units);
    }
    static void expectSameSamples(const AudioClip& a, const AudioClip& b) {
        ASSERT_EQ(a.channelCount(), b.channelCount());
        for (std::size_t c = 0; c < a.channelCount(); ++c)
            ASSERT_EQ(a.channel(c), b.channel(c)) << "channel " << c;
    }
};

TEST_F(StudioRackApply, PreviewEqualsTheRenderOfTheRackAndApplyIsOneUndoStep) {
    const AudioClip input = tones(1.5, 44100);
    open(input);
    const std::vector<RackEffect> rack = {lv2Slot(tq::testing::kBandEq, {{tq::testing::kEqGain, 4}}),
                                          gainSlot(0.5), RackEffect(EffectKind::highpass),
                                          lv2Slot(kMdaDelay)};
    studio->setRack(rack);
    studio->setRackTail(true);
    studio->renderRack(false);
    EXPECT_EQ(studio->status(), "Rendering rack preview…");
    settle();
    ASSERT_TRUE(studio->previewEnabled()) << studio->status().toStdString();
    expectSameSamples(*studio->previewClip(), reference(input, studio->rack(), std::nullopt, 3));
    // The LV2 units made for the render now belong to their slots.
    EXPECT_EQ(studio->rackPlugins().units.size(), 2u);

    // With a selection only its region changes, and the play head moves to its start.
    studio->setSelection(TimeRange{0.5, 1.0});
    studio->renderRack(false);
    settle();
    EXPECT_EQ(studio->playhead(), 0.5);
    EXPECT_EQ(studio->previewClip()->frames(), input.frames());

    studio->renderRack(true);
    EXPECT_EQ(studio->status(), "Applying rack…");
    settle();
    EXPECT_EQ(studio->status(), "Applied 4 effects. Rack cleared. Undo restores the audio.");
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Effects rack · 4 effects");
    EXPECT_TRUE(studio->rack().empty());
    EXPECT_EQ(studio->rackName(), "Empty rack");
    EXPECT_EQ(studio->lastAppliedRack().size(), 4u);
    EXPECT_TRUE(studio->rackPlugins().units.empty());
    studio->undo();
    expectSameSamples(studio->active().clip, input);
    EXPECT_TRUE(studio->rack().empty());
}

TEST_F(StudioRackApply, OneEffectIsCountedInTheSingular) {
    open(tones(0.5, 48000, 2));
    studio->setRack({gainSlot(0.5)});
    studio->renderRack(true);
    settle();
    EXPECT_EQ(studio->status(), "Applied 1 effect. Rack cleared. Undo restores the audio.");
    ASSERT_EQ(studio->active().history.size(), 1u);
    EXPECT_EQ(studio->active().history.back().label, "Effects rack · 1 effect");
}

TEST_F(StudioRackApply, RefusalsAndFailuresKeepTheRack) {
    open(tones(0.5, 48000, 6));
    studio->setRack({gainSlot(0.5), RackEffect(EffectKind::limiter)});
    studio->setRackBypassed(true);
    studio->renderRack(true);
    EXPECT_EQ(studio->status(), "Enable at least one rack effect first.");
    studio->setRackBypassed(false);
    studio->renderRack(true);
    EXPECT_EQ(studio->status(), "Rack plug-ins support mono/stereo. Select one channel first.");
    EXPECT_FALSE(studio->busy());
    studio->setSelectedChannel(3);
    studio->renderRack(true);
    settle();
    EXPECT_EQ(studio->status(), "Applied 2 effects. Rack cleared. Undo restores the audio.");
    EXPECT_NE(studio->active().clip.channel(3), studio->active().history.back().clip.channel(3));
    EXPECT_EQ(studio->active().clip.channels[2], studio->active().history.back().clip.channels[2]);

    // An LV2 slot without a descriptor, even a disabled one, stops the command before the render.
    RackEffect bare(EffectKind::audioUnit);
    bare.enabled = false;
    studio->setRack({RackEffect(EffectKind::limiter), bare});
    studio->renderRack(true);
    EXPECT_EQ(studio->status(), "Could not save plug-in settings: Missing plug-in state.");
    EXPECT_FALSE(studio->busy());

    // A VST3 bundle outside the VST3 folders loads into the rack but never reaches the helper.
    RackEffect stranger = gainSlot(0.5);
    const std::string elsewhere = scratch.path() + "/Elsewhere.vst3";
    hosttest::copyTree(hosttest::fixture("TqGain"), elsewhere);
    stranger.vst3->path = elsewhere;
    studio->setRack({stranger});
    studio->setRackName("Mine");
    studio->renderRack(true);
    settle();
    EXPECT_EQ(studio->status(),
              "Rack unchanged: TqGain is unavailable: it is not a scanned effect of the VST3 folders.");
    EXPECT_EQ(studio->rack().size(), 1u);
    EXPECT_EQ(studio->rackName(), "Mine");
    EXPECT_EQ(studio->active().history.size(), 1u);
}

// A slot's saved LV2 state 400,000 levels deep (as a session file can hold it) is refused before
// lilv reads it, which would recurse through the render thread's stack; the rack stays.
TEST_F(StudioRackApply, ASlotWhoseSavedStateNestsTooDeepIsRefusedAndTheRackKept) {
    open(tones(0.5, 48000));
    RackEffect slot = lv2Slot(tq::testing::kBandEq);
    std::string turtle = "<urn:state> <urn:p> ";
    for (int i = 0; i < 400000; ++i)
        turtle += "[ <urn:p> ";
    turtle += "1";
    for (int i = 0; i < 400000; ++i)
        turtle += " ]";
    plist_t state = plist_new_dict();
    plist_dict_set_item(state, "plugin", plist_new_string(tq::testing::kBandEq.c_str()));
    plist_dict_set_item(state, "lv2-state", plist_new_string((turtle + " .\n").c_str()));
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(state, &data, &length);
    slot.plugin->state = std::vector<std::uint8_t>(data, data + length);
    plist_to_bin_free(data);
    plist_free(state);
    studio->setRack({slot});
    studio->setRackName("Deep");
    studio->renderRack(true);
    settle();
    EXPECT_NE(studio->status().indexOf("Invalid plug-in preset state."), -1) << studio->status().toStdString();
    EXPECT_EQ(studio->rack().size(), 1u);
    EXPECT_EQ(studio->rackName(), "Deep");
    EXPECT_TRUE(studio->active().history.empty());

    // The same slot, second in a saved session: the session opens with its rack and says at once
    // which slot's state is refused; a preview and Play are refused as before, naming the slot.
    Project project;
    project.name = QStringLiteral("deep");
    project.rate = 48000;
    project.original = project.edited = studio->clip().channels;
    project.rack = std::vector<RackEffect>{RackEffect(EffectKind::highpass), slot};
    project.rackName = QStringLiteral("Deep");
    const std::string file = scratch.file("deep.brdlwk");
    project.write(file);
    const std::size_t before = studio->sessions().size();
    studio->openProject(QUrl::fromLocalFile(QString::fromStdString(file)));
    settle();
    ASSERT_EQ(studio->sessions().size(), before + 1) << studio->status().toStdString();
    ASSERT_EQ(studio->rack().size(), 2u);
    const std::string named = "Slot 2, " + slot.plugin->name;
    EXPECT_EQ(studio->status().toStdString(),
              "Saved session and processing settings opened. " + named + ": its saved state is invalid.");
    studio->renderRack(false);
    settle();
    EXPECT_NE(studio->status().indexOf("Invalid plug-in preset state."), -1) << studio->status().toStdString();
    studio->togglePlay();
    settle();
    EXPECT_FALSE(studio->playing());
    EXPECT_EQ(studio->status().toStdString(),
              "Live rack could not start: " + named + ": Invalid plug-in preset state.");
}

TEST_F(StudioRackApply, ARackEditedDuringTheRenderInstallsNothing) {
    open(tones(120, 48000));
    for (const bool apply : {false, true}) {
        studio->preset("Warm room");
        studio->renderRack(apply);
        ASSERT_TRUE(studio->busy());
        // The user turns a knob while the long render runs.
        std::vector<RackEffect> edited = studio->rack();
        edited[1].values["mix"] = 50;
        studio->setRack(edited);
        settle();
        EXPECT_EQ(studio->status(),
                  "Rack unchanged: The rack changed while it was rendering. Preview or apply again.");
        EXPECT_FALSE(studio->previewClip());
        EXPECT_TRUE(studio->active().history.empty());
        EXPECT_EQ(studio->rack(), edited);
        EXPECT_EQ(studio->rackName(), "Warm room");
    }
}

TEST_F(StudioRackApply, TogglingWhilePlayingRestartsPlayback) {
    open(tones(4, 48000));
    studio->setRack({lv2Slot(kMdaDelay)});
    studio->renderRack(false);
    settle();
    studio->togglePlay();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() || !studio->busy(); }, 10));
    ASSERT_TRUE(studio->playing()) << studio->status().toStdString();
    const LiveRackPlayer* first = studio->livePlayer();
    studio->togglePreview();
    ASSERT_TRUE(waitUntil([&] { return studio->playing() && studio->livePlayer() != first; }, 10))
        << studio->status().toStdString();
    EXPECT_FALSE(studio->previewEnabled());
    studio->stop();
    studio->togglePreview();
    EXPECT_FALSE(studio->playing());
    EXPECT_FALSE(studio->busy());
}

} // namespace
