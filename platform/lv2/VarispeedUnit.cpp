#include "platform/lv2/VarispeedUnit.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
constexpr std::size_t kVarispeedUnitPullBlock = 4096;
}

struct VarispeedUnit::Resampler {
    soxr_t handle = nullptr;
    ~Resampler() {
        if (handle) soxr_delete(handle);
    }
};

VarispeedUnit::VarispeedUnit() = default;
VarispeedUnit::~VarispeedUnit() = default;

void VarispeedUnit::rebuild() {
    // Input at rate × speed played at the rate: the io ratio is the speed.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    auto next = std::make_unique<Resampler>();
    next->handle = soxr_create(rate_ * double(speed_), rate_, channels_, &error, &io, &quality, nullptr);
    if (!next->handle || error) throw pluginError("The varispeed unit cannot process this audio format.");
    resampler_ = std::move(next);
    input_.assign(channels_, std::vector<float>(kVarispeedUnitPullBlock, 0.0f));
    pending_.assign(channels_, {});
    stale_ = false;
}

void VarispeedUnit::setFormat(double rate, std::uint32_t channels) {
    if (channels < 1 || channels > 2 || !(std::isfinite(rate) && rate >= 1 && rate <= 1e7))
        throw pluginError("The varispeed unit cannot process this audio format.");
    if (rate == rate_ && channels == channels_ && resampler_) return;
    rate_ = rate;
    channels_ = channels;
    stale_ = true;
}

void VarispeedUnit::reset() {
    rebuild();
}

UnitRenderStatus VarispeedUnit::render(std::uint32_t frames, float* const* output, UnitInput& input,
                                       std::uint32_t& produced) {
    frames = std::min(frames, maxFramesPerRender);
    produced = 0;
    if (stale_ || !resampler_) rebuild();
    float* rows[2] = {input_[0].data(), channels_ > 1 ? input_[1].data() : nullptr};
    if (bypassed_) return passThrough(input, rows, output, channels_, frames, produced);
    while (pending_[0].size() < frames) {
        // Enough input for the missing output, and a little more for the filter to move on.
        const std::size_t missing = frames - pending_[0].size();
        const std::size_t need = std::clamp<std::size_t>(
            std::size_t(std::ceil(double(missing) * double(speed_))) + 16, 16, kVarispeedUnitPullBlock);
        input.pull(rows, std::uint32_t(need));
        std::size_t consumed = 0;
        while (consumed < need) {
            const std::size_t room = std::size_t(std::ceil(double(need - consumed) / double(speed_))) + 64;
            const std::size_t start = pending_[0].size();
            for (std::uint32_t c = 0; c < channels_; ++c)
                pending_[c].resize(start + room);
            const float* in[2] = {rows[0] + consumed, channels_ > 1 ? rows[1] + consumed : nullptr};
            float* out[2] = {pending_[0].data() + start,
                             channels_ > 1 ? pending_[1].data() + start : nullptr};
            std::size_t used = 0, made = 0;
            const soxr_error_t error =
                soxr_process(resampler_->handle, in, need - consumed, &used, out, room, &made);
            for (std::uint32_t c = 0; c < channels_; ++c)
                pending_[c].resize(start + made);
            if (error) return UnitRenderStatus::error;
            if (used == 0 && made == 0) return UnitRenderStatus::error;
            consumed += used;
        }
    }
    for (std::uint32_t c = 0; c < channels_; ++c) {
        std::copy_n(pending_[c].begin(), frames, output[c]);
        pending_[c].erase(pending_[c].begin(), pending_[c].begin() + frames);
    }
    produced = frames;
    return UnitRenderStatus::success;
}

void VarispeedUnit::setFullState(const std::vector<std::uint8_t>&) {
    throw pluginError("Invalid plug-in preset state.");
}

std::vector<UnitParameter> VarispeedUnit::parameters() const {
    return {{0, "rate", "Rate", 0.25f, 4.0f, speed_, true}};
}

void VarispeedUnit::setParameter(std::uint64_t address, float value) {
    if (address != 0 || !std::isfinite(value)) return;
    const float next = std::clamp(value, 0.25f, 4.0f);
    if (next == speed_) return;
    speed_ = next;
    stale_ = true;
}

} // namespace tq
