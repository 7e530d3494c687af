// The mean of the even-numbered channels on the left and of the odd-numbered ones on the right.
// Until the analysis library offers its stereo monitor mix this also stands in for ambisonic decodes.
#include "main/export/StereoMonitor.hpp"

namespace tq {

AudioClip exportStereoMonitor(const AudioClip& clip, SpatialFormat) {
    if (clip.channelCount() <= 2) return clip;
    Samples left(size_t(clip.frames())), right(size_t(clip.frames()));
    size_t evens = 0, odds = 0;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        Samples& target = c % 2 == 0 ? left : right;
        (c % 2 == 0 ? evens : odds)++;
        for (size_t i = 0; i < target.size(); ++i)
            target[i] += clip.channel(c)[i];
    }
    for (auto& x : left)
        x /= float(evens);
    for (auto& x : right)
        x /= float(odds);
    return AudioClip::fromSamples({std::move(left), std::move(right)}, clip.rate);
}

} // namespace tq
