#include "platform/devices/RateConverter.hpp"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace tq {

struct RateConverterInput {
    static std::size_t input(void* self, soxr_in_t* data, std::size_t requested) {
        return static_cast<RateConverter*>(self)->pullSource(data, requested);
    }
};

namespace {

// A speed change glides in over this much output.
constexpr double kSlewSeconds = 0.02;

// The guard's faults not yet taken by the application, from every converter.
std::atomic<std::uint32_t> untoldGuardFaults{0};

double clampedSpeed(double speed) {
    if (!std::isfinite(speed)) return 1;
    return std::clamp(speed, RateConverter::kMinimumSpeed, RateConverter::kMaximumSpeed);
}

} // namespace

double RateConverter::ioRatio(double sourceRate, double speed, double deviceRate) {
    return sourceRate * clampedSpeed(speed) / deviceRate;
}

RateConverter::RateConverter(OutputSource& source, double sourceRate, std::uint32_t sourceChannels,
                             double deviceRate, std::uint32_t outputs, double speed, float volume)
    : RateConverter(sourceRate, sourceChannels, deviceRate, outputs, speed, volume) {
    source_ = &source;
}

RateConverter::RateConverter(double sourceRate, std::uint32_t sourceChannels, double deviceRate,
                             std::uint32_t outputs, double speed, float volume)
    : sourceRate_(sourceRate), sourceChannels_(sourceChannels), deviceRate_(deviceRate), outputs_(outputs),
      input_(PcmFormat::standard(sourceRate, std::max<std::uint32_t>(sourceChannels, 1)), kSourceSlice),
      interleavedInput_(std::size_t(kSourceSlice) * sourceChannels, 0.0f),
      converted_(std::size_t(convertedCapacity_) * sourceChannels, 0.0f), appliedSpeed_(clampedSpeed(speed)),
      speed_(speed), volume_(volume), matchedRate_(sourceRate == deviceRate),
      history_(matchedRate_ ? std::size_t(kHistoryFrames) * sourceChannels : 0, 0.0f) {
    if (!(deviceRate > 0) || !std::isfinite(deviceRate) || outputs == 0 || sourceChannels == 0 ||
        !(sourceRate > 0) || !std::isfinite(sourceRate))
        throw DeviceError("Invalid output format.");

    // Variable-rate mode: the rates given are the largest io ratio the run may reach. Interleaved
    // on both sides: libsoxr's variable-rate engine mishandles split channels.
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, SOXR_VR);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter_ = soxr_create(ioRatio(sourceRate, kMaximumSpeed, deviceRate), 1, sourceChannels, &error, &io,
                             &quality, &runtime);
    if (error || !converter_) {
        if (converter_) soxr_delete(converter_);
        throw DeviceError(error ? error : "Could not create the rate converter.");
    }
    error = soxr_set_io_ratio(converter_, ioRatio(sourceRate, appliedSpeed_, deviceRate), 0);
    if (!error) error = soxr_set_input_fn(converter_, &RateConverterInput::input, this, kSourceSlice);
    if (error) {
        soxr_delete(converter_);
        throw DeviceError(error);
    }
    prime();
}

RateConverter::~RateConverter() {
    soxr_delete(converter_);
}

void RateConverter::prime() {
    // libsoxr grows its buffers on first need, and how much it needs depends on the io ratio, not
    // only on its extremes. Running it here on silence, through glides between both ends of the
    // speed range and then steady (one round each) on a ladder of speeds in between, at every
    // request size a device may use, leaves nothing to grow in the callback. What it holds
    // afterwards is silence, heard as part of its delay.
    priming_ = true;
    const auto slew = std::size_t(kSlewSeconds * deviceRate_);
    const auto run = [this](double speed, std::size_t glide, int rounds) {
        soxr_set_io_ratio(converter_, ioRatio(sourceRate_, speed, deviceRate_), glide);
        for (int round = 0; round < rounds; ++round)
            for (std::uint32_t frames : {1u, 64u, 128u, 256u, 512u, 1024u, 2048u, 4096u, convertedCapacity_})
                soxr_output(converter_, converted_.data(), frames);
    };
    for (double speed : {kMaximumSpeed, kMinimumSpeed, kMaximumSpeed, 1.0})
        run(speed, slew, 4);
    for (double speed : {0.125, 0.25, 0.4, 0.55, 0.7, 0.85, 1.25, 1.6, 2.2, 3.0})
        run(speed, 0, 1);
    run(appliedSpeed_, slew, 4);
    soxr_set_io_ratio(converter_, ioRatio(sourceRate_, appliedSpeed_, deviceRate_), 0);
    glideLeft_ = 0;
    priming_ = false;
}

void RateConverter::setRatio(double speed, std::size_t slew) {
    soxr_set_io_ratio(converter_, ioRatio(sourceRate_, speed, deviceRate_), slew);
    glideLeft_ = slew;
}

std::uint32_t RateConverter::takeNewGuardFaults() {
    return untoldGuardFaults.exchange(0, std::memory_order_relaxed);
}

void RateConverter::noteFaults(std::uint32_t faults) {
    const std::uint32_t before = faults_.fetch_or(faults, std::memory_order_relaxed);
    if (faults & ~before) untoldGuardFaults.fetch_or(faults & ~before, std::memory_order_relaxed);
}

void RateConverter::guard(float* const* out, std::uint32_t offset, std::uint32_t frames) {
    std::uint32_t faults = 0;
    for (std::uint32_t d = 0; d < outputs_; ++d) {
        float* target = out[d] + offset;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float sample = target[i];
            if (!std::isfinite(sample)) {
                target[i] = 0.0f;
                faults |= kFaultNotFinite;
            } else if (sample > kSafetyBound || sample < -kSafetyBound) {
                target[i] = sample > 0 ? kSafetyBound : -kSafetyBound;
                faults |= kFaultClamped;
            }
        }
    }
    if (faults) noteFaults(faults);
}

std::size_t RateConverter::pullSource(const void** data, std::size_t requested) {
    const auto frames =
        std::uint32_t(std::min<std::size_t>(std::max<std::size_t>(requested, 1), kSourceSlice));
    input_.setFrameLength(frames);
    if (priming_ || !source_ || source_->render(frames, input_.bufferList()) != 0) {
        periodFailed_ = !priming_;
        std::fill(interleavedInput_.begin(),
                  interleavedInput_.begin() + std::ptrdiff_t(frames * sourceChannels_), 0.0f);
    } else {
        bool notFinite = false;
        for (std::uint32_t c = 0; c < sourceChannels_; ++c) {
            const float* from = input_.channel(c);
            float* to = interleavedInput_.data() + c;
            for (std::uint32_t i = 0; i < frames; ++i) {
                const float sample = from[i];
                const bool finite = std::isfinite(sample);
                notFinite |= !finite;
                to[std::size_t(i) * sourceChannels_] = finite ? sample : 0.0f;
            }
        }
        if (notFinite) noteFaults(kFaultNotFinite);
    }
    if (!history_.empty()) {
        for (std::uint32_t i = 0; i < frames; ++i) {
            const std::size_t at = std::size_t((pulled_ + i) % kHistoryFrames) * sourceChannels_;
            std::copy_n(interleavedInput_.data() + std::size_t(i) * sourceChannels_, sourceChannels_,
                        history_.data() + at);
        }
    }
    pulled_ += frames;
    *data = interleavedInput_.data();
    return frames;
}

void RateConverter::render(float* const* out, std::uint32_t frames) {
    const double speed = clampedSpeed(speed_.load(std::memory_order_relaxed));
    if (speed != appliedSpeed_) {
        setRatio(speed, std::size_t(kSlewSeconds * deviceRate_));
        appliedSpeed_ = speed;
    }
    const float volume = volume_.load(std::memory_order_relaxed);
    const std::uint32_t stride = sourceChannels_;
    bool bypassedAll = true;

    for (std::uint32_t offset = 0; offset < frames;) {
        const std::uint32_t n = std::min(frames - offset, convertedCapacity_);
        periodFailed_ = false;
        std::size_t done = soxr_output(converter_, converted_.data(), n);
        if (periodFailed_) done = 0;
        std::fill(converted_.begin() + std::ptrdiff_t(done * stride),
                  converted_.begin() + std::ptrdiff_t(std::size_t(n) * stride), 0.0f);
        const float* frame = converted_.data();

        // The converter's next output stands for the input frame it has not yet let out.
        const bool passBy = matchedRate_ && appliedSpeed_ == 1 && glideLeft_ == 0 && done == n;
        if (passBy && !bypassing_) {
            const double held = soxr_delay(converter_);
            const auto behind = std::uint64_t(std::llround(std::max(0.0, held))) + n;
            rawCursor_ = pulled_ >= behind ? pulled_ - behind : 0;
        }
        bypassing_ = passBy && rawCursor_ + n <= pulled_ && pulled_ - rawCursor_ <= kHistoryFrames;
        if (bypassing_) {
            for (std::uint32_t i = 0; i < n; ++i)
                std::copy_n(history_.data() + std::size_t((rawCursor_ + i) % kHistoryFrames) * stride, stride,
                            converted_.data() + std::size_t(i) * stride);
            rawCursor_ += n;
        } else {
            bypassedAll = false;
        }
        glideLeft_ = glideLeft_ > n ? glideLeft_ - n : 0;

        for (std::uint32_t d = 0; d < outputs_; ++d) {
            float* target = out[d] + offset;
            if (stride == 1) {
                for (std::uint32_t i = 0; i < n; ++i)
                    target[i] = frame[i] * volume;
            } else if (outputs_ == 1) {
                // Every channel folds into the one output.
                const float share = volume / float(stride);
                for (std::uint32_t i = 0; i < n; ++i) {
                    float sum = 0;
                    for (std::uint32_t c = 0; c < stride; ++c)
                        sum += frame[std::size_t(i) * stride + c];
                    target[i] = sum * share;
                }
            } else if (d < stride) {
                for (std::uint32_t i = 0; i < n; ++i)
                    target[i] = frame[std::size_t(i) * stride + d] * volume;
            } else {
                std::fill(target, target + n, 0.0f);
            }
        }
        guard(out, offset, n);
        offset += n;
    }
    bypassedFlag_.store(bypassedAll && frames > 0, std::memory_order_relaxed);
    delay_.store(soxr_delay(converter_) / deviceRate_, std::memory_order_relaxed);
}

} // namespace tq
