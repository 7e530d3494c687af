#include "main/musical/MusicalTransform.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/PluginRender.hpp"
#include "platform/lv2/TimePitchUnit.hpp"
#include "platform/lv2/VarispeedUnit.hpp"

#include <cmath>
#include <memory>
#include <optional>

namespace tq {

namespace {

constexpr double kPadSeconds = 0.25;

std::unique_ptr<EffectUnit> makeUnit(bool preservePitch, double speed, double cents) {
    std::unique_ptr<EffectUnit> unit;
    try {
        if (preservePitch) {
            unit = std::make_unique<TimePitchUnit>(true);
            unit->setParameter(0, float(speed));
            unit->setParameter(1, float(cents));
        } else {
            unit = std::make_unique<VarispeedUnit>();
            unit->setParameter(0, float(speed));
        }
    } catch (const std::exception&) {
        unit.reset();
    }
    if (!unit) throw pluginError("The time/pitch audio component is unavailable in this session.");
    return unit;
}

// The lengths of one transform: the result's, the silence on each side and the rendered audio's.
struct TransformShape {
    std::int64_t length = 0, pad = 0, wanted = 0;
    bool unchanged = false;
};

// Throws the refusals of musicalTransform.
TransformShape transformShape(std::int64_t frames, std::size_t channels, double rate, double speed,
                              double cents) {
    using L = MusicalLimits;
    if (!(std::isfinite(speed) && speed >= L::minimumSpeed && speed <= L::maximumSpeed) ||
        !(std::isfinite(cents) && std::fabs(cents) <= L::maximumCents) || channels > 2)
        throw pluginError("Use mono/stereo audio, a speed from 25% to 400%, and pitch within ±24 semitones.");
    TransformShape shape;
    shape.length = std::max<std::int64_t>(1, std::llround(double(frames) / speed));
    if (double(shape.length) / rate > L::maximumSeconds ||
        shape.length * std::int64_t(channels) > L::maximumSamples)
        throw pluginError("Stretched audio exceeds the current file-size limit.");
    shape.unchanged = std::fabs(speed - 1) < L::identity && std::fabs(cents) < L::identity;
    // Silence on both sides lets the processor settle before the first and after the last sample.
    shape.pad = std::int64_t(kPadSeconds * rate);
    shape.wanted = std::int64_t(std::ceil(double(frames + 2 * shape.pad) / speed));
    return shape;
}

} // namespace

std::optional<std::uint64_t> musicalTransformBytes(std::int64_t frames, std::size_t channels, double rate,
                                                   double speed, double cents) {
    TransformShape shape;
    try {
        shape = transformShape(frames, channels, rate, speed, cents);
    } catch (const PluginError&) {
        return std::nullopt;
    }
    if (shape.unchanged) return 0;
    const std::uint64_t samples = std::uint64_t(frames + 2 * shape.pad) +
                                  std::uint64_t(std::max<std::int64_t>(shape.wanted, 0)) +
                                  std::uint64_t(shape.length);
    return samples * channels * sizeof(float);
}

AudioClip musicalTransform(const AudioClip& clip, double speed, double cents, bool preservePitch) {
    const std::int64_t frames = clip.frames();
    const TransformShape shape = transformShape(frames, clip.channelCount(), clip.rate, speed, cents);
    if (shape.unchanged) return clip;
    const std::int64_t length = shape.length, pad = shape.pad, wanted = shape.wanted;

    std::vector<Samples> padded;
    for (const Channel& channel : clip.channels) {
        Samples samples(std::size_t(frames + 2 * pad), 0.0f);
        std::copy(channel->begin(), channel->end(), samples.begin() + pad);
        padded.push_back(std::move(samples));
    }
    const AudioClip input = AudioClip::fromSamples(std::move(padded), clip.rate);

    std::unique_ptr<EffectUnit> unit = makeUnit(preservePitch, speed, cents);
    const AudioClip rendered = renderAudioUnit(input, *unit, wanted);

    const std::int64_t offset = std::llround(double(pad) / speed);
    const std::int64_t end = offset + length;
    if (rendered.channelCount() == 0 || rendered.frames() < end)
        throw pluginError("Time processor returned too little audio.");
    std::vector<Samples> result;
    for (const Channel& channel : rendered.channels) {
        Samples samples = reservedSamples(std::size_t(length));
        samples.insert(samples.end(), channel->begin() + offset, channel->begin() + end);
        result.push_back(std::move(samples));
    }
    return AudioClip::fromSamples(std::move(result), clip.rate);
}

} // namespace tq
