// Studio: the noise print and spectral noise reduction. Both run on the global thread pool over
// captured copies and come back once to the main thread; busy holds from the start to that return.
// The learned print becomes one settings step of its own, so the settings history can bring the
// previous print back; the reduction is one undoable edit of the document it started from.
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <algorithm>

namespace tq {

namespace {

// The fade that joins a cleaned selection back into the file: weight of the cleaned sample i of
// n, rising over the first 128 frames and falling over the last 128.
double blendWeight(int64_t i, int64_t n) {
    return std::min({double(i) / 128, double(n - 1 - i) / 128, 1.0});
}

// What a noise reduction allocates: the region cut out of the file (none for all of it), the
// cleaned region, and the whole file it is blended back into.
uint64_t denoiseWorkingBytes(const AudioClip& input, const std::optional<TimeRange>& region) {
    return trimmedBytes(input, region) + sampleBytes(input, region) + sampleBytes(input);
}

} // namespace

void Studio::learnNoise() {
    const std::optional<TimeRange>& chosen = selection();
    if (busy() || !hasFile() || !chosen || chosen->upper - chosen->lower < 0.1) {
        setStatus(QStringLiteral("Select at least 100 ms containing only background noise first."));
        return;
    }
    const AudioClip input = editInput();
    // The passage is copied out of the file to be learned from.
    if (!roomForWork(*this, trimmedBytes(input, chosen))) return;
    const AudioClip passage = input.trim(*chosen);
    setBusy(true);
    runJob<NoisePrint>(
        this, [passage] { return noisePrint(passage); },
        [](Studio& studio, NoisePrint& print) {
            studio.setBusy(false);
            {
                ParameterUndoContext::OneStep step(&studio.parameterHistory());
                studio.setNoiseProfile(print);
            }
            studio.setStatus(QStringLiteral(
                "Noise print learned. Select the passage to clean, or clear selection for the full file."));
        });
}

void Studio::reduceNoise() {
    const std::optional<NoisePrint>& print = noiseProfile();
    if (!canEdit() || !print || print->rate != clip().rate) {
        setStatus(QStringLiteral("Learn a noise print at this sample rate first."));
        return;
    }
    const AudioClip input = editInput();
    const std::optional<TimeRange> region = selection();
    const NoisePrint profile = *print;
    const double reduction = noiseReduction(), strength = noiseStrength();
    const Uuid document = active().id;
    if (!roomForWork(*this, denoiseWorkingBytes(input, region))) return;
    setBusy(true);
    stop();
    runJob<AudioClip>(
        this,
        [=] {
            const TimeRange range = region.value_or(TimeRange{0, input.duration()});
            const AudioClip cleaned = denoised(input.trim(range), profile, reduction, strength);
            const FrameRange frames = input.bounds(region);
            const int64_t n = frames.count();
            std::vector<Channel> channels;
            for (size_t c = 0; c < input.channelCount(); ++c) {
                const Samples& original = input.channel(c);
                Samples out = reservedSamples(original.size());
                out.assign(original.begin(), original.end());
                if (c < cleaned.channelCount()) {
                    const Samples& clean = cleaned.channel(c);
                    const int64_t reach = std::min<int64_t>(
                        {n, int64_t(clean.size()), int64_t(original.size()) - frames.start});
                    for (int64_t i = 0; i < reach; ++i) {
                        const double w = region ? blendWeight(i, n) : 1.0;
                        const size_t at = size_t(frames.start + i);
                        out[at] = float(w * double(clean[size_t(i)]) + (1 - w) * double(original[at]));
                    }
                }
                channels.push_back(std::make_shared<const Samples>(std::move(out)));
            }
            return AudioClip(std::move(channels), input.rate);
        },
        [document](Studio& studio, AudioClip& result) {
            studio.setBusy(false);
            if (!studio.hasFile() || studio.active().id != document) return;
            studio.commit(QStringLiteral("Spectral noise reduction"), result);
        });
}

} // namespace tq
