#include "main/devices/LiveRackStep.hpp"

#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/devices/LiveVSTStore.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace tq {

const std::array<EffectKind, 18>& liveBuiltinKinds() {
    static const std::array<EffectKind, 18> kinds{
        EffectKind::parametric, EffectKind::eq,       EffectKind::highpass,   EffectKind::lowpass,
        EffectKind::notch,      EffectKind::dehum,    EffectKind::compressor, EffectKind::gate,
        EffectKind::saturation, EffectKind::width,    EffectKind::delay,      EffectKind::reverb,
        EffectKind::tremolo,    EffectKind::chorus,   EffectKind::flanger,    EffectKind::limiter,
        EffectKind::deesser,    EffectKind::multiband};
    return kinds;
}

std::optional<int> liveBuiltinType(EffectKind kind) {
    const auto& kinds = liveBuiltinKinds();
    for (std::size_t i = 0; i < kinds.size(); ++i)
        if (kinds[i] == kind) return int(i);
    return std::nullopt;
}

// The unit's input during a render: the step's copy of the slice.
class LiveRackStep::UnitPull final : public UnitInput {
  public:
    explicit UnitPull(PcmBuffer& input) : input_(input) {}
    void pull(float* const* channels, std::uint32_t frames) override {
        const std::uint32_t count = input_.format().channels;
        if (frames > LiveRackStep::kMaxFrames) {
            status = kRenderTooManyFrames;
            for (std::uint32_t c = 0; c < count; ++c)
                std::memset(channels[c], 0, sizeof(float) * frames);
            return;
        }
        for (std::uint32_t c = 0; c < count; ++c)
            std::memcpy(channels[c], input_.channel(c), sizeof(float) * frames);
    }
    int status = 0;

  private:
    PcmBuffer& input_;
};

std::vector<double> LiveRackStep::parameterWords(const RackEffect& effect, double rate) {
    std::vector<double> words;
    if (effect.kind == EffectKind::parametric) {
        words.reserve(400);
        for (int band = 0; band < 20; ++band) {
            std::vector<Biquad> sections = Biquad::eqBandFilters(effect, band, rate);
            sections.resize(std::min<std::size_t>(sections.size(), 4));
            while (sections.size() < 4)
                sections.push_back(Biquad::identity());
            for (const Biquad& s : sections)
                words.insert(words.end(), {s.b0, s.b1, s.b2, s.a1, s.a2});
        }
        return words;
    }
    for (const EffectParameter& row : effect.kind.parameters())
        words.push_back(effect.value(row.id));
    return words;
}

LiveRackStep::LiveRackStep(const RackEffect& effect, const PcmFormat& format,
                           std::shared_ptr<EffectUnit> unit, std::shared_ptr<LiveVSTInstance> vst)
    : id_(effect.id), control_(tq_control()), dry_(format, kMaxFrames), input_(format, kMaxFrames),
      channels_(format.channels), rate_(format.rate), vst_(std::move(vst)), unit_(std::move(unit)) {
    name_ = effect.plugin ? effect.plugin->name
            : effect.vst3 ? effect.vst3->name
                          : std::string(effect.kind.title());
    try {
        if (unit_) {
            if (unit_->inputBusCount() != 1 || unit_->outputBusCount() != 1)
                throw pluginError("Live rack effects must have one input and one output bus.");
            // One instance never plays in two places at once.
            if (!unit_->attach()) throw pluginError("Effect is in use elsewhere.");
            unitAttached_ = true;
            if (unit_->sampleRate() != rate_ || unit_->channelCount() != channels_)
                unit_->setFormat(rate_, channels_);
            unit_->reset();
            pull_ = std::make_unique<UnitPull>(input_);
        } else if (vst_) {
            // The start's worker has configured it already; this only catches a change since.
            if (!vst_->configure(int(std::min<std::uint32_t>(channels_, 2)), rate_))
                throw pluginError(tq_vst_error());
        } else if (effect.kind.isPlugin() && !effect.enabled) {
            // A slot that is off, left out of the chain: it passes the audio on untouched.
            leftOut_ = true;
        } else {
            const std::optional<int> type = liveBuiltinType(effect.kind);
            if (type && channels_ > 0)
                builtin_ = tq_builtin(*type, int(std::min<std::uint32_t>(channels_, 2)), rate_);
            if (!builtin_) throw pluginError("This effect cannot run live.");
        }
    } catch (...) {
        if (unitAttached_) unit_->detach();
        tq_control_free(control_);
        throw;
    }
    update(effect, false);
    blend_ = effect.enabled ? 1.0f : 0.0f;
}

LiveRackStep::~LiveRackStep() {
    tq_builtin_free(builtin_);
    if (unitAttached_) unit_->detach();
    tq_control_free(control_);
}

void LiveRackStep::update(const RackEffect& effect, bool bypassed) {
    tq_enable(control_, !leftOut_ && !bypassed && effect.enabled ? 1 : 0);
    if (!builtin_) return;
    const std::vector<double> words = parameterWords(effect, rate_);
    tq_builtin_set(builtin_, words.data(), int(words.size()));
}

std::optional<double> LiveRackStep::callRunning() const {
    const std::int64_t started = callStarted_.load(std::memory_order_acquire);
    if (started == 0) return std::nullopt;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::chrono::duration<double>(std::chrono::steady_clock::duration(now - started)).count();
}

bool LiveRackStep::process(PcmBuffer& buffer, std::uint32_t frames) {
    if (leftOut_) return true;
    frames = std::min(frames, kMaxFrames);
    const bool enabled = tq_enabled(control_);
    const float target = enabled ? 1.0f : 0.0f;
    const bool steady = enabled && blend_ == 1.0f;
    const std::uint32_t count = std::min(channels_, buffer.format().channels);
    if (count == 0) return true;
    if (!steady)
        for (std::uint32_t c = 0; c < count; ++c)
            std::memcpy(dry_.channel(c), buffer.channel(c), sizeof(float) * frames);

    float* first = buffer.channel(0);
    float* last = buffer.channel(count - 1);
    // The processor's time against the time the slice plays for (a vDSO clock read, no lock).
    const auto began = std::chrono::steady_clock::now();
    callStarted_.store(std::max<std::int64_t>(1, began.time_since_epoch().count()),
                       std::memory_order_release);
    struct Timing {
        LiveRackStep& step;
        std::chrono::steady_clock::time_point began;
        std::uint32_t frames;
        ~Timing() {
            step.callStarted_.store(0, std::memory_order_release);
            const double processed =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
            const double played = 1000.0 * frames / step.rate_;
            if (frames == 0 || !(played > 0) || processed <= played) return;
            step.overrunMs_.store(float(processed), std::memory_order_relaxed);
            step.overrunBlockMs_.store(float(played), std::memory_order_relaxed);
            step.overruns_.fetch_add(1, std::memory_order_release);
        }
    } timing{*this, began, frames};
    if (builtin_) {
        tq_builtin_process(builtin_, first, last, int(frames));
    } else if (vst_) {
        if (tq_vst_process(vst_->handle(), first, last, int(frames)) != 1) return false;
    } else if (unit_) {
        for (std::uint32_t c = 0; c < count; ++c)
            std::memcpy(input_.channel(c), buffer.channel(c), sizeof(float) * frames);
        buffer.setFrameLength(frames);
        pull_->status = 0;
        std::uint32_t produced = 0;
        UnitRenderStatus status;
        try {
            status = unit_->render(frames, buffer.channelPointers(), *pull_, produced);
        } catch (...) {
            return false;
        }
        if (status != UnitRenderStatus::success || pull_->status != 0 || produced != frames) return false;
        time_ += frames;
    } else {
        return false;
    }

    if (steady) {
        for (std::uint32_t c = 0; c < count; ++c) {
            const float* samples = buffer.channel(c);
            for (std::uint32_t i = 0; i < frames; ++i)
                if (!std::isfinite(samples[i])) return false;
        }
        return true;
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (blend_ < target)
            blend_ = std::min(target, blend_ + kBlendStep);
        else if (blend_ > target)
            blend_ = std::max(target, blend_ - kBlendStep);
        for (std::uint32_t c = 0; c < count; ++c) {
            float& sample = buffer.channel(c)[i];
            if (!std::isfinite(sample)) return false;
            sample = sample * blend_ + dry_.channel(c)[i] * (1 - blend_);
        }
    }
    return true;
}

} // namespace tq
