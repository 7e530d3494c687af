#pragma once
// Points LV2_PATH at the tests' own LV2 folder (the latency delay) and the system plug-ins before
// the process's LV2 world is first loaded (it reads the path once); the program's band EQ is found
// in the build's lib/lv2, as the program finds it. Included by every suite that loads LV2 plug-ins.
#include "platform/lv2/EffectUnit.hpp"
#include "tests/support/TestPaths.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace tq::testing {

inline const bool lv2FixturesOnPath = [] {
    setenv("LV2_PATH", (tq::testsupport::lv2FixtureDir() + ":/usr/lib/lv2:/usr/local/lib/lv2").c_str(), 1);
    return true;
}();

inline const std::string kBandEq = "urn:brindlewick:lv2:band-eq";
inline const std::string kLatencyDelay = "http://brindlewick.test/lv2/latency-delay";

// Port addresses of the band EQ: global gain, then five per band.
inline constexpr std::uint64_t kEqGain = 4;
inline constexpr std::uint64_t eqBand(int band, int field) {
    return 5 + 5 * std::uint64_t(band) + std::uint64_t(field);
}
enum EqField { eqType = 0, eqFrequency = 1, eqBandwidth = 2, eqGainDb = 3, eqBypass = 4 };

// Feeds a unit from fixed channels, then silence.
class ChannelsInput : public UnitInput {
  public:
    explicit ChannelsInput(std::vector<std::vector<float>> channels) : channels_(std::move(channels)) {}
    void pull(float* const* out, std::uint32_t frames) override {
        for (std::size_t c = 0; c < channels_.size(); ++c)
            for (std::uint32_t i = 0; i < frames; ++i)
                out[c][i] = position_ + i < channels_[c].size() ? channels_[c][position_ + i] : 0.0f;
        position_ += frames;
    }

  private:
    std::vector<std::vector<float>> channels_;
    std::size_t position_ = 0;
};

// Runs a unit directly over channels in blocks of `block` frames (no latency handling).
inline std::vector<std::vector<float>>
runUnit(EffectUnit& unit, const std::vector<std::vector<float>>& channels, std::uint32_t block = 4096) {
    ChannelsInput input(channels);
    std::vector<std::vector<float>> result(channels.size());
    std::vector<std::vector<float>> scratch(channels.size(), std::vector<float>(block));
    std::vector<float*> rows;
    for (auto& row : scratch)
        rows.push_back(row.data());
    std::size_t done = 0;
    while (done < channels[0].size()) {
        std::uint32_t n = std::uint32_t(std::min<std::size_t>(block, channels[0].size() - done)),
                      produced = 0;
        unit.render(n, rows.data(), input, produced);
        for (std::size_t c = 0; c < channels.size(); ++c)
            result[c].insert(result[c].end(), scratch[c].begin(), scratch[c].begin() + produced);
        done += produced;
    }
    return result;
}

} // namespace tq::testing
