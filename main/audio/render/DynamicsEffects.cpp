// Compressor, peak limiter and de-esser. Each detects the level of all channels together and
// applies one gain to every channel of a frame, so the channels share their gain reduction.
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/render/RenderKernels.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tq::render {

namespace {

// The largest magnitude of frame n over all channels.
double framePeak(const std::vector<Samples>& work, size_t n) {
    double peak = 0;
    for (const Samples& channel : work)
        peak = std::max(peak, std::fabs(double(channel[n])));
    return peak;
}

} // namespace

KernelResult compressorRendered(const AudioClip& clip, const RackEffect& effect,
                                const CancelTest& cancelled) {
    if (clip.channels.empty() || clip.frames() == 0 || !usableRate(clip.rate))
        return KernelResult::done(clip);
    auto copies = frameAlignedCopies(clip, cancelled);
    if (!copies) return KernelResult::stopped();
    if (!compressorApplied(*copies, clip.rate, effect, cancelled)) return KernelResult::stopped();
    return KernelResult::done(finishedClip(clip, std::move(*copies)));
}

bool compressorApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                       const CancelTest& cancelled) {
    const double threshold = effect.value("threshold");
    const double ratio = effect.value("ratio");
    const double knee = effect.value("knee");
    const double range = effect.value("range");
    const bool rmsDetector = effect.value("detector") > 0.5;
    const double makeup = std::pow(10.0, effect.value("makeup") / 20);
    const double c = std::exp(-1 / (0.01 * rate));
    // exp(A) and exp(R) are the same at every frame, so they are taken once.
    const double attack = std::exp(-1 / (effect.value("attack") * rate / 1000));
    const double release = std::exp(-1 / (effect.value("release") * rate / 1000));
    const double wet = effect.value("mix") / 100;
    const double dry = 1 - effect.value("mix") / 100;
    const double slope = 1 - 1 / std::max(ratio, 1.0);

    const int64_t frames = int64_t(work.front().size());
    double p = 0; // mean square
    double e = 0; // gain reduction envelope, dB
    for (int64_t n = 0; n < frames; ++n) {
        if (n % pollStride == 0 && cancelled()) return false;
        const double peak = framePeak(work, size_t(n));
        p = (1 - c) * peak * peak + c * p;
        const double level = rmsDetector ? std::sqrt(p) : peak;
        const double over = 20 * std::log10(std::max(level, 1e-12)) - threshold;
        double r;
        if (knee > 0 && -knee / 2 < over && over < knee / 2) {
            const double t = over + knee / 2;
            r = slope * t * t / (2 * knee);
        } else {
            r = slope * std::max(over, 0.0);
        }
        r = std::min(r, range);
        const double k = r > e ? attack : release;
        e = r * (1 - k) + e * k;
        const float g = float(std::pow(10.0, -e / 20) * wet * makeup + dry);
        for (Samples& channel : work)
            channel[size_t(n)] *= g;
    }
    return true;
}

KernelResult limiterRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (clip.channels.empty() || clip.frames() == 0 || !usableRate(clip.rate))
        return KernelResult::done(clip);
    auto copies = frameAlignedCopies(clip, cancelled);
    if (!copies) return KernelResult::stopped();
    if (!limiterApplied(*copies, clip.rate, effect, cancelled)) return KernelResult::stopped();
    return KernelResult::done(finishedClip(clip, std::move(*copies)));
}

bool limiterApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                    const CancelTest& cancelled) {
    // The limiter works in 32-bit floats throughout, as its gains and peaks are stored.
    const float D = float(std::pow(10.0, effect.value("drive") / 20));
    const float C = float(std::pow(10.0, effect.value("ceiling") / 20));
    const int64_t L = truncatedFrames(0.005 * rate, 1);
    const float r = float(std::exp(-1 / (effect.value("release") * rate / 1000)));
    const int64_t frames = int64_t(work.front().size());

    // The window maximum over frames n ..< n + L comes from a monotonic queue of frame indices
    // (values decreasing from the front), so each frame enters and leaves once. It never holds more
    // than L indices, so it lives in a ring of the next power of two above L instead of a list as
    // long as the clip. A frame's driven peak is taken as it enters, before frame n is written, so
    // it is the input's; the queue holds frames n - 1 ... n + L - 1 at most, and their peaks live
    // in a ring too, never one value per frame of the clip.
    size_t capacity = 1;
    while (capacity < size_t(L) + 1)
        capacity <<= 1;
    const size_t mask = capacity - 1;
    std::vector<int64_t> queue(capacity);
    size_t held = 1;
    while (held < size_t(std::min(L, frames)) + 2)
        held <<= 1;
    const size_t peakMask = held - 1;
    std::vector<float> peaks(held);
    size_t head = 0, tail = 0; // counters; an entry's slot is the counter masked
    int64_t next = 0;          // next frame to enter the queue
    float g = 1;
    for (int64_t n = 0; n < frames; ++n) {
        if (n % pollStride == 0 && cancelled()) return false;
        const int64_t windowEnd = std::min(n + L, frames);
        for (; next < windowEnd; ++next) {
            // The peaks are a pass of their own, polled at their own frames as when they came first.
            if (next % pollStride == 0 && cancelled()) return false;
            float m = 0;
            for (const Samples& channel : work)
                m = std::max(m, std::fabs(channel[size_t(next)]));
            const float value = D * m;
            peaks[size_t(next) & peakMask] = value;
            while (tail > head && peaks[size_t(queue[(tail - 1) & mask]) & peakMask] <= value)
                --tail;
            queue[tail++ & mask] = next;
        }
        while (head < tail && queue[head & mask] < n)
            ++head;
        const float m = peaks[size_t(queue[head & mask]) & peakMask];
        float t = m >= 1e-12f ? C / m : C / 1e-12f;
        t = std::min(t, 1.0f);
        if (g > t)
            g = t;
        else
            g = t * (1 - r) + g * r;
        for (Samples& channel : work) {
            const float y = channel[size_t(n)] * D * g;
            channel[size_t(n)] = std::clamp(y, -C, C);
        }
    }
    return true;
}

KernelResult deesserRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (clip.channels.empty() || clip.frames() == 0 || !usableRate(clip.rate))
        return KernelResult::done(clip);
    const double rate = clip.rate;

    // Side chain: the input high-passed at 1000 Hz, then again at the sibilance cutoff (12 dB per
    // octave each). A cancel anywhere in it gives back the input.
    const auto sidechain =
        highpassSlotRendered(clip, RackEffect(EffectKind::highpass, {{"cutoff", 1000}}), cancelled);
    if (!sidechain || cancelled()) return KernelResult::stopped();
    const double w = 6.283185307179586 * std::min(effect.value("frequency"), 0.45 * rate) / rate;
    const double cw = std::cos(w);
    const double alpha = std::sin(w) / 1.4142135623730951;
    const double a0 = 1 + alpha;
    Biquad band;
    band.b0 = band.b2 = (1 + cw) / 2 / a0;
    band.b1 = -(1 + cw) / a0;
    band.a1 = -2 * cw / a0;
    band.a2 = (1 - alpha) / a0;
    const auto banded = band.processChannelsCancellable(sidechain->channels, cancelled);
    if (!banded) return KernelResult::stopped();

    const double T = std::pow(10.0, effect.value("threshold") / 20);
    const double F = std::pow(10.0, -effect.value("reduction") / 20);
    const double r = std::exp(-1 / (0.08 * rate));

    auto copies = frameAlignedCopies(clip, cancelled);
    if (!copies) return KernelResult::stopped();
    std::vector<Samples>& work = *copies;
    // The band channels are as long as the input's; only a channel of another length (which a
    // clip never holds) is aligned by a copy.
    const int64_t frames = clip.frames();
    std::vector<const float*> bands;
    std::vector<Samples> aligned;
    aligned.reserve(banded->size());
    for (const Channel& channel : *banded) {
        if (int64_t(channel->size()) == frames) {
            bands.push_back(channel->data());
        } else {
            Samples& copy = aligned.emplace_back(size_t(frames), 0.0f);
            std::copy_n(channel->begin(), std::min(copy.size(), channel->size()), copy.begin());
            bands.push_back(copy.data());
        }
    }
    double v = 0;
    for (int64_t n = 0; n < frames; ++n) {
        if (n % pollStride == 0 && cancelled()) return KernelResult::stopped();
        double b = 0;
        for (const float* band : bands)
            b = std::max(b, std::fabs(double(band[n])));
        v = std::max(b, v * r);
        double G = std::min(1.0, T / std::max(v, 1e-12));
        G = std::max(G, F);
        const float cut = float(1 - G);
        for (size_t c = 0; c < work.size(); ++c) {
            const double x = work[c][size_t(n)];
            work[c][size_t(n)] = float(x - double(bands[c][size_t(n)]) * double(cut));
        }
    }
    return KernelResult::done(finishedClip(clip, std::move(work)));
}

} // namespace tq::render
