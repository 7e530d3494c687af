#include "main/devices/LiveRackPlayer.hpp"

#include "live/TonquillLive.h"
#include "platform/devices/StreamLink.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

LiveRackPlayer::LiveRackPlayer(const AudioClip& audio, double offset, bool loop,
                               std::vector<std::unique_ptr<LiveRackStep>> steps, double volume, double rate,
                               double tail, std::optional<LiveRepairFeed> repair, std::int64_t repairOrigin,
                               AudioHardware& hardware, std::unique_ptr<RateConverter> converter) {
    state_ = std::make_shared<LiveRenderState>(audio, offset, loop, std::move(steps), tail, std::move(repair),
                                               repairOrigin);
    stream_ = hardware.configureOutput(*state_, state_->rate(), state_->channels(), rate, float(volume),
                                       std::move(converter));
    stream_->start();
}

LiveRackPlayer::~LiveRackPlayer() {
    stop();
}

double LiveRackPlayer::position() const {
    return double(std::max<std::int64_t>(0, tq_position(state_->control()))) / state_->rate();
}

bool LiveRackPlayer::done() {
    if (state_->loop() || tq_position(state_->control()) < state_->frames()) {
        endedAt_.reset();
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!endedAt_) endedAt_ = now;
    const double pending = stream_ ? stream_->outputLatency() + stream_->converterDelay() : 0;
    return std::chrono::duration<double>(now - *endedAt_).count() > pending + 0.15;
}

void LiveRackPlayer::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (!stream_) return;
    // A step still inside its processor call well past a period will not hand the callback back
    // soon, if ever: the stream gives the callback up at once rather than wait for it.
    constexpr double kInsideCall = 0.5;
    const bool inside = stuckStep(kInsideCall).has_value();
    stream_->stop(inside ? std::chrono::milliseconds(0) : std::chrono::milliseconds(1000));
    // The render thread may come back into this run's state and steps at any time: they stay for
    // as long as the process runs.
    if (stream_->stuck()) keepForever(state_);
}

std::optional<std::string> LiveRackPlayer::keepUpWarning() {
    // A single late slice (a page fault, a busy machine) is not the chain's fault: a few within a
    // second are.
    constexpr std::uint32_t kSlices = 3;
    constexpr auto kWindow = std::chrono::seconds(1);
    const auto now = std::chrono::steady_clock::now();
    const auto& steps = state_->steps();
    if (overrunsSeen_.size() != steps.size() || now - windowStart_ > kWindow) {
        overrunsSeen_.resize(steps.size());
        for (std::size_t i = 0; i < steps.size(); ++i)
            overrunsSeen_[i] = steps[i]->overruns().count;
        windowStart_ = now;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const LiveRackStep::Overruns overruns = steps[i]->overruns();
        if (overruns.count - overrunsSeen_[i] < kSlices) continue;
        // The next warning needs slices of its own.
        for (std::size_t j = 0; j < steps.size(); ++j)
            overrunsSeen_[j] = steps[j]->overruns().count;
        windowStart_ = now;
        return "Playback cannot keep up: " + steps[i]->name() + " takes " +
               std::to_string(std::lround(overruns.processedMs)) + " ms of each " +
               std::to_string(std::lround(overruns.blockMs)) + " ms block.";
    }
    return std::nullopt;
}

std::optional<std::size_t> LiveRackPlayer::stuckStep(double seconds) const {
    const auto& steps = state_->steps();
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (const std::optional<double> running = steps[i]->callRunning(); running && *running > seconds)
            return i;
    return std::nullopt;
}

void LiveRackPlayer::setSpeed(double speed) {
    if (stream_) stream_->setSpeed(speed);
}

void LiveRackPlayer::setVolume(double volume) {
    if (stream_) stream_->setVolume(float(volume));
}

} // namespace tq
