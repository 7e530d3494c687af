#include "platform/lv2/TimePitchUnit.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
constexpr std::size_t kPullBlock = 1024;
}

TimePitchUnit::TimePitchUnit(bool steadyPitch) : steadyPitch_(steadyPitch) {
    rebuild();
}
TimePitchUnit::~TimePitchUnit() = default;

void TimePitchUnit::rebuild() {
    using RubberBand::RubberBandStretcher;
    stretcher_ = std::make_unique<RubberBandStretcher>(
        std::size_t(std::lround(rate_)), channels_,
        RubberBandStretcher::OptionProcessRealTime |
            (steadyPitch_ ? RubberBandStretcher::OptionPitchHighQuality
                          : RubberBandStretcher::OptionPitchHighConsistency) |
            RubberBandStretcher::OptionChannelsTogether,
        1.0 / double(speed_), std::pow(2.0, double(cents_) / 1200.0));
    stretcher_->setMaxProcessSize(kPullBlock);
    input_.assign(channels_, std::vector<float>(std::max<std::size_t>(kPullBlock, maxFramesPerRender), 0.0f));
    reset();
}

void TimePitchUnit::setFormat(double rate, std::uint32_t channels) {
    if (channels < 1 || channels > 2 || !(std::isfinite(rate) && rate >= 1 && rate <= 1e7))
        throw pluginError("The time-pitch unit cannot process this audio format.");
    if (rate == rate_ && channels == channels_) return;
    rate_ = rate;
    channels_ = channels;
    rebuild();
}

void TimePitchUnit::reset() {
    stretcher_->reset();
    stretcher_->setTimeRatio(1.0 / double(speed_));
    stretcher_->setPitchScale(std::pow(2.0, double(cents_) / 1200.0));
    // Prime with the preferred padding so that only the start delay is left to cut.
    std::size_t pad = stretcher_->getPreferredStartPad();
    for (auto& row : input_)
        std::fill(row.begin(), row.end(), 0.0f);
    while (pad > 0) {
        const std::size_t n = std::min(pad, kPullBlock);
        const float* rows[2] = {input_[0].data(), channels_ > 1 ? input_[1].data() : nullptr};
        stretcher_->process(rows, n, false);
        pad -= n;
    }
    startDelay_ = stretcher_->getStartDelay();
}

double TimePitchUnit::latency() const {
    return bypassed_ ? 0.0 : double(startDelay_) / rate_;
}

UnitRenderStatus TimePitchUnit::render(std::uint32_t frames, float* const* output, UnitInput& input,
                                       std::uint32_t& produced) {
    frames = std::min(frames, maxFramesPerRender);
    produced = 0;
    float* rows[2] = {input_[0].data(), channels_ > 1 ? input_[1].data() : nullptr};
    if (bypassed_) return passThrough(input, rows, output, channels_, frames, produced);
    while (stretcher_->available() < int(frames)) {
        std::size_t need = std::clamp<std::size_t>(stretcher_->getSamplesRequired(), 1, kPullBlock);
        input.pull(rows, std::uint32_t(need));
        const float* in[2] = {rows[0], rows[1]};
        stretcher_->process(in, need, false);
    }
    produced = std::uint32_t(stretcher_->retrieve(output, frames));
    return UnitRenderStatus::success;
}

void TimePitchUnit::setFullState(const std::vector<std::uint8_t>&) {
    throw pluginError("Invalid plug-in preset state.");
}

std::vector<UnitParameter> TimePitchUnit::parameters() const {
    return {{0, "rate", "Rate", 1.0f / 32, 32.0f, speed_, true},
            {1, "pitch", "Pitch", -2400.0f, 2400.0f, cents_, true}};
}

void TimePitchUnit::setParameter(std::uint64_t address, float value) {
    if (!std::isfinite(value)) return;
    if (address == 0)
        speed_ = std::clamp(value, 1.0f / 32, 32.0f);
    else if (address == 1)
        cents_ = std::clamp(value, -2400.0f, 2400.0f);
    else
        return;
    stretcher_->setTimeRatio(1.0 / double(speed_));
    stretcher_->setPitchScale(std::pow(2.0, double(cents_) / 1200.0));
}

} // namespace tq
