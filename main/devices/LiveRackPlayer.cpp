#include "main/devices/LiveRackPlayer.hpp"

#include "live/TonquillLive.h"

#include <algorithm>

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
    if (stream_) stream_->stop();
}

void LiveRackPlayer::setSpeed(double speed) {
    if (stream_) stream_->setSpeed(speed);
}

void LiveRackPlayer::setVolume(double volume) {
    if (stream_) stream_->setVolume(float(volume));
}

} // namespace tq
