#include "main/audio/dsp/ToneEqualizer.hpp"
#include "main/audio/dsp/FrameAligned.hpp"
#include "main/audio/dsp/PacedBuffers.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tq {

AudioClip equalized(const AudioClip& given, const std::optional<TimeRange>& range,
                    const std::vector<double>& gains, const CancelTest& cancelled) {
    const AudioClip clip = frameAligned(given);
    if (cancelled()) return clip;
    const FrameRange frames = clip.bounds(range);
    const double rate = clip.rate;
    const double centres[3] = {120.0, 1000.0, std::min(0.35 * rate, 8000.0)};
    const size_t bands = std::min<size_t>(gains.size(), 3);
    constexpr size_t kStride = 4096;

    AudioClip result = clip;
    CancelPacer pacer(cancelled);
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& input = clip.channel(c);
        const size_t length = input.size();
        auto copy = pacedCopy(input, length, pacer);
        if (!copy) return clip;
        Samples& work = *copy;
        for (size_t band = 0; band < bands; ++band) {
            const double w = 2 * M_PI * centres[band] / rate;
            const double alpha = std::sin(w) / 1.3;
            const double A = std::pow(10.0, gains[band] / 40);
            const double a0 = 1 + alpha / A;
            const double b0 = (1 + alpha * A) / a0;
            const double b1 = -2 * std::cos(w) / a0;
            const double a1 = b1;
            const double b2 = (1 - alpha * A) / a0;
            const double a2 = (1 - alpha / A) / a0;
            // Direct form I: previous inputs are this pass's 32-bit inputs, previous outputs unrounded.
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (size_t begin = 0; begin < length; begin += kStride) {
                if (cancelled()) return clip;
                const size_t end = std::min(length, begin + kStride);
                for (size_t i = begin; i < end; ++i) {
                    const double x = work[i];
                    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                    x2 = x1;
                    x1 = x;
                    y2 = y1;
                    y1 = y;
                    work[i] = float(y);
                }
            }
        }
        // The mix is written over the filtered copy; outside the range the input comes back.
        for (int64_t j = frames.start; j < frames.end; ++j) {
            if (j % int64_t(kStride) == 0 && cancelled()) return clip;
            float g = 1;
            if (range)
                g = std::min(
                    {1.0f, float(j - frames.start) * (1.0f / 128), float(frames.end - 1 - j) * (1.0f / 128)});
            work[size_t(j)] = work[size_t(j)] * g + input[size_t(j)] * (1 - g);
        }
        for (const auto& [from, to] :
             {std::pair{size_t(0), size_t(frames.start)}, std::pair{size_t(frames.end), length}})
            for (size_t at = from; at < to;) {
                const size_t n = pacer.grant(to - at);
                if (n == 0) return clip;
                std::copy_n(input.begin() + std::ptrdiff_t(at), n, work.begin() + std::ptrdiff_t(at));
                at += n;
            }
        result.channels[c] = std::make_shared<const Samples>(std::move(work));
    }
    if (cancelled()) return clip;
    return result;
}

} // namespace tq
