#include "main/documents/BrowserPreviewPlayer.hpp"

#include "main/devices/AudioHardware.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tq {

BrowserPreviewPlayer::BrowserPreviewPlayer(AudioClip clip) : clip_(std::move(clip)) {}

BrowserPreviewPlayer::~BrowserPreviewPlayer() {
    // The stream must stop before the clip it reads goes.
    if (stream_) stream_->stop();
}

void BrowserPreviewPlayer::attach(AudioHardware& hardware, float volume) {
    stream_ = hardware.configureOutput(*this, clip_.rate, std::uint32_t(clip_.channelCount()), 1.0, volume);
    stream_->start();
}

bool BrowserPreviewPlayer::play() {
    if (!stream_ || position_.load() >= clip_.frames()) return false;
    playing_.store(true);
    return true;
}

void BrowserPreviewPlayer::pause() {
    playing_.store(false);
}

double BrowserPreviewPlayer::currentTime() const {
    return double(position_.load()) / clip_.rate;
}

void BrowserPreviewPlayer::setCurrentTime(double seconds) {
    const double frame = std::isfinite(seconds) ? std::round(seconds * clip_.rate) : 0;
    position_.store(std::clamp<std::int64_t>(std::int64_t(std::max(0.0, frame)), 0, clip_.frames()));
}

void BrowserPreviewPlayer::setVolume(float volume) {
    if (stream_) stream_->setVolume(volume);
}

int BrowserPreviewPlayer::render(std::uint32_t frames, PcmBufferList& buffers) {
    const std::int64_t total = clip_.frames();
    std::int64_t at = position_.load();
    std::uint32_t count = 0;
    if (playing_.load() && at < total) count = std::uint32_t(std::min<std::int64_t>(frames, total - at));
    for (std::uint32_t c = 0; c < buffers.count(); ++c) {
        float* out = buffers[c].data;
        if (count > 0 && c < clip_.channelCount())
            std::memcpy(out, clip_.channel(c).data() + at, count * sizeof(float));
        std::fill(out + count, out + frames, 0.0f);
    }
    if (count > 0) {
        // A seek from the main thread during this period wins over the advance.
        const std::int64_t end = at + count;
        if (position_.compare_exchange_strong(at, end) && end >= total) playing_.store(false);
    }
    return 0;
}

} // namespace tq
