#include "main/devices/LiveRenderState.hpp"

#include "live/TonquillLive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

LiveRenderState::LiveRenderState(const AudioClip& samples, double offset, bool loop,
                                 std::vector<std::unique_ptr<LiveRackStep>> steps, double tail,
                                 std::optional<LiveRepairFeed> repair, std::int64_t repairOrigin)
    : spectrumQueue_(tq_spectrum_create()),
      analyserInput_(PcmFormat::standard(samples.rate, std::uint32_t(samples.channelCount())), kSlice),
      source_(PcmFormat::standard(samples.rate, std::uint32_t(samples.channelCount())), 1), samples_(samples),
      scratch_(PcmFormat::standard(samples.rate, std::uint32_t(samples.channelCount())), kSlice),
      steps_(std::move(steps)), control_(tq_control()), loop_(loop), sourceFrames_(samples.frames()),
      channels_(std::uint32_t(samples.channelCount())), repair_(std::move(repair)),
      repairOrigin_(repairOrigin) {
    if (repair_) repairQueue_ = tq_spectrum_create();
    frames_ = sourceFrames_ + (loop_ ? 0 : std::int64_t(tail * samples.rate));
    cursor_ =
        std::max<std::int64_t>(0, std::min<std::int64_t>(std::int64_t(offset * samples.rate), frames_ - 1));
    tq_position_set(control_, cursor_);
    for (const Channel& channel : samples_.channels)
        clipChannels_.push_back(channel->data());
}

LiveRenderState::~LiveRenderState() {
    // Steps first: they may hold plug-ins that outlive nothing else here.
    steps_.clear();
    tq_spectrum_free(repairQueue_);
    tq_spectrum_free(spectrumQueue_);
    tq_control_free(control_);
}

void LiveRenderState::raisePeakSinceRead(float peak) {
    float seen = peakSinceRead_.load(std::memory_order_relaxed);
    while (peak > seen && !peakSinceRead_.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
    }
}

int LiveRenderState::fill(std::uint32_t frames, PcmBufferList& buffers) {
    if (buffers.count() < channels_) return kRenderTooFewBuffers;
    float peak = 0;
    float** work = const_cast<float**>(scratch_.channelPointers());
    const std::uint32_t last = channels_ > 0 ? channels_ - 1 : 0;

    for (std::uint32_t base = 0; base < frames; base += kSlice) {
        const std::uint32_t n = std::min(kSlice, frames - base);
        scratch_.setFrameLength(n);
        const std::int64_t sliceStart = cursor_;

        for (std::uint32_t i = 0; i < n; ++i) {
            if (cursor_ >= frames_ && loop_) cursor_ = 0;
            const bool inside = cursor_ < sourceFrames_;
            for (std::uint32_t c = 0; c < channels_; ++c)
                work[c][i] = inside ? clipChannels_[c][cursor_] : 0.0f;
            if (cursor_ < frames_) ++cursor_;
        }
        for (std::uint32_t c = 0; c < channels_; ++c)
            std::memcpy(analyserInput_.channel(c), work[c], sizeof(float) * n);

        if (channels_ > 0 && repair_ && repair_->source) {
            tq_repair_block(repair_->source.get(), work[0], work[last], int(sliceStart), int(n),
                            int(repairOrigin_), int(sourceFrames_), loop_, repair_->matrix.data(),
                            int(channels_));
        }
        if (channels_ > 0 && repairQueue_)
            tq_spectrum_push(repairQueue_, analyserInput_.channel(0), analyserInput_.channel(last), work[0],
                             work[last], int(n));

        tq_gain_process(control_, work, int(channels_), int(n), sliceStart, frames_, loop_ ? 1 : 0);

        // Every step runs even after one failed, so each keeps its own time line.
        for (const auto& step : steps_)
            if (!step->process(scratch_, n)) failed_ = true;

        for (std::uint32_t c = 0; c < channels_; ++c) {
            float* out = buffers[c].data;
            if (!out) return kRenderNoData;
            out += base;
            for (std::uint32_t i = 0; i < n; ++i) {
                const float sample = failed_ ? 0.0f : work[c][i];
                out[i] = sample;
                if (std::fabs(sample) > peak) peak = std::fabs(sample);
            }
        }
        if (!failed_ && channels_ > 0)
            tq_spectrum_push(spectrumQueue_, analyserInput_.channel(0), analyserInput_.channel(last), work[0],
                             work[last], int(n));
        rendered_ += n;
    }

    tq_position_set(control_, failed_ ? -1 : cursor_);
    tq_peak_set(control_, peak);
    raisePeakSinceRead(peak);
    return 0;
}

} // namespace tq
