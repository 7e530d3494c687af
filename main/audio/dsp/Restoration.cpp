#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tq {

AudioClip shortClickRepaired(const AudioClip& given, const TimeRange& range) {
    const AudioClip clip = frameAligned(given);
    const FrameRange bounds = clip.bounds(range);
    const int64_t s = bounds.start, e = bounds.end, n = e - s;
    const int64_t frames = clip.frames();
    if (n < 1 || n > int64_t(0.01 * clip.rate) || s <= 0 || e >= frames || clip.channelCount() < 1)
        return clip;
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        auto samples = std::make_shared<Samples>(clip.channel(c));
        const double a = (*samples)[size_t(s - 1)], b = (*samples)[size_t(e)];
        for (int64_t m = 1; m <= n; ++m) {
            const double f = double(m) / double(n + 1);
            (*samples)[size_t(s + m - 1)] = float((1 - f) * a + f * b);
        }
        result.channels[c] = std::move(samples);
    }
    return result;
}

AudioClip spikesRemoved(const AudioClip& given, const std::optional<TimeRange>& range, double sensitivity) {
    const AudioClip clip = frameAligned(given);
    const FrameRange bounds = clip.bounds(range);
    if (bounds.end - bounds.start <= 6 || clip.channelCount() < 1) return clip;
    // A NaN sensitivity counts as 0, the least eager setting.
    const double clamped = sensitivity > 0 ? std::min(sensitivity, 100.0) : 0.0;
    const double threshold = 0.5 * (1 - clamped / 110);
    const int64_t frames = clip.frames();
    const int64_t first = std::max<int64_t>(bounds.start, 3);
    const int64_t last = std::min(bounds.end, frames - 3); // exclusive
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& x = clip.channel(c);
        std::shared_ptr<Samples> out;
        for (int64_t l = first; l < last; ++l) {
            const size_t i = size_t(l);
            std::array<float, 6> near = {x[i - 3], x[i - 2], x[i - 1], x[i + 1], x[i + 2], x[i + 3]};
            std::sort(near.begin(), near.end());
            const float median = (near[2] + near[3]) * 0.5f;
            const float deviation = std::fabs(x[i] - median);
            const float spread = near[5] - near[0];
            const bool spike =
                deviation > threshold && (spread >= 0.005 ? deviation > 2.5f * spread : deviation > 0.0125);
            if (!spike) continue;
            if (!out) out = std::make_shared<Samples>(x);
            (*out)[i] = (x[i - 1] + x[i + 1]) * 0.5f;
        }
        if (out) result.channels[c] = std::move(out);
    }
    return result;
}

namespace {

Biquad lowPass(double frequency, double rate) {
    const double w = 2 * M_PI * frequency / rate;
    const double alpha = std::sin(w) / 1.4142135623730951;
    const double a0 = 1 + alpha;
    const double b0 = (1 - std::cos(w)) / 2 / a0;
    return {b0, 2 * b0, b0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
}

// The three bands of one channel, advanced one sample at a time: two low-pass sections from rest,
// each output rounded to 32 bits as Biquad::process stores it, and the bands as differences of those.
class BandSplit {
  public:
    BandSplit(const Biquad& first, const Biquad& second) : first_(first), second_(second) {}

    // Low, mid and high of the next sample.
    std::array<float, 3> next(float input) {
        const float low = step(first_, low1_, low2_, input);
        const float upper = step(second_, upper1_, upper2_, input);
        return {low, upper - low, input - upper};
    }

  private:
    static float step(const Biquad& f, double& s1, double& s2, float input) {
        const double x = input;
        const double y = f.b0 * x + s1;
        s1 = f.b1 * x - f.a1 * y + s2;
        s2 = f.b2 * x - f.a2 * y;
        return float(y);
    }

    Biquad first_, second_;
    double low1_ = 0, low2_ = 0, upper1_ = 0, upper2_ = 0;
};

} // namespace

AudioClip bandMastered(const AudioClip& given, const std::optional<TimeRange>& range,
                       const std::vector<double>& widths, const std::vector<double>& drives, double mix,
                       bool excite) {
    const AudioClip clip = frameAligned(given);
    if (widths.size() != 3 || drives.size() != 3) return clip;
    if (!excite && clip.channelCount() != 2) return clip;
    const double rate = clip.rate;
    const Biquad first = lowPass(std::min(200.0, 0.45 * rate), rate);
    const Biquad second = lowPass(std::min(0.35 * rate, 4000.0), rate);
    const FrameRange bounds = clip.bounds(range);
    const size_t start = size_t(std::max<int64_t>(bounds.start, 0));
    const size_t end = size_t(std::max<int64_t>(bounds.end, 0));

    // The processed sample mixed over the input, fading in and out over 128 frames of a range.
    auto faded = [&](double processed, float input, size_t i) {
        double g = 1;
        if (range)
            g = std::min(
                {1.0, double(int64_t(i) - bounds.start) / 128, double(bounds.end - 1 - int64_t(i)) / 128});
        return float(processed * g + double(input) * (1 - g));
    };

    // One pass per channel (per pair for the stereo field): the sections run from the first sample,
    // so that the range sees the state the whole clip gives it, and stop at the end of the range.
    AudioClip result = clip;
    if (excite) {
        const double m = mix / 100;
        std::array<double, 3> k;
        for (size_t b = 0; b < 3; ++b)
            k[b] = std::pow(10.0, drives[b] / 20);
        for (size_t c = 0; c < clip.channelCount(); ++c) {
            const Samples& input = clip.channel(c);
            auto out = std::make_shared<Samples>(input);
            BandSplit split(first, second);
            for (size_t i = 0; i < end; ++i) {
                const std::array<float, 3> bands = split.next(input[i]);
                if (i < start) continue;
                double x = input[i];
                for (size_t b = 0; b < 3; ++b)
                    if (drives[b] > 0) {
                        const double band = bands[b];
                        x += (std::tanh(k[b] * band) / k[b] - band) * m;
                    }
                (*out)[i] = faded(x, input[i], i);
            }
            result.channels[c] = std::move(out);
        }
        return result;
    }

    const Samples& left = clip.channel(0);
    const Samples& right = clip.channel(1);
    auto newLeft = std::make_shared<Samples>(left);
    auto newRight = std::make_shared<Samples>(right);
    BandSplit leftSplit(first, second), rightSplit(first, second);
    for (size_t i = 0; i < end; ++i) {
        const std::array<float, 3> ls = leftSplit.next(left[i]);
        const std::array<float, 3> rs = rightSplit.next(right[i]);
        if (i < start) continue;
        double sumLeft = 0, sumRight = 0;
        for (size_t b = 0; b < 3; ++b) {
            const double lb = ls[b], rb = rs[b];
            const double side = (lb - rb) * 0.5 * widths[b] / 100;
            const double mid = (lb + rb) * 0.5;
            sumLeft += mid + side;
            sumRight += mid - side;
        }
        (*newLeft)[i] = faded(sumLeft, left[i], i);
        (*newRight)[i] = faded(sumRight, right[i], i);
    }
    result.channels[0] = std::move(newLeft);
    result.channels[1] = std::move(newRight);
    return result;
}

double zeroBoundary(const AudioClip& given, double seconds) {
    const AudioClip clip = frameAligned(given);
    const double rate = clip.rate;
    const int64_t frames = clip.frames();
    const double position = std::round(seconds * rate);
    // Callers pass edges inside the clip; anything not a finite frame is left as it came.
    if (!std::isfinite(position) || !(rate > 0)) return seconds;
    int64_t e = position < 0 ? 0 : position >= double(frames) ? frames : int64_t(position);
    if (e == 0 || e == frames) return double(e) / rate;
    const int64_t h = int64_t(0.01 * rate);
    const Samples& x = clip.channel(0);
    const int64_t from = std::max<int64_t>(1, e - h), to = std::min(e + h, frames - 1);
    int64_t best = -1;
    double bestCost = 0;
    for (int64_t i = from; i <= to; ++i) {
        const float p = x[size_t(i - 1)], q = x[size_t(i)];
        const bool crossing = p == 0 || q == 0 || ((p < 0) != (q < 0));
        if (!crossing) continue;
        double energy = 0;
        for (size_t c = 0; c < clip.channelCount(); ++c) {
            const Samples& y = clip.channel(c);
            energy += std::fabs(double(y[size_t(i - 1)])) + std::fabs(double(y[size_t(i)]));
        }
        const double cost = 0.25 * energy + double(std::llabs(e - i)) / double(std::max<int64_t>(h, 1));
        if (best < 0 || cost < bestCost) {
            best = i;
            bestCost = cost;
        }
    }
    return best < 0 ? double(e) / rate : double(best) / rate;
}

} // namespace tq
