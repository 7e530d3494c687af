#include "main/audio/dsp/FrameAligned.hpp"

#include <algorithm>

namespace tq {

AudioClip frameAligned(const AudioClip& clip) {
    const size_t frames = size_t(clip.frames());
    AudioClip result = clip;
    for (Channel& channel : result.channels) {
        if (channel->size() == frames) continue;
        Samples samples(frames, 0.0f);
        std::copy_n(channel->begin(), std::min(frames, channel->size()), samples.begin());
        channel = std::make_shared<const Samples>(std::move(samples));
    }
    return result;
}

} // namespace tq
