#include "main/diagnostics/AuditRoutines.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/devices/LiveRackStep.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

namespace tq {

AudioClip auditSignal(double rate, double seconds, int channels) {
    const auto frames = std::size_t(std::max(0.0, seconds * rate));
    std::vector<Samples> data(std::size_t(std::max(channels, 0)), Samples(frames, 0.0f));
    const auto period = std::size_t(0.17 * rate);
    std::uint64_t state = 42;
    const double twoPi = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < frames; ++i) {
        const double h = double(i) / rate;
        const auto step = std::int64_t(h / 0.09) % 4;
        const double m = step == 1 ? 1e-5 : step == 2 ? 0.015 : 0.65;
        state = state * 6364136223846793005ull + 1;
        const double w = double(state >> 33) / 4294967295.0 * 2 - 0.5;
        const double hum = 0.15 * std::sin(twoPi * 60 * h);
        for (std::size_t c = 0; c < data.size(); ++c) {
            const double phase = 0.73 * double(c);
            const double value =
                c == 0 ? (0.22 * std::sin(twoPi * 50 * h) + hum + 0.23 * std::sin(twoPi * 1000 * h) + w) * m
                       : (0.22 * std::sin(twoPi * 50 * h + phase) + hum +
                          0.23 * std::sin(twoPi * 1000 * h + phase) - 0.7 * w) *
                             m;
            data[c][i] = float(value);
        }
        if (!data.empty() && period > 0 && i % period == 0) data[0][i] = 1.4f;
    }
    std::vector<Channel> out;
    for (auto& channel : data)
        out.push_back(std::make_shared<const Samples>(std::move(channel)));
    return AudioClip(std::move(out), rate);
}

AudioClip auditLive(const AudioClip& clip, const RackEffect& effect, int block) {
    const auto channels = std::uint32_t(clip.channelCount());
    const PcmFormat format = PcmFormat::standard(clip.rate, channels);
    LiveRackStep step(RackEffect(effect.kind), format, nullptr, nullptr);
    step.update(effect, false);
    const std::int64_t latency = effect.kind == EffectKind::limiter
                                     ? std::max<std::int64_t>(0, std::int64_t(0.005 * clip.rate) - 1)
                                     : 0;
    const std::int64_t frames = clip.frames();
    const auto size = std::int64_t(std::clamp(block, 1, int(LiveRackStep::kMaxFrames)));
    PcmBuffer buffer(format, LiveRackStep::kMaxFrames);
    std::vector<Samples> result(channels, Samples(std::size_t(frames), 0.0f));
    for (std::int64_t start = 0; start < frames + latency; start += size) {
        const auto count = std::uint32_t(std::min(size, frames + latency - start));
        buffer.setFrameLength(count);
        for (std::uint32_t c = 0; c < channels; ++c) {
            const Samples& input = *clip.channels[c];
            float* out = buffer.channel(c);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::int64_t p = start + i;
                out[i] = p < frames ? input[std::size_t(p)] : 0.0f;
            }
        }
        if (!step.process(buffer, count))
            throw pluginError("Non-finite live output: " + std::string(effectCaseName(effect.kind)));
        for (std::uint32_t c = 0; c < channels; ++c)
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::int64_t p = start + i - latency;
                if (p >= 0 && p < frames) result[c][std::size_t(p)] = buffer.channel(c)[i];
            }
    }
    std::vector<Channel> out;
    for (auto& channel : result)
        out.push_back(std::make_shared<const Samples>(std::move(channel)));
    return AudioClip(std::move(out), clip.rate);
}

double auditDifference(const AudioClip& a, const AudioClip& b) {
    if (a.channelCount() != b.channelCount()) return std::numeric_limits<double>::infinity();
    double largest = 0;
    for (std::size_t c = 0; c < a.channelCount(); ++c) {
        const Samples& x = *a.channels[c];
        const Samples& y = *b.channels[c];
        if (x.size() != y.size()) return std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < x.size(); ++i)
            largest = std::max(largest, std::abs(double(x[i]) - double(y[i])));
    }
    return largest;
}

std::string_view effectCaseName(EffectKind kind) {
    switch (kind) {
    case EffectKind::vst3:
        return "vst3";
    case EffectKind::audioUnit:
        return "audioUnit";
    case EffectKind::lowpass:
        return "lowpass";
    case EffectKind::notch:
        return "notch";
    case EffectKind::chorus:
        return "chorus";
    case EffectKind::flanger:
        return "flanger";
    case EffectKind::tremolo:
        return "tremolo";
    case EffectKind::deesser:
        return "deesser";
    case EffectKind::parametric:
        return "parametric";
    case EffectKind::dehum:
        return "dehum";
    case EffectKind::gate:
        return "gate";
    case EffectKind::saturation:
        return "saturation";
    case EffectKind::width:
        return "width";
    case EffectKind::multiband:
        return "multiband";
    case EffectKind::eq:
        return "eq";
    case EffectKind::compressor:
        return "compressor";
    case EffectKind::limiter:
        return "limiter";
    case EffectKind::delay:
        return "delay";
    case EffectKind::reverb:
        return "reverb";
    case EffectKind::highpass:
        break;
    }
    return "highpass";
}

} // namespace tq
