#pragma once
// A rack fixture whose private VST3 folder holds the gain test effect, catalogued, with the host
// helper taken from the build's bin folder.
#include "HostTestSupport.hpp"
#include "StudioRackTestSupport.hpp"
#include "main/plugins/VST3Scan.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <filesystem>
#include <string>

namespace racktest {

class GainRackFixture : public RackFixture {
  protected:
    void SetUp() override {
        RackFixture::SetUp();
        std::filesystem::create_directories(folder);
        tq::hosttest::copyTree(tq::hosttest::fixture("TqGain"), folder + "/TqGain.vst3");
        ASSERT_EQ(tq::scanVST3Bundles({}, false).catalogue.size(), 1u);
    }
    // A slot of the gain effect in `bundle` with its gain at `normalised`.
    tq::RackEffect gainSlot(const std::string& bundle, double normalised) const {
        const std::string state = tq::hosttest::gainState(normalised);
        tq::RackEffect slot(tq::EffectKind::vst3);
        slot.vst3 = tq::VST3Descriptor{bundle, tq::hosttest::kGainClass, "TqGain",
                                       tq::Bytes(state.begin(), state.end())};
        return slot;
    }
    tq::RackEffect gainSlot(double normalised) const { return gainSlot(folder + "/TqGain.vst3", normalised); }

    tq::testsupport::ScratchFolder scratch{"tq-rack-vst3."};
    std::string folder = scratch.path() + "/vst3";
    tq::hosttest::EnvGuard tools{"TQ_TOOL_DIR", tq::testsupport::binDir()};
    tq::hosttest::EnvGuard path{"TQ_VST3_PATH", folder};
};

} // namespace racktest
