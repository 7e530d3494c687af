// Studio: process recipes and their repeat, the recall of the last applied rack, the background
// sample edits and the spectral box gain.
#include "main/studio/Studio.hpp"

#include "main/audio/dsp/FrequencyAttenuation.hpp"
#include "main/studio/StudioJob.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

// Channel `in` with `change` applied to each sample of `range`, in a fresh buffer.
template <class Change> Channel changedRange(const Samples& in, FrameRange range, Change change) {
    Samples out = reservedSamples(in.size());
    out.resize(in.size());
    const auto start = std::size_t(range.start), end = std::size_t(range.end);
    std::copy(in.begin(), in.begin() + std::ptrdiff_t(start), out.begin());
    for (std::size_t i = start; i < end; ++i)
        out[i] = change(in[i], i);
    std::copy(in.begin() + std::ptrdiff_t(end), in.end(), out.begin() + std::ptrdiff_t(end));
    return std::make_shared<const Samples>(std::move(out));
}

// The largest frame count a result may have: half the memory this process may use (at least
// 256 MiB), shared by its channels of 4-byte samples.
std::int64_t frameBudget(std::size_t channels) {
    const std::uint64_t budget = std::max<std::uint64_t>(memoryLimitBytes(), 536870912ull) / 2;
    return std::int64_t(budget / std::max<std::size_t>(channels, 1) / 4);
}

struct SampleEditInputs {
    QString name;
    AudioClip input;
    std::optional<TimeRange> selection;
    double playhead = 0;
    double insertSeconds = 0;
    std::optional<AudioClip> clipboard;
};

// The background part of editMore. Outer none: nothing to do (duplicate without a selection);
// inner none: the edit could not be made.
std::optional<std::optional<AudioClip>> sampleEdit(const SampleEditInputs& in) {
    const AudioClip& input = in.input;
    const FrameRange range = input.bounds(in.selection);
    const QString& name = in.name;
    AudioClip result = input;
    if (name == QStringLiteral("Invert polarity")) {
        for (Channel& channel : result.channels)
            channel = changedRange(*channel, range, [](float x, std::size_t) { return -x; });
    } else if (name == QStringLiteral("Swap channels")) {
        if (input.channelCount() == 2) {
            const Samples& left = input.channel(0);
            const Samples& right = input.channel(1);
            result.channels[0] = changedRange(left, range, [&](float, std::size_t i) { return right[i]; });
            result.channels[1] = changedRange(right, range, [&](float, std::size_t i) { return left[i]; });
        }
    } else if (name == QStringLiteral("Mono mix")) {
        if (input.channelCount() == 2) {
            const Samples& left = input.channel(0);
            const Samples& right = input.channel(1);
            const auto mix = [&](float, std::size_t i) { return (left[i] + right[i]) * 0.5f; };
            result.channels[0] = changedRange(left, range, mix);
            result.channels[1] = changedRange(right, range, mix);
        }
    } else if (name == QStringLiteral("Remove DC")) {
        if (!range.empty())
            for (Channel& channel : result.channels) {
                double sum = 0;
                for (auto i = range.start; i < range.end; ++i)
                    sum += (*channel)[std::size_t(i)];
                const float mean = float(sum / double(range.count()));
                channel = changedRange(*channel, range, [mean](float x, std::size_t) { return x - mean; });
            }
    } else if (name == QStringLiteral("Insert silence")) {
        double seconds = in.insertSeconds;
        if (std::isnan(seconds) || seconds >= 60) seconds = 60;
        seconds = std::clamp(seconds, 0.001, 60.0);
        const double frames = std::trunc(seconds * input.rate);
        // A silence that could never be kept is not made either.
        if (double(input.frames()) + frames > double(frameBudget(input.channelCount())))
            return std::optional<AudioClip>();
        std::vector<Samples> silence(input.channelCount(), Samples(std::size_t(frames), 0.0f));
        return input.inserting(AudioClip::fromSamples(std::move(silence), input.rate), in.playhead);
    } else if (name == QStringLiteral("Duplicate selection")) {
        if (!in.selection) return std::nullopt;
        return input.inserting(input.trim(*in.selection), in.selection->upper);
    } else if (name == QStringLiteral("Replace selection")) {
        const std::optional<AudioClip>& clipboard = in.clipboard;
        if (!clipboard || !in.selection || clipboard->rate != input.rate ||
            clipboard->channelCount() != input.channelCount())
            return std::optional<AudioClip>();
        for (std::size_t c = 0; c < input.channelCount(); ++c) {
            const Samples& source = input.channel(c);
            const Samples& pasted = clipboard->channel(c);
            Samples joined = reservedSamples(source.size() - std::size_t(range.count()) + pasted.size());
            joined.insert(joined.end(), source.begin(), source.begin() + range.start);
            joined.insert(joined.end(), pasted.begin(), pasted.end());
            joined.insert(joined.end(), source.begin() + range.end, source.end());
            result.channels[c] = std::make_shared<const Samples>(std::move(joined));
        }
    } else {
        return std::optional<AudioClip>();
    }
    return std::optional<AudioClip>(std::move(result));
}

// What a sample edit allocates: a new copy of every channel it changes; for the edits that change
// the length, the piece inserted (the silence, the copied selection) and the new channels.
uint64_t sampleEditBytes(const SampleEditInputs& in) {
    const AudioClip& input = in.input;
    const size_t channels = input.channelCount();
    const QString& name = in.name;
    if (name == QStringLiteral("Invert polarity") || name == QStringLiteral("Remove DC"))
        return sampleBytes(input);
    if (name == QStringLiteral("Swap channels") || name == QStringLiteral("Mono mix"))
        return channels == 2 ? sampleBytes(input) : 0;
    if (name == QStringLiteral("Insert silence")) {
        double seconds = in.insertSeconds;
        if (std::isnan(seconds) || seconds >= 60) seconds = 60;
        const double frames = std::trunc(std::clamp(seconds, 0.001, 60.0) * input.rate);
        // A silence over the budget is refused before anything is made.
        if (double(input.frames()) + frames > double(frameBudget(channels))) return 0;
        return sampleBytes(int64_t(frames), channels) +
               sampleBytes(input.frames() + int64_t(frames), channels);
    }
    if (name == QStringLiteral("Duplicate selection")) {
        if (!in.selection) return 0;
        const int64_t piece = input.bounds(in.selection).count();
        return trimmedBytes(input, in.selection) + sampleBytes(input.frames() + piece, channels);
    }
    if (name == QStringLiteral("Replace selection")) {
        if (!in.clipboard || !in.selection || in.clipboard->rate != input.rate ||
            in.clipboard->channelCount() != channels)
            return 0;
        return sampleBytes(input.frames() - input.bounds(in.selection).count() + in.clipboard->frames(),
                           channels);
    }
    return 0;
}

} // namespace

void Studio::applyRecipe(const ProcessRecipe& recipe) {
    if (!hasFile() || busy() || compare() || previewEnabled()) return;
    stop();
    const AudioClip input = editInput();
    // Every process writes a new copy of each channel.
    if (!roomForWork(*this, sampleBytes(input))) return;
    const std::optional<TimeRange> chosen = selection();
    const std::vector<Cue> markers = this->markers();
    const bool allChannels = !selectedChannel();
    setBusy(true);
    setStatus(QStringLiteral("Processing ") + recipe.title() + QStringLiteral("…"));
    using Outcome = std::pair<AudioClip, std::vector<Cue>>;
    runJob<Outcome>(
        this,
        [recipe, input, chosen, markers, allChannels]() {
            Outcome outcome{recipe.render(input, chosen), markers};
            if (recipe.isReverse() && allChannels) {
                // Markers inside the reversed samples move to their mirror positions.
                const FrameRange range = input.bounds(chosen);
                for (Cue& marker : outcome.second) {
                    const double scaled = marker.time * input.rate;
                    const auto i = std::int64_t(scaled + std::copysign(0.49999999999999994, scaled));
                    if (i >= range.start && i < range.end)
                        marker.time = double(range.start + range.end - 1 - i) / input.rate;
                }
            }
            return outcome;
        },
        [recipe](Studio& studio, Outcome& outcome) {
            studio.setBusy(false);
            studio.commit(recipe.title(), outcome.first, std::move(outcome.second), std::nullopt, recipe);
            if (std::holds_alternative<ProcessRecipe::Envelope>(recipe.process)) {
                studio.setEnvelopePoints(flatEnvelope());
                studio.setShowEnvelope(false);
                studio.setEditorTool(EditorTool::pointer);
                studio.setStatus(QStringLiteral(
                    "Gain curve applied to the selected scope and cleared. Undo restores the audio."));
            }
        });
}

void Studio::repeatLastProcess() {
    if (lastProcess_ && canEdit()) applyRecipe(*lastProcess_);
}

void Studio::apply(const QString& operation) {
    applyRecipe(ProcessRecipe{ProcessRecipe::Basic{operation.toStdString(), gain()}});
}

void Studio::applyFade(bool fadeIn) {
    applyRecipe(
        ProcessRecipe{ProcessRecipe::Fade{fadeIn, fadeDuration(), fadeShape(), fadeWholeSelection()}});
}

void Studio::applyEnvelope() {
    const auto& points = envelopePoints();
    // A point without a finite time or gain has no defined curve: nothing is committed.
    if (std::any_of(points.begin(), points.end(), [](const EnvelopePoint& point) {
            return !std::isfinite(point.time) || !std::isfinite(point.gain);
        }))
        return;
    if (std::none_of(points.begin(), points.end(),
                     [](const EnvelopePoint& point) { return std::fabs(point.gain - 1) > 0.000001; })) {
        setStatus(QStringLiteral("No pending gain curve to apply."));
        return;
    }
    applyRecipe(ProcessRecipe{ProcessRecipe::Envelope{points, envelopeSmooth()}});
}

void Studio::reloadAppliedRack() {
    if (busy() || lastAppliedRack().empty()) return;
    std::vector<RackEffect> restored = lastAppliedRack();
    for (RackEffect& effect : restored)
        effect.id = Uuid::random();
    setRack(restored);
    setRackName(QStringLiteral("Last applied rack"));
    setRackBypassed(false);
    setInspectorTab(QStringLiteral("Effects"));
    setStatus(QStringLiteral("Previous chain restored with its settings. Audio is unchanged."));
}

void Studio::editMore(const QString& name) {
    if (!canEdit()) return;
    const bool structural = name == QStringLiteral("Insert silence") ||
                            name == QStringLiteral("Duplicate selection") ||
                            name == QStringLiteral("Replace selection");
    if (structural && !structuralEditAllowed()) return;
    SampleEditInputs inputs{name, editInput(), selection(), playhead(), insertSeconds(), clipboard()};
    const std::vector<Cue> markers = this->markers();
    if (!roomForWork(*this, sampleEditBytes(inputs))) return;
    stop();
    setBusy(true);
    using Outcome = std::optional<std::optional<AudioClip>>;
    runJob<Outcome>(
        this,
        [inputs]() -> Outcome {
            try {
                return sampleEdit(inputs);
            } catch (const std::exception&) {
                // Out of memory on the way: the edit is refused like any result above the budget.
                return std::optional<AudioClip>();
            }
        },
        [inputs, markers](Studio& studio, Outcome& outcome) {
            studio.setBusy(false);
            if (!outcome) return;
            const std::optional<AudioClip>& result = *outcome;
            if (!result || result->channelCount() == 0 || result->frames() < 1 ||
                result->frames() > frameBudget(result->channelCount())) {
                studio.setStatus(
                    QStringLiteral("Edit could not be applied: check clipboard format and available "
                                   "audio memory (half this computer’s RAM)."));
                return;
            }
            const AudioClip& input = inputs.input;
            if (result->frames() != input.frames()) {
                studio.setSelection(std::nullopt);
                studio.setViewport(TimeRange{0, 1});
            }
            std::vector<Cue> moved = markers;
            const double added = result->duration() - input.duration();
            if (inputs.name == QStringLiteral("Insert silence"))
                moved = Cue::inserting(markers, inputs.playhead, added);
            else if (inputs.name == QStringLiteral("Duplicate selection"))
                moved = Cue::inserting(markers, inputs.selection->upper, added);
            else if (inputs.name == QStringLiteral("Replace selection"))
                moved = Cue::inserting(Cue::removing(markers, *inputs.selection), inputs.selection->lower,
                                       inputs.clipboard->duration());
            studio.commit(inputs.name, *result, std::move(moved));
        });
}

void Studio::applySpectralGain() {
    if (!hasFile() || busy() || compare() || previewEnabled() || !selection() || !spectralBand()) return;
    const AudioClip input = editInput();
    const TimeRange time = *selection();
    const FrequencyRange band{spectralBand()->lower, spectralBand()->upper};
    const double gainDB = spectralGain();
    const Uuid document = active().id;
    // The gain is written into a new copy of each channel.
    if (!roomForWork(*this, sampleBytes(input))) return;
    stop();
    setBusy(true);
    runJob<AudioClip>(
        this, [input, time, band, gainDB]() { return spectralAttenuated(input, time, band, gainDB); },
        [document](Studio& studio, AudioClip& result) {
            studio.setBusy(false);
            // A result for a document that is no longer active is dropped.
            if (!studio.hasFile() || studio.active().id != document) return;
            studio.commit(QStringLiteral("Spectral gain"), result);
            studio.setSpectralBand(std::nullopt);
            studio.setEditorTool(EditorTool::pointer);
        });
}

} // namespace tq
