// Offline render of the parametric EQ, de-hum, gate, saturation and width rack kinds.
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/FrameAligned.hpp"
#include "main/audio/dsp/PacedBuffers.hpp"
#include "main/audio/dsp/Restoration.hpp"

#include "main/audio/model/RackEffect.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr int64_t kStride = 4096;

std::optional<std::vector<Channel>> parametric(const AudioClip& clip, const RackEffect& effect,
                                               const CancelTest& cancelled) {
    std::vector<Channel> channels = clip.channels;
    const int bands = int(std::trunc(effect.value("bands")));
    for (int n = 0; n < bands; ++n)
        for (const Biquad& section : Biquad::eqBandFilters(effect, n, clip.rate)) {
            auto next = section.processChannelsCancellable(channels, cancelled);
            if (!next) return std::nullopt;
            channels = std::move(*next);
        }
    return channels;
}

std::optional<std::vector<Channel>> dehum(const AudioClip& clip, const RackEffect& effect,
                                          const CancelTest& cancelled) {
    std::vector<Channel> channels = clip.channels;
    const double rate = clip.rate;
    const double base = effect.value("frequency"), q = effect.value("q");
    const int harmonics = int(effect.value("harmonics"));
    for (int h = 1; h <= harmonics; ++h) {
        const double f = h * base;
        if (f >= 0.45 * rate) continue;
        const double w = 2 * M_PI * f / rate;
        const double alpha = std::sin(w) / (2 * q);
        const double a0 = 1 + alpha;
        const Biquad notch{1 / a0, -2 * std::cos(w) / a0, 1 / a0, -2 * std::cos(w) / a0, (1 - alpha) / a0};
        auto next = notch.processChannelsCancellable(channels, cancelled);
        if (!next) return std::nullopt;
        channels = std::move(*next);
    }
    return channels;
}

std::optional<std::vector<Channel>> gate(const AudioClip& clip, const RackEffect& effect,
                                         const CancelTest& cancelled) {
    const int64_t frames = clip.frames();
    const size_t count = clip.channelCount();
    if (count == 0 || frames == 0) return clip.channels;
    const double rate = clip.rate;
    const double threshold = std::pow(10.0, effect.value("threshold") / 20);
    const double closed = std::pow(10.0, -effect.value("reduction") / 20);
    const double attack = std::exp(-1 / (effect.value("attack") * rate / 1000));
    const double release = std::exp(-1 / (effect.value("release") * rate / 1000));
    std::vector<std::shared_ptr<Samples>> out(count);
    CancelPacer pacer(cancelled);
    for (size_t c = 0; c < count; ++c) {
        auto copy = pacedCopy(clip.channel(c), clip.channel(c).size(), pacer);
        if (!copy) return std::nullopt;
        out[c] = std::make_shared<Samples>(std::move(*copy));
    }
    double envelope = 0, g = 1;
    for (int64_t j = 0; j < frames; ++j) {
        if (j % kStride == 0 && cancelled()) return std::nullopt;
        double peak = 0;
        for (size_t c = 0; c < count; ++c)
            peak = std::max(peak, std::fabs(double((*out[c])[size_t(j)])));
        envelope = std::max(peak, envelope * release);
        const double target = envelope >= threshold ? 1.0 : closed;
        const double coefficient = target > g ? attack : release;
        g = (g - target) * coefficient + target;
        for (size_t c = 0; c < count; ++c) {
            float& sample = (*out[c])[size_t(j)];
            sample = float(double(sample) * g);
        }
    }
    return std::vector<Channel>(out.begin(), out.end());
}

std::optional<std::vector<Channel>> saturation(const AudioClip& clip, const RackEffect& effect,
                                               const CancelTest& cancelled) {
    const double drive = std::pow(10.0, effect.value("drive") / 20);
    const double mix = effect.value("mix") / 100;
    const double scale = std::tanh(drive);
    std::vector<Channel> channels;
    for (const Channel& channel : clip.channels) {
        const Samples& input = *channel;
        // Grown stretch by stretch after each poll rather than zero-filled whole up front.
        auto output = std::make_shared<Samples>();
        output->reserve(input.size());
        for (size_t i = 0; i < input.size(); ++i) {
            if (i % size_t(kStride) == 0) {
                if (cancelled()) return std::nullopt;
                output->resize(std::min(input.size(), i + size_t(kStride)));
            }
            const double x = input[i];
            (*output)[i] = float(std::tanh(drive * x) / scale * mix + (1 - mix) * x);
        }
        channels.push_back(std::move(output));
    }
    return channels;
}

std::optional<std::vector<Channel>> width(const AudioClip& clip, const RackEffect& effect,
                                          const CancelTest& cancelled) {
    if (clip.channelCount() != 2) return clip.channels;
    const float w = float(effect.value("width") / 100);
    const Samples &left = clip.channel(0), &right = clip.channel(1);
    const size_t frames = size_t(clip.frames());
    auto newLeft = std::make_shared<Samples>(), newRight = std::make_shared<Samples>();
    newLeft->reserve(frames);
    newRight->reserve(frames);
    for (size_t i = 0; i < frames; ++i) {
        if (i % size_t(kStride) == 0) {
            if (cancelled()) return std::nullopt;
            newLeft->resize(std::min(frames, i + size_t(kStride)));
            newRight->resize(newLeft->size());
        }
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * w;
        (*newLeft)[i] = mid + side;
        (*newRight)[i] = mid - side;
    }
    return std::vector<Channel>{std::move(newLeft), std::move(newRight)};
}

} // namespace

AudioClip advancedEffect(const AudioClip& given, const RackEffect& effect, const CancelTest& cancelled) {
    const AudioClip clip = frameAligned(given);
    if (cancelled()) return clip;
    std::optional<std::vector<Channel>> channels;
    switch (effect.kind) {
    case EffectKind::parametric:
        channels = parametric(clip, effect, cancelled);
        break;
    case EffectKind::dehum:
        channels = dehum(clip, effect, cancelled);
        break;
    case EffectKind::gate:
        channels = gate(clip, effect, cancelled);
        break;
    case EffectKind::saturation:
        channels = saturation(clip, effect, cancelled);
        break;
    case EffectKind::width:
        channels = width(clip, effect, cancelled);
        break;
    default:
        return clip;
    }
    if (!channels || cancelled()) return clip;
    return AudioClip(std::move(*channels), clip.rate);
}

} // namespace tq
