#pragma once
// TimePitchUnit: the time-pitch effect unit on the Rubber Band library. It changes the speed of
// its input without changing its pitch ("rate", 1/32 ... 32, output length = input / rate), and
// its pitch without changing its speed ("pitch", in cents, -2400 ... 2400).
//
// It runs Rubber Band's real-time mode so that the renderer can pull output chunk by chunk: input
// is pulled until enough output is ready. reset() primes the stretcher with its preferred start
// padding; what remains of its start delay is reported as latency (output frames at the unit's
// rate), which the renderer cuts off.
//
// Parameters: address 0 "rate", address 1 "pitch". No full state beyond them. One thread at a time.
#include "platform/lv2/EffectUnit.hpp"

#include <memory>

namespace RubberBand {
class RubberBandStretcher;
}

namespace tq {

class TimePitchUnit final : public EffectUnit {
  public:
    // `steadyPitch`: for renders whose pitch never changes, a higher-quality shift that leaves
    // unshifted audio unresampled; otherwise a shift that follows pitch changes without clicks.
    explicit TimePitchUnit(bool steadyPitch = false);
    ~TimePitchUnit() override;

    std::string name() const override { return "Time Pitch"; }
    // 'aufx' 'tmpt' 'appl', the codes racks and presets know the time-pitch unit by.
    static constexpr UnitComponent kComponent{kEffectUnitType, 0x746d7074, 0x6170706c};
    UnitComponent component() const override { return kComponent; }
    int inputBusCount() const override { return 1; }
    int outputBusCount() const override { return 1; }
    void setFormat(double rate, std::uint32_t channels) override;
    double sampleRate() const override { return rate_; }
    std::uint32_t channelCount() const override { return channels_; }
    void reset() override;
    double latency() const override;
    UnitRenderStatus render(std::uint32_t frames, float* const* output, UnitInput& input,
                            std::uint32_t& produced) override;
    std::optional<std::vector<std::uint8_t>> fullState() override { return std::nullopt; }
    void setFullState(const std::vector<std::uint8_t>& state) override;
    std::vector<UnitParameter> parameters() const override;
    void setParameter(std::uint64_t address, float value) override;
    void setBypassed(bool bypassed) override { bypassed_ = bypassed; }
    bool bypassed() const override { return bypassed_; }

  private:
    void rebuild();

    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    double rate_ = 44100;
    std::uint32_t channels_ = 2;
    float speed_ = 1;
    float cents_ = 0;
    bool steadyPitch_ = false;
    bool bypassed_ = false;
    std::size_t startDelay_ = 0;
    std::vector<std::vector<float>> input_;
};

} // namespace tq
