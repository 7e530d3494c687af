#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include "main/audio/dsp/FrequencyFrames.hpp"
#include "main/audio/dsp/Transform.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
constexpr int kSize = 1024;
}

NoisePrint noisePrint(const AudioClip& given) {
    const AudioClip clip = frameAligned(given);
    std::vector<double> sums(kSize, 0.0);
    int64_t count = 0;
    const auto window = spectral::sineWindow(kSize);
    std::vector<double> re(kSize), im(kSize);
    const int64_t frames = clip.frames();
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const float* samples = clip.channel(c).data();
        // At least one frame, padded with zeros when the clip is short.
        int64_t start = 0;
        do {
            spectral::windowedFrame(samples, frames, start, window, re, im);
            transform(re, im, false);
            for (size_t k = 0; k < size_t(kSize); ++k)
                sums[k] += re[k] * re[k] + im[k] * im[k];
            ++count;
            start += kSize / 2;
        } while (start < frames - (kSize - 1));
    }
    NoisePrint print;
    print.rate = clip.rate;
    print.power.resize(kSize);
    for (size_t k = 0; k < size_t(kSize); ++k)
        print.power[k] = sums[k] / double(std::max<int64_t>(count, 1));
    return print;
}

AudioClip denoised(const AudioClip& given, const NoisePrint& print, double reduction, double strength) {
    const AudioClip clip = frameAligned(given);
    if (print.rate != clip.rate || print.power.size() != size_t(kSize) || !(reduction > 0)) return clip;
    const double floor = std::pow(10.0, -reduction / 20);
    const auto window = spectral::sineWindow(kSize);
    std::vector<double> re(kSize), im(kSize), gains(kSize);
    const int64_t frames = clip.frames();
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const float* samples = clip.channel(c).data();
        spectral::OverlapAdd sum(frames);
        for (int64_t start = -768;; start += 256) {
            spectral::windowedFrame(samples, frames, start, window, re, im);
            transform(re, im, false);
            for (size_t k = 0; k < size_t(kSize); ++k) {
                const double p = re[k] * re[k] + im[k] * im[k];
                const double remaining = 1 - print.power[k] * strength / std::max(p, 1e-20);
                // Written so that a NaN ratio takes the floor instead of spreading through the frame.
                gains[k] = std::max(floor, std::sqrt(remaining > 0 ? remaining : 0.0));
            }
            for (size_t k = 0; k < size_t(kSize); ++k) {
                const size_t below = (k + kSize - 1) % kSize, above = (k + 1) % kSize;
                const double smoothed = (2 * gains[k] + gains[below] + gains[above]) * 0.25;
                re[k] *= smoothed;
                im[k] *= smoothed;
            }
            transform(re, im, true);
            sum.add(start, re, window);
            if (!(start + 256 < frames)) break;
        }
        auto out = std::make_shared<Samples>(size_t(frames));
        for (int64_t i = 0; i < frames; ++i)
            (*out)[size_t(i)] = float(sum.at(i));
        result.channels[c] = std::move(out);
    }
    return result;
}

} // namespace tq
