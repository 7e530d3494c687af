#include "main/plugins/RackRender.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/plugins/PluginRender.hpp"
#include "main/plugins/VST3Render.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

bool earnsTail(EffectKind kind) {
    return kind == EffectKind::vst3 || kind == EffectKind::audioUnit || kind == EffectKind::delay ||
           kind == EffectKind::reverb;
}

std::string slotName(const RackEffect& effect) {
    if (effect.vst3) return effect.vst3->name;
    if (effect.plugin) return effect.plugin->name;
    return std::string(effect.kind.title());
}

} // namespace

AudioClip renderRackAudio(const AudioClip& clip, const std::vector<RackEffect>& effects,
                          const std::optional<TimeRange>& selection, double tail, const RackUnits& units) {
    std::vector<const RackEffect*> enabled;
    for (const auto& effect : effects)
        if (effect.enabled) enabled.push_back(&effect);
    if (enabled.empty()) return clip;

    const FrameRange range = clip.bounds(selection);
    const auto channels = std::int64_t(clip.channelCount());

    // The size of the render input, worked out before anything is copied.
    std::int64_t tailFrames = 0;
    if (!selection && tail > 0 &&
        std::any_of(enabled.begin(), enabled.end(), [](const RackEffect* e) { return earnsTail(e->kind); })) {
        const double frames = std::min(tail, kRackTailLimit) * clip.rate;
        if (std::isfinite(frames) && frames > 0) tailFrames = std::int64_t(frames);
    }
    const std::int64_t inputFrames = selection ? range.count() : clip.frames() + tailFrames;
    if (!(double(inputFrames) / clip.rate <= kRackSecondsLimit) || inputFrames * channels > kRackSampleLimit)
        throw pluginError("Rack output exceeds the 10-minute / 256 MB limit.");

    // Between slots the audio is either a clip (what a renderer returned) or channels this render
    // owns, which the slots whose kernels allow it process in place; the first such slot copies
    // the clip once. A slot's input is released as soon as its output exists, so at most two
    // whole intermediates are ever held, and a run of in-place slots holds one.
    AudioClip audio;
    std::vector<Samples> owned;
    bool owning = false;
    if (selection) {
        audio = clip.trim(*selection);
    } else if (tailFrames > 0) {
        for (const auto& channel : clip.channels) {
            Samples samples = reservedSamples(std::size_t(inputFrames));
            samples.assign(channel->begin(), channel->end());
            samples.resize(std::size_t(inputFrames), 0.0f);
            owned.push_back(std::move(samples));
        }
        owning = true;
    } else {
        audio = clip;
    }
    const double rate = clip.rate;
    auto asClip = [&] {
        if (!owning) return;
        audio = AudioClip::fromSamples(std::move(owned), rate);
        owned.clear();
        owning = false;
    };

    for (const RackEffect* effect : enabled) {
        if (rendersInPlace(effect->kind)) {
            if (!owning) {
                std::vector<Samples> copies;
                for (const Channel& channel : audio.channels) {
                    Samples samples = reservedSamples(channel->size());
                    samples.assign(channel->begin(), channel->end());
                    copies.push_back(std::move(samples));
                }
                if (effectProcessedInPlace(copies, rate, *effect)) {
                    owned = std::move(copies);
                    owning = true;
                    audio = AudioClip();
                    continue;
                }
            } else if (effectProcessedInPlace(owned, rate, *effect)) {
                continue;
            }
        }
        asClip();
        if (effect->kind == EffectKind::vst3) {
            if (!effect->vst3) throw pluginError("Missing VST3 state.");
            try {
                audio = renderVST3(*effect->vst3, audio);
            } catch (const PluginFault& fault) {
                throw RackSlotFault(effect->id, fault.what());
            }
        } else if (effect->kind == EffectKind::audioUnit) {
            auto unit = units.find(effect->id);
            if (unit == units.end() || !unit->second)
                throw pluginError(slotName(*effect) + " is unavailable. Install it or bypass its rack slot.");
            audio = renderAudioUnit(audio, *unit->second);
        } else {
            audio = effectProcessed(audio, *effect, neverCancelled);
        }
    }
    asClip();
    if (!selection) return audio;

    // Splice the rendered range into every channel of the input. Every renderer keeps the channel
    // count; a render that did not would leave channels without audio, so it counts as invalid.
    if (audio.channelCount() != clip.channelCount()) throw pluginError("Effect returned invalid audio.");
    AudioClip result({}, clip.rate);
    for (std::size_t c = 0; c < clip.channelCount(); ++c) {
        const Samples& source = clip.channel(c);
        const Samples& rendered = audio.channel(c);
        Samples samples = reservedSamples(source.size() - std::size_t(range.count()) + rendered.size());
        samples.insert(samples.end(), source.begin(), source.begin() + range.start);
        samples.insert(samples.end(), rendered.begin(), rendered.end());
        samples.insert(samples.end(), source.begin() + range.end, source.end());
        result.channels.push_back(std::make_shared<const Samples>(std::move(samples)));
    }
    return result;
}

} // namespace tq
