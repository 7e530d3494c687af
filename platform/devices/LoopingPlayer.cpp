#include "platform/devices/LoopingPlayer.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace tq {

namespace {

std::uint32_t rampFrames(double seconds, double rate) {
    if (!(seconds > 0) || !(rate > 0)) return 0;
    const double frames = std::round(seconds * rate);
    return frames >= 4294967295.0 ? 4294967295u : std::uint32_t(frames);
}

} // namespace

PlayerVoice::PlayerVoice(std::vector<VoiceChannel> channels, double rate, bool loops, std::int64_t start,
                         float gain)
    : channels_(std::move(channels)), rate_(rate), loops_(loops) {
    frames_ = channels_.empty() || !channels_.front() ? 0 : std::int64_t(channels_.front()->size());
    for (const VoiceChannel& channel : channels_)
        data_.push_back(channel->data());
    cursor_ = std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(frames_ - 1, 0));
    position_.store(cursor_);
    current_ = gain;
    gain_.store(gain);
}

std::int64_t PlayerVoice::position() const {
    const std::int64_t seek = seek_.load(std::memory_order_acquire);
    return seek > 0 ? seek - 1 : position_.load(std::memory_order_acquire);
}

void PlayerVoice::command(float target, double seconds, std::uint64_t armedAt) {
    // A serial that is odd while the fields change lets the callback skip a half-written command.
    const std::uint64_t serial = rampSerial_.load(std::memory_order_relaxed);
    rampSerial_.store(serial + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    rampCommand_.store(std::uint64_t(std::bit_cast<std::uint32_t>(target)) << 32 | rampFrames(seconds, rate_),
                       std::memory_order_relaxed);
    rampArmedAt_.store(armedAt, std::memory_order_relaxed);
    rampSerial_.store(serial + 2, std::memory_order_release);
}

void PlayerVoice::setPosition(std::int64_t frame) {
    const std::int64_t limited = std::clamp<std::int64_t>(frame, 0, std::max<std::int64_t>(frames_ - 1, 0));
    seek_.store(limited + 1, std::memory_order_release);
}

void PlayerVoice::takeCommands(std::uint64_t listSerial) {
    const std::int64_t seek = seek_.exchange(0, std::memory_order_acquire);
    if (seek > 0) {
        cursor_ = seek - 1;
        finished_.store(false, std::memory_order_release);
        position_.store(cursor_, std::memory_order_release);
    }
    const std::uint64_t serial = rampSerial_.load(std::memory_order_acquire);
    if (serial == rampSeen_ || (serial & 1)) return;
    const std::uint64_t command = rampCommand_.load(std::memory_order_relaxed);
    const std::uint64_t armedAt = rampArmedAt_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (rampSerial_.load(std::memory_order_relaxed) != serial) return; // rewritten meanwhile: next period
    if (armedAt > listSerial) return;
    rampSeen_ = serial;
    rampFrom_ = current_;
    rampTo_ = std::bit_cast<float>(std::uint32_t(command >> 32));
    rampTotal_ = std::uint32_t(command & 0xffffffffu);
    rampDone_ = 0;
    if (rampTotal_ == 0) current_ = float(rampTo_);
}

void PlayerVoice::mixInto(float* const* mix, std::uint32_t mixChannels, std::uint32_t count) {
    if (frames_ <= 0) return;
    const std::uint32_t sourceChannels = std::uint32_t(data_.size());
    std::uint32_t done = 0;
    while (done < count) {
        if (cursor_ >= frames_) {
            if (!loops_) {
                finished_.store(true, std::memory_order_release);
                break;
            }
            cursor_ = 0;
        }
        const std::uint32_t run = std::uint32_t(std::min<std::int64_t>(count - done, frames_ - cursor_));
        for (std::uint32_t i = 0; i < run; ++i) {
            if (rampDone_ < rampTotal_) {
                ++rampDone_;
                current_ =
                    rampDone_ == rampTotal_
                        ? float(rampTo_)
                        : float(rampFrom_ + (rampTo_ - rampFrom_) * double(rampDone_) / double(rampTotal_));
            }
            const float g = current_;
            const std::int64_t at = cursor_ + std::int64_t(i);
            if (g == 0) continue;
            for (std::uint32_t c = 0; c < mixChannels; ++c) {
                const std::uint32_t from = sourceChannels == 1 ? 0 : c;
                if (from < sourceChannels) mix[c][done + i] += data_[from][at] * g;
            }
        }
        cursor_ += run;
        done += run;
    }
    if (!loops_ && cursor_ >= frames_) finished_.store(true, std::memory_order_release);
    position_.store(loops_ && cursor_ >= frames_ ? 0 : cursor_, std::memory_order_release);
    gain_.store(current_, std::memory_order_relaxed);
}

LoopingPlayer::LoopingPlayer(double rate, std::uint32_t channels) : rate_(rate), channels_(channels) {
    if (!std::isfinite(rate) || !(rate > 0) || channels == 0 || channels > 64)
        throw DeviceError("Invalid output format.");
    scratch_.assign(channels, nullptr);
    publish({});
}

LoopingPlayer::~LoopingPlayer() {
    close();
}

void LoopingPlayer::attach(std::unique_ptr<OutputStream> stream) {
    close();
    if (!stream) return;
    stream_ = std::move(stream);
    try {
        stream_->start();
    } catch (...) {
        close();
        throw;
    }
}

void LoopingPlayer::close() {
    if (stream_) {
        stream_->stop();
        stream_.reset();
        // The callback has ended: nothing reads the older lists any more.
        retired_.clear();
    }
}

VoiceHandle LoopingPlayer::makeVoice(std::vector<VoiceChannel> channels, bool loops, std::int64_t start,
                                     float gain) const {
    if (channels.empty()) throw DeviceError("Invalid output format.");
    for (const VoiceChannel& channel : channels)
        if (!channel || channel->empty() || channel->size() != channels.front()->size())
            throw DeviceError("Invalid output format.");
    return std::make_shared<PlayerVoice>(std::move(channels), rate_, loops, start, gain);
}

void LoopingPlayer::play(const VoiceHandle& voice, const std::vector<Ramp>& ramps) {
    std::vector<VoiceHandle> voices = current_->voices;
    if (voice && std::find(voices.begin(), voices.end(), voice) == voices.end()) voices.push_back(voice);
    // The ramps wait for the list that carries the voice, so they start in the same period.
    for (const Ramp& ramp : ramps)
        if (ramp.voice) ramp.voice->command(ramp.target, ramp.seconds, nextSerial_);
    publish(std::move(voices));
}

VoiceHandle LoopingPlayer::addVoice(std::vector<VoiceChannel> channels, bool loops, std::int64_t start,
                                    float gain) {
    VoiceHandle voice = makeVoice(std::move(channels), loops, start, gain);
    play(voice);
    return voice;
}

void LoopingPlayer::removeVoice(const VoiceHandle& voice) {
    std::vector<VoiceHandle> voices = current_->voices;
    const auto found = std::find(voices.begin(), voices.end(), voice);
    if (found == voices.end()) return;
    voices.erase(found);
    publish(std::move(voices));
}

void LoopingPlayer::removeAll() {
    if (!current_->voices.empty()) publish({});
}

bool LoopingPlayer::allFinished() const {
    return std::all_of(current_->voices.begin(), current_->voices.end(),
                       [](const VoiceHandle& voice) { return !voice->loops() && voice->finished(); });
}

void LoopingPlayer::publish(std::vector<VoiceHandle> voices) {
    auto list = std::make_shared<VoiceList>();
    list->serial = nextSerial_++;
    list->voices = std::move(voices);
    for (const VoiceHandle& voice : list->voices)
        list->raw.push_back(voice.get());
    if (current_) retired_.push_back(current_);
    current_ = list;
    published_.store(list.get(), std::memory_order_release);
    collect();
}

void LoopingPlayer::collect() {
    // A list is unreachable once the renderer has loaded a newer one (it only ever loads the
    // newest). Whoever renders without a stream says so the same way.
    const std::uint64_t seen = seen_.load(std::memory_order_acquire);
    while (!retired_.empty() && retired_.front()->serial < seen)
        retired_.pop_front();
}

void LoopingPlayer::renderMix(float* const* out, std::uint32_t frames) {
    for (std::uint32_t c = 0; c < channels_; ++c)
        std::memset(out[c], 0, sizeof(float) * frames);
    VoiceList* list = published_.load(std::memory_order_acquire);
    if (!list) return;
    seen_.store(list->serial, std::memory_order_release);
    for (PlayerVoice* voice : list->raw) {
        voice->takeCommands(list->serial);
        voice->mixInto(out, channels_, frames);
    }
}

int LoopingPlayer::render(std::uint32_t frames, PcmBufferList& buffers) {
    const std::uint32_t count = std::min(buffers.count(), channels_);
    for (std::uint32_t c = 0; c < count; ++c)
        scratch_[c] = buffers[c].data;
    if (count < channels_) return 1;
    renderMix(scratch_.data(), frames);
    if (tap_) tap_(scratch_.data(), channels_, frames);
    return 0;
}

} // namespace tq
