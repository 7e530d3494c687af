// Delay, room reverb, chorus, flanger and tremolo. Delay, reverb, chorus and flanger process each
// channel on its own with fresh lines; the tremolo applies one gain to all channels. None makes
// the clip longer: rackRendered appends the silence that a decay tail fills.
#include "main/audio/render/RenderKernels.hpp"

#include <algorithm>
#include <cmath>

namespace tq::render {

namespace {

constexpr double pi = 3.141592653589793;

} // namespace

KernelResult delayRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    const float wet = float(effect.value("mix") / 100);
    if (wet == 0) return KernelResult::untouched(clip);
    if (!usableRate(clip.rate)) return KernelResult::done(clip);
    const float fb = float(effect.value("feedback") / 100);
    const int64_t d = truncatedFrames(effect.value("time") * clip.rate / 1000, 1);

    std::vector<Channel> channels;
    channels.reserve(clip.channelCount());
    std::vector<float> ring;
    CancelPacer pacer(cancelled);
    for (const Channel& channel : clip.channels) {
        auto copy = pacedCopy(*channel, channel->size(), pacer);
        if (!copy) return KernelResult::stopped();
        Samples& out = *copy;
        ring.assign(size_t(d), 0.0f);
        size_t i = 0;
        for (size_t n = 0; n < out.size(); ++n) {
            if (n % pollStride == 0 && cancelled()) return KernelResult::stopped();
            const double x = out[n];
            const double y = ring[i];
            ring[i] = float(y * fb + x);
            out[n] = float(x * (1 - double(wet)) + y * wet);
            if (++i == size_t(d)) i = 0;
        }
        channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return KernelResult::done(AudioClip(std::move(channels), clip.rate));
}

KernelResult reverbRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    const float wet = float(effect.value("mix") / 100);
    if (wet == 0) return KernelResult::untouched(clip);
    if (!usableRate(clip.rate)) return KernelResult::done(clip);
    const double rate = clip.rate;
    const float damp = float(effect.value("damping") / 100);
    const double decay = effect.value("decay");
    static constexpr double baseSeconds[4] = {0.0297, 0.0371, 0.0411, 0.0437};

    struct Comb {
        std::vector<float> ring;
        size_t pos = 0;
        double state = 0;
        double gain = 0;
    };

    std::vector<Channel> channels;
    channels.reserve(clip.channelCount());
    CancelPacer pacer(cancelled);
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        // Each further channel's combs are 1.1 ms longer, which decorrelates the channels.
        const double spread = double(c) * 0.0011;
        Comb combs[4];
        for (int m = 0; m < 4; ++m) {
            const int64_t length = truncatedFrames((spread + baseSeconds[m]) * rate, 1);
            combs[m].ring.assign(size_t(length), 0.0f);
            combs[m].gain = float(std::pow(0.001, double(length) / rate / decay));
        }
        auto copy = pacedCopy(clip.channel(c), clip.channel(c).size(), pacer);
        if (!copy) return KernelResult::stopped();
        Samples& out = *copy;
        for (size_t n = 0; n < out.size(); ++n) {
            if (n % pollStride == 0 && cancelled()) return KernelResult::stopped();
            const double x = out[n];
            double sum = 0;
            for (Comb& comb : combs) {
                const double y = comb.ring[comb.pos];
                comb.state = comb.state * damp + (1 - double(damp)) * y;
                comb.ring[comb.pos] = float(comb.state * comb.gain + x);
                if (++comb.pos == comb.ring.size()) comb.pos = 0;
                sum += y * 0.25;
            }
            out[n] = float(sum * wet + x * (1 - double(wet)));
        }
        channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return KernelResult::done(AudioClip(std::move(channels), clip.rate));
}

KernelResult modulatedDelayRendered(const AudioClip& clip, const RackEffect& effect,
                                    const CancelTest& cancelled) {
    const double wet = effect.value("mix") / 100;
    if (!(wet > 0)) return KernelResult::untouched(clip);
    if (!usableRate(clip.rate)) return KernelResult::done(clip);
    const double rate = clip.rate;
    const double lfoRate = effect.value("rate");
    const double depthF = effect.value("depth") * rate / 1000;
    const double baseF = effect.value("delay") * rate / 1000;
    const double fb = effect.kind == EffectKind::flanger ? effect.value("feedback") / 100 : 0.0;
    const int64_t K = truncatedFrames(depthF + baseF, 0) + 4;

    std::vector<Channel> channels;
    channels.reserve(clip.channelCount());
    std::vector<double> ring;
    CancelPacer pacer(cancelled);
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        // Each further channel's sweep runs a quarter period ahead.
        const double phase = double(c) * pi / 2;
        ring.assign(size_t(K), 0.0);
        int64_t w = 0;
        auto copy = pacedCopy(clip.channel(c), clip.channel(c).size(), pacer);
        if (!copy) return KernelResult::stopped();
        Samples& out = *copy;
        for (size_t n = 0; n < out.size(); ++n) {
            if (n % pollStride == 0 && cancelled()) return KernelResult::stopped();
            const double lfo = std::sin(2 * pi * lfoRate * double(n) / rate + phase);
            const double d = lfo * depthF + baseF;
            double r = double(w) - std::max(d, 1.0);
            while (r < 0)
                r += double(K);
            const int64_t i0 = int64_t(r) % K;
            const int64_t i1 = (i0 + 1) % K;
            const double f = r - std::floor(r);
            const double v = (1 - f) * ring[size_t(i0)] + f * ring[size_t(i1)];
            const double x = out[n];
            ring[size_t(w)] = fb * v + x;
            w = (w + 1) % K;
            out[n] = float(v * wet + x * (1 - wet));
        }
        channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return KernelResult::done(AudioClip(std::move(channels), clip.rate));
}

KernelResult tremoloRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (clip.channels.empty() || clip.frames() == 0 || !usableRate(clip.rate))
        return KernelResult::done(clip);
    const double rate = clip.rate;
    const double lfoRate = effect.value("rate");
    const double dp = effect.value("depth") / 100;
    auto copies = frameAlignedCopies(clip, cancelled);
    if (!copies) return KernelResult::stopped();
    std::vector<Samples>& work = *copies;
    const int64_t frames = clip.frames();
    for (int64_t n = 0; n < frames; ++n) {
        if (n % pollStride == 0 && cancelled()) return KernelResult::stopped();
        const float g = float(1 - (0.5 - 0.5 * std::cos(2 * pi * lfoRate * double(n) / rate)) * dp);
        for (Samples& channel : work)
            channel[size_t(n)] *= g;
    }
    return KernelResult::done(finishedClip(clip, std::move(work)));
}

} // namespace tq::render
