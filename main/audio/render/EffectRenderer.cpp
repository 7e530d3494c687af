#include "main/audio/render/EffectRenderer.hpp"

#include "main/audio/dsp/PacedBuffers.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/dsp/ToneEqualizer.hpp"
#include "main/audio/render/MultibandRenderer.hpp"
#include "main/audio/render/RenderKernels.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace render {

std::optional<std::vector<Samples>> frameAlignedCopies(const AudioClip& clip, const CancelTest& cancelled) {
    const size_t frames = size_t(clip.frames());
    CancelPacer pacer(cancelled);
    std::vector<Samples> work;
    work.reserve(clip.channelCount());
    for (const Channel& channel : clip.channels) {
        auto copy = pacedCopy(*channel, frames, pacer);
        if (!copy) return std::nullopt;
        work.push_back(std::move(*copy));
    }
    return work;
}

AudioClip finishedClip(const AudioClip& input, std::vector<Samples> work) {
    std::vector<Channel> channels;
    channels.reserve(work.size());
    for (size_t c = 0; c < work.size(); ++c) {
        Samples& samples = work[c];
        const Samples& original = input.channel(c);
        if (samples.size() > original.size())
            samples.resize(original.size());
        else if (samples.size() < original.size())
            samples.insert(samples.end(), original.begin() + std::ptrdiff_t(samples.size()), original.end());
        channels.push_back(std::make_shared<const Samples>(std::move(samples)));
    }
    return AudioClip(std::move(channels), input.rate);
}

} // namespace render

namespace {

using render::KernelResult;

// The family kernels share one ending: a render that ran to its end is checked once more, so a
// cancel that arrived during the last stretch still gives back the input.
AudioClip concluded(const AudioClip& clip, KernelResult result, const CancelTest& cancelled) {
    switch (result.kind) {
    case KernelResult::cancelled:
        return clip;
    case KernelResult::unchanged:
        return result.clip;
    case KernelResult::rendered:
        break;
    }
    if (cancelled()) return clip;
    return std::move(result.clip);
}

// The kinds after the first poll. Renders of the other offline families and of the live library
// assume channels of one length.
AudioClip dispatched(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    switch (effect.kind) {
    case EffectKind::lowpass:
    case EffectKind::notch:
    case EffectKind::chorus:
    case EffectKind::flanger:
    case EffectKind::tremolo:
    case EffectKind::deesser:
        return modulationEffect(clip, effect, cancelled);
    case EffectKind::parametric:
    case EffectKind::dehum:
    case EffectKind::gate:
    case EffectKind::saturation:
    case EffectKind::width:
        return advancedEffect(clip, effect, cancelled);
    case EffectKind::multiband:
        return multibandProcessed(clip, effect, cancelled);
    case EffectKind::eq:
        return equalized(clip, std::nullopt, {effect.value("low"), effect.value("mid"), effect.value("high")},
                         cancelled);
    case EffectKind::compressor:
        return concluded(clip, render::compressorRendered(clip, effect, cancelled), cancelled);
    case EffectKind::limiter:
        return concluded(clip, render::limiterRendered(clip, effect, cancelled), cancelled);
    case EffectKind::delay:
        return concluded(clip, render::delayRendered(clip, effect, cancelled), cancelled);
    case EffectKind::reverb:
        return concluded(clip, render::reverbRendered(clip, effect, cancelled), cancelled);
    case EffectKind::highpass:
        return concluded(clip, render::highpassRendered(clip, effect, cancelled), cancelled);
    case EffectKind::vst3:
    case EffectKind::audioUnit:
        // Plug-in slots are rendered by plug-in hosting; a stray one here changes nothing.
        return clip;
    }
    return clip;
}

bool ragged(const AudioClip& clip) {
    for (const Channel& channel : clip.channels)
        if (channel->size() != clip.channels.front()->size()) return true;
    return false;
}

} // namespace

AudioClip effectProcessed(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (!effect.enabled) return clip;
    if (cancelled()) return clip;
    if (!ragged(clip)) return dispatched(clip, effect, cancelled);
    // A clip is never built with channels of different lengths, but nothing stops it; rather than
    // let any routine read past a short channel, render every channel at the first one's length
    // and give each its own length back.
    auto copies = render::frameAlignedCopies(clip, cancelled);
    if (!copies) return clip;
    const AudioClip aligned = AudioClip::fromSamples(std::move(*copies), clip.rate);
    AudioClip out = dispatched(aligned, effect, cancelled);
    if (out.channels == aligned.channels) return clip;
    std::vector<Samples> samples;
    for (const Channel& channel : out.channels)
        samples.push_back(*channel);
    return render::finishedClip(clip, std::move(samples));
}

bool rendersInPlace(EffectKind kind) {
    return kind == EffectKind::highpass || kind == EffectKind::compressor || kind == EffectKind::limiter;
}

bool effectProcessedInPlace(std::vector<Samples>& channels, double rate, const RackEffect& effect) {
    using Kernel = bool (*)(std::vector<Samples>&, double, const RackEffect&, const CancelTest&);
    Kernel kernel = nullptr;
    if (effect.kind == EffectKind::highpass)
        kernel = render::highpassApplied;
    else if (effect.kind == EffectKind::compressor)
        kernel = render::compressorApplied;
    else if (effect.kind == EffectKind::limiter)
        kernel = render::limiterApplied;
    if (!kernel) return false;
    for (const Samples& channel : channels)
        if (channel.size() != channels.front().size()) return false;
    // What the kernels give back unchanged stays as it is.
    if (!effect.enabled || channels.empty() || channels.front().empty() || !render::usableRate(rate))
        return true;
    return kernel(channels, rate, effect, neverCancelled);
}

AudioClip modulationEffect(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (cancelled()) return clip;
    switch (effect.kind) {
    case EffectKind::lowpass:
        return concluded(clip, render::lowpassRendered(clip, effect, cancelled), cancelled);
    case EffectKind::notch:
        return concluded(clip, render::notchRendered(clip, effect, cancelled), cancelled);
    case EffectKind::chorus:
    case EffectKind::flanger:
        return concluded(clip, render::modulatedDelayRendered(clip, effect, cancelled), cancelled);
    case EffectKind::tremolo:
        return concluded(clip, render::tremoloRendered(clip, effect, cancelled), cancelled);
    case EffectKind::deesser:
        return concluded(clip, render::deesserRendered(clip, effect, cancelled), cancelled);
    default:
        // Not a kind of this family: nothing changes.
        return clip;
    }
}

AudioClip rackRendered(const AudioClip& clip, const std::vector<RackEffect>& effects,
                       const std::optional<TimeRange>& selection, double tail) {
    std::vector<const RackEffect*> kept;
    for (const RackEffect& effect : effects)
        if (effect.enabled) kept.push_back(&effect);
    if (kept.empty()) return clip;

    const FrameRange range = clip.bounds(selection);
    AudioClip work;
    work.rate = clip.rate;
    const bool whole = !selection || (range.start == 0 && range.end == clip.frames());
    if (whole) {
        // The whole clip: share the input's buffers; the first slot copies what it changes.
        work.channels = clip.channels;
    } else {
        for (const Channel& channel : clip.channels) {
            const Samples& input = *channel;
            const size_t from = std::min(size_t(range.start), input.size());
            const size_t to = std::min(size_t(range.end), input.size());
            work.channels.push_back(std::make_shared<const Samples>(input.begin() + std::ptrdiff_t(from),
                                                                    input.begin() + std::ptrdiff_t(to)));
        }
    }

    const bool timeBased = std::any_of(kept.begin(), kept.end(), [](const RackEffect* effect) {
        return effect->kind == EffectKind::delay || effect->kind == EffectKind::reverb;
    });
    if (!selection && tail > 0 && timeBased && render::usableRate(clip.rate)) {
        const int64_t extra = render::truncatedFrames(std::min(tail, 5.0) * clip.rate, 0);
        if (extra > 0) {
            for (Channel& channel : work.channels) {
                auto longer = std::make_shared<Samples>();
                longer->reserve(channel->size() + size_t(extra));
                longer->assign(channel->begin(), channel->end());
                longer->resize(channel->size() + size_t(extra), 0.0f);
                channel = std::move(longer);
            }
        }
    }

    for (const RackEffect* effect : kept)
        work = effectProcessed(work, *effect);

    if (!selection) return work;
    if (clip.channels.empty()) return clip;

    // Back over the selection, faded in and out over 128 frames so the edges never click; the
    // first and last selected frames stay dry.
    const int64_t L = range.count();
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& input = clip.channel(c);
        const Samples* processed = c < work.channelCount() ? &work.channel(c) : nullptr;
        auto output = std::make_shared<Samples>(input);
        for (int64_t j = 0; j < L; ++j) {
            const size_t at = size_t(range.start + j);
            if (at >= output->size()) break;
            const double wide = std::min({double(j) / 128, 1.0, double(L - 1 - j) / 128});
            const float w = float(wide);
            const float wet =
                processed && size_t(j) < processed->size() ? (*processed)[size_t(j)] : input[at];
            (*output)[at] = float(double(wet) * double(w) + double(1 - w) * double(input[at]));
        }
        result.channels[c] = std::move(output);
    }
    return result;
}

} // namespace tq
