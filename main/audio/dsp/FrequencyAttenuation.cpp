#include "main/audio/dsp/FrequencyAttenuation.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include "main/audio/dsp/FrequencyFrames.hpp"
#include "main/audio/dsp/Transform.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
constexpr int kFrequencyAttenuationSize = 2048;
constexpr int kHop = 512;
} // namespace

AudioClip spectralAttenuated(const AudioClip& given, const TimeRange& time, const FrequencyRange& frequency,
                             double gainDB) {
    const AudioClip clip = frameAligned(given);
    if (gainDB == 0 || !std::isfinite(gainDB) || clip.channelCount() == 0) return clip;
    const FrameRange bounds = clip.bounds(time);
    if (bounds.empty()) return clip;
    const double rate = clip.rate;
    const double K = gainDB < 6 ? std::pow(10.0, std::max(gainDB, -60.0) / 20) - 1 : 0.9952623149688795;
    const double lower = frequency.lower, upper = frequency.upper;
    const double taper = std::max(std::min((upper - lower) * 0.1, 200.0), rate / kFrequencyAttenuationSize);

    // Each bin's factor depends only on its frequency, so it is worked out once.
    std::vector<double> factors(kFrequencyAttenuationSize);
    for (int k = 0; k < kFrequencyAttenuationSize; ++k) {
        const double phi = double(std::min(k, kFrequencyAttenuationSize - k)) * rate / kFrequencyAttenuationSize;
        const double weight = std::min((phi - lower) / taper, (upper - phi) / taper);
        // A NaN edge (from a non-finite band) leaves the bin alone.
        const double R = weight > 0 ? std::min(weight, 1.0) : 0.0;
        factors[size_t(k)] = 1 + R * K;
    }

    const int64_t frames = clip.frames();
    const int64_t s = bounds.start, e = bounds.end;
    const int64_t A = std::max<int64_t>(0, s - kFrequencyAttenuationSize), Z = std::min(e + kFrequencyAttenuationSize, frames), L = Z - A;
    const int64_t J = std::max<int64_t>(1, std::min((e - s) / 2, int64_t(0.005 * rate)));
    const auto window = spectral::sineWindow(kFrequencyAttenuationSize);
    std::vector<double> re(kFrequencyAttenuationSize), im(kFrequencyAttenuationSize);

    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& input = clip.channel(c);
        const float* segment = input.data() + A;
        spectral::OverlapAdd sum(L);
        for (int64_t start = -1536;; start += kHop) {
            spectral::windowedFrame(segment, L, start, window, re, im);
            transform(re, im, false);
            for (size_t k = 0; k < size_t(kFrequencyAttenuationSize); ++k) {
                re[k] *= factors[k];
                im[k] *= factors[k];
            }
            transform(re, im, true);
            sum.add(start, re, window);
            if (!(start + kHop < L)) break;
        }
        auto out = std::make_shared<Samples>(input);
        for (int64_t i = s; i < e; ++i) {
            const int64_t n = i - s;
            const double S = std::min({double(n) / double(J), double(e - i - 1) / double(J), 1.0});
            (*out)[size_t(i)] = float(sum.at(i - A) * S + double(input[size_t(i)]) * (1 - S));
        }
        result.channels[c] = std::move(out);
    }
    return result;
}

} // namespace tq
