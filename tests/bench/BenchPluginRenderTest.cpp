// Builds through real plug-ins: an mda LV2 slot renders as lv2apply does with the snapshot's own
// settings and leaves the live rack's unit alone; the VST3 gain fixture renders through the host
// helper; a VST3 bundle outside the VST3 folders never reaches the helper.
// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "HostTestSupport.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "tests/studio/rack/GainRackFixture.hpp"

#include <filesystem>

using namespace tq;
using racktest::waitUntil;

namespace {

const std::string kMdaDelay = "http://drobilla.net/plugins/mda/Delay";

class BenchPluginRender : public racktest::GainRackFixture {
  protected:
    void SetUp() override {
        GainRackFixture::SetUp();
        bench = &studio->comparisonBench();
    }
    void snapshotOf(const std::vector<RackEffect>& effects) {
        BenchSnapshot snapshot;
        snapshot.name = QStringLiteral("Plug-ins");
        snapshot.effects = effects;
        studio->setBench({snapshot});
    }
    void buildAndWait() {
        bench->build();
        ASSERT_TRUE(waitUntil([&] { return !bench->workerActive(); }, 120)) << bench->message().toStdString();
    }

    ComparisonBench* bench = nullptr;
};

TEST_F(BenchPluginRender, AnLV2SlotRendersLikeLv2applyWithItsOwnUnit) {
    const AudioClip input = racktest::tones(2, 44100);
    open(input);
    // The snapshot's delay settings, and a live unit for the same slot set otherwise.
    auto snapshotUnit = LV2Unit::instantiate(kMdaDelay);
    std::map<std::string, float> controls = {{"l_delay", 0.1f}, {"feedback", 0.5f}};
    for (const auto& parameter : snapshotUnit->parameters())
        if (controls.count(parameter.identifier))
            snapshotUnit->setParameter(parameter.address, controls[parameter.identifier]);
    RackEffect slot(EffectKind::audioUnit);
    slot.plugin = describeRackUnit(*snapshotUnit);
    snapshotOf({slot});
    std::shared_ptr<EffectUnit> live = LV2Unit::instantiate(kMdaDelay);
    studio->rackPlugins().registerUnit(live, slot.id);
    const std::vector<UnitParameter> liveBefore = live->parameters();

    buildAndWait();
    ASSERT_EQ(bench->renders().size(), 2u) << bench->message().toStdString();
    const AudioClip& ours = bench->renders()[1].clip;

    const std::string in = scratch.path() + "/stereo-44100.wav";
    const std::string out = scratch.path() + "/lv2apply.wav";
    input.writeWav(in, true);
    std::vector<std::string> arguments = {"lv2apply", "-i", in, "-o", out};
    for (const auto& [symbol, value] : controls)
        arguments.insert(arguments.end(), {"-c", symbol, std::to_string(value)});
    arguments.push_back(kMdaDelay);
    const auto run = testsupport::runProcess(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const AudioClip reference = AudioClip::read(out);
    ASSERT_EQ(reference.frames(), ours.frames());
    double worst = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < size_t(ours.frames()); ++i)
            worst = std::max(worst, double(std::fabs(reference.channel(c)[i] - ours.channel(c)[i])));
    EXPECT_LT(worst, 1e-5);
    EXPECT_NE(ours.channel(0), input.channel(0));

    // The live unit is neither used nor changed.
    const std::vector<UnitParameter> liveAfter = live->parameters();
    ASSERT_EQ(liveAfter.size(), liveBefore.size());
    for (size_t i = 0; i < liveAfter.size(); ++i)
        EXPECT_EQ(liveAfter[i].value, liveBefore[i].value) << liveAfter[i].identifier;
    EXPECT_EQ(studio->rackPlugins().units.at(slot.id), live);
}

TEST_F(BenchPluginRender, VST3SlotsRenderThroughTheHelperOnlyFromTheVST3Folders) {
    const AudioClip input = racktest::tones(2, 48000);
    open(input);
    snapshotOf({gainSlot(folder + "/TqGain.vst3", 0.5)});
    buildAndWait();
    ASSERT_EQ(bench->renders().size(), 2u) << bench->message().toStdString();
    const BenchStatistics dry = bench->renders()[0].statistics;
    const BenchStatistics gained = bench->renders()[1].statistics;
    EXPECT_NE(gained.rms, dry.rms);
    EXPECT_GT(gained.rms, 0);

    // The same bundle copied elsewhere is unavailable: the build fails with its message, and a
    // restore puts the slot on the rack without loading anything.
    const std::string elsewhere = scratch.path() + "/Elsewhere.vst3";
    hosttest::copyTree(hosttest::fixture("TqGain"), elsewhere);
    snapshotOf({gainSlot(elsewhere, 0.5)});
    buildAndWait();
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_EQ(bench->message(),
              QStringLiteral("Comparison failed: TqGain is unavailable: it is not a scanned effect "
                             "of the VST3 folders."));
    bench->restore(studio->active().bench[0]);
    ASSERT_EQ(studio->rack().size(), 1u);
    EXPECT_THROW(studio->liveVSTs().ready(studio->rack()[0]), PluginError);
    EXPECT_TRUE(studio->liveVSTs().instances().empty());
}

} // namespace
