#pragma once
// VarispeedUnit: the tape-style speed unit on libsoxr. It resamples its input by the speed
// ("rate", 1/4 ... 4): output length = input / rate, and the pitch moves with the speed, as a tape
// played faster or slower does.
//
// soxr keeps its filter delay to itself (its output starts in time with its input), so the unit
// reports no latency; the end of the input is flushed by the silence the renderer feeds after it.
// The resampler is made again for a new format or rate, at the next reset or render.
//
// Parameters: address 0 "rate". No full state. One thread at a time.
#include "platform/lv2/EffectUnit.hpp"

#include <memory>

namespace tq {

class VarispeedUnit final : public EffectUnit {
  public:
    VarispeedUnit();
    ~VarispeedUnit() override;

    std::string name() const override { return "Varispeed"; }
    // 'aufc' 'vari' 'appl', the codes the varispeed unit is known by.
    static constexpr UnitComponent kComponent{0x61756663, 0x76617269, 0x6170706c};
    UnitComponent component() const override { return kComponent; }
    int inputBusCount() const override { return 1; }
    int outputBusCount() const override { return 1; }
    void setFormat(double rate, std::uint32_t channels) override;
    double sampleRate() const override { return rate_; }
    std::uint32_t channelCount() const override { return channels_; }
    void reset() override;
    double latency() const override { return 0; }
    UnitRenderStatus render(std::uint32_t frames, float* const* output, UnitInput& input,
                            std::uint32_t& produced) override;
    std::optional<std::vector<std::uint8_t>> fullState() override { return std::nullopt; }
    void setFullState(const std::vector<std::uint8_t>& state) override;
    std::vector<UnitParameter> parameters() const override;
    void setParameter(std::uint64_t address, float value) override;
    void setBypassed(bool bypassed) override { bypassed_ = bypassed; }
    bool bypassed() const override { return bypassed_; }

  private:
    struct Resampler;
    void rebuild();

    std::unique_ptr<Resampler> resampler_;
    double rate_ = 44100;
    std::uint32_t channels_ = 2;
    float speed_ = 1;
    bool bypassed_ = false;
    bool stale_ = true;
    std::vector<std::vector<float>> input_;
    // Resampled frames not yet handed out, one queue per channel.
    std::vector<std::vector<float>> pending_;
};

} // namespace tq
