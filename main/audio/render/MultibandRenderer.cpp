#include "main/audio/render/MultibandRenderer.hpp"

#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/PacedBuffers.hpp"

#include <algorithm>
#include <memory>
#include <vector>

namespace tq {

namespace {

constexpr int multibandType = 17;
constexpr int64_t blockFrames = 512;

struct BuiltinFree {
    void operator()(TqBuiltin* fx) const { tq_builtin_free(fx); }
};
using BuiltinHandle = std::unique_ptr<TqBuiltin, BuiltinFree>;

Channel restored(Samples buffer, const Samples& original) {
    if (buffer.size() > original.size())
        buffer.resize(original.size());
    else if (buffer.size() < original.size())
        buffer.insert(buffer.end(), original.begin() + std::ptrdiff_t(buffer.size()), original.end());
    return std::make_shared<const Samples>(std::move(buffer));
}

} // namespace

AudioClip multibandProcessed(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (cancelled()) return clip;
    const size_t n = clip.channelCount();
    if (n == 0) {
        cancelled();
        return clip;
    }

    // The words in table order, set once per pair before its first block.
    std::vector<double> words;
    for (const EffectParameter& row : effect.kind.parameters())
        words.push_back(effect.value(row.id));

    const size_t frames = size_t(clip.frames());
    std::vector<Channel> output(clip.channels);
    for (size_t i = 0; i < n; i += 2) {
        if (cancelled()) return clip;
        const int c = int(std::min<size_t>(2, n - i));
        BuiltinHandle fx(tq_builtin(multibandType, c, clip.rate));
        // Unprocessed audio must never pass for a render: the failure is the live step's own.
        if (!fx) throw pluginError("This effect cannot run live.");
        tq_builtin_set(fx.get(), words.data(), int(words.size()));

        // A pair's buffers at the clip's frame count (channels of one clip share it; the copy keeps
        // the engine inside the buffer even if one did not). A one-channel instance writes only the
        // left buffer; the right is a spare copy.
        CancelPacer pacer(cancelled);
        auto leftCopy = pacedCopy(clip.channel(i), frames, pacer);
        auto rightCopy = leftCopy ? pacedCopy(clip.channel(c == 2 ? i + 1 : i), frames, pacer) : std::nullopt;
        if (!rightCopy) return clip;
        Samples& left = *leftCopy;
        Samples& right = *rightCopy;
        for (size_t offset = 0; offset < frames; offset += size_t(blockFrames)) {
            // A cancel seen here ends the render even if a later poll were to answer otherwise.
            if (cancelled()) return clip;
            const int count = int(std::min<size_t>(size_t(blockFrames), frames - offset));
            tq_builtin_process(fx.get(), left.data() + offset, right.data() + offset, count);
        }
        if (cancelled()) return clip;
        output[i] = restored(std::move(left), clip.channel(i));
        if (c == 2) output[i + 1] = restored(std::move(right), clip.channel(i + 1));
    }
    if (cancelled()) return clip;
    return AudioClip(std::move(output), clip.rate);
}

} // namespace tq
