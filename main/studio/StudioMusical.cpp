// Studio: the tempo, pitch and timing commands. Each gathers its input on the main thread, runs
// its audio function on the global thread pool over those captured values while busy is held,
// and continues once on the main thread, where a result becomes one undoable edit. A transform,
// anchor detection or quantise restores audio, markers and grid together on undo.
#include "main/audio/clip/PluginError.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/musical/MusicalTransform.hpp"
#include "main/musical/PitchDetection.hpp"
#include "main/musical/Transients.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

const QString kAnchorNotes = QStringLiteral("Timing anchor · drag to correct before quantising");

// A background result: the value, or the message of what the work threw.
template <class T> struct Attempt {
    std::optional<T> value;
    QString error;
};

template <class T> std::function<Attempt<T>()> attempted(std::function<T()> work) {
    return [work = std::move(work)]() -> Attempt<T> {
        try {
            return {work(), {}};
        } catch (const PluginError& error) {
            return {std::nullopt, QString::fromStdString(error.localizedDescription())};
        } catch (const std::exception& error) {
            return {std::nullopt, QString::fromStdString(failureMessage(error))};
        }
    };
}

bool isTimingAnchor(const Cue& marker) {
    return marker.notes.startsWith(QStringLiteral("Timing anchor"));
}

bool validReference(double reference) {
    return std::isfinite(reference) && reference >= 400 && reference <= 480;
}

// `input` with the samples in `bounds` replaced, channel by channel, by `result`.
AudioClip spliced(const AudioClip& input, const FrameRange& bounds, const AudioClip& result) {
    std::vector<Channel> channels;
    for (std::size_t c = 0; c < input.channelCount(); ++c) {
        const Samples& before = input.channel(c);
        const Samples& middle = result.channel(std::min(c, result.channelCount() - 1));
        Samples joined = reservedSamples(before.size() - std::size_t(bounds.count()) + middle.size());
        joined.insert(joined.end(), before.begin(), before.begin() + bounds.start);
        joined.insert(joined.end(), middle.begin(), middle.end());
        joined.insert(joined.end(), before.begin() + bounds.end, before.end());
        channels.push_back(std::make_shared<const Samples>(std::move(joined)));
    }
    return AudioClip(std::move(channels), input.rate);
}

bool sameSamples(const AudioClip& a, const AudioClip& b) {
    if (a.channelCount() != b.channelCount()) return false;
    for (std::size_t c = 0; c < a.channelCount(); ++c)
        if (a.channels[c] != b.channels[c] && a.channel(c) != b.channel(c)) return false;
    return true;
}

} // namespace

void Studio::transformMusic(double speed, double cents, bool preserve, std::optional<double> newTempo) {
    if (!canEdit()) return;
    if (std::fabs(speed - 1) > MusicalLimits::identity && !structuralEditAllowed()) return;
    if (newTempo && !(std::isfinite(*newTempo) && *newTempo >= 20 && *newTempo <= 400)) {
        setStatus(QStringLiteral("Target tempo must be 20–400 BPM."));
        return;
    }
    const AudioClip input = editInput();
    const TimeRange span = range();
    const FrameRange bounds = input.bounds(selection());
    std::vector<Cue> markers = active().markers;
    MusicalGrid grid = active().music.value_or(MusicalGrid{});
    if (newTempo && !selection()) {
        grid.bpm = *newTempo;
        // Bar 1 stays on its downbeat: the origin moves with the audio.
        grid.origin /= speed;
        if (!grid.valid()) {
            setStatus(QStringLiteral("Tempo: 20–400 BPM; time signature: 1–16 beats."));
            return;
        }
    }
    // The segment cut out of the file, its transform, and the file it is spliced back into. A
    // transform that refuses the segment says so itself, at once.
    if (const std::optional<std::uint64_t> transform =
            musicalTransformBytes(bounds.count(), input.channelCount(), input.rate, speed, cents)) {
        const std::int64_t length =
            *transform == 0 ? bounds.count()
                            : std::max<std::int64_t>(1, std::llround(double(bounds.count()) / speed));
        const std::uint64_t spliceBytes =
            sampleBytes(input.frames() - bounds.count() + length, input.channelCount());
        if (!roomForWork(*this, trimmedBytes(input, span) + *transform + spliceBytes)) return;
    }
    const AudioClip segment = input.trim(span);

    stop();
    setBusy(true);
    runJob<Attempt<AudioClip>>(
        this, attempted<AudioClip>([segment, speed, cents, preserve] {
            return musicalTransform(segment, speed, cents, preserve);
        }),
        [input, span, bounds, markers, grid, segment, speed, preserve](Studio& studio,
                                                                       Attempt<AudioClip>& outcome) {
            studio.setBusy(false);
            if (!outcome.value) {
                studio.setStatus(outcome.error);
                return;
            }
            const AudioClip& result = *outcome.value;
            const AudioClip audio = spliced(input, bounds, result);
            if (audio.duration() > MusicalLimits::maximumSeconds ||
                audio.frames() * std::int64_t(audio.channelCount()) > MusicalLimits::maximumSamples) {
                studio.setStatus(QStringLiteral("Result exceeds the file-size limit."));
                return;
            }
            const double change = result.duration() - segment.duration();
            std::vector<Cue> moved = markers;
            for (Cue& marker : moved) {
                if (marker.time >= span.upper)
                    marker.time += change;
                else if (marker.time >= span.lower)
                    marker.time = span.lower + (marker.time - span.lower) / speed;
            }
            studio.commit(QStringLiteral("Tempo / pitch"), audio, std::move(moved), grid);
            studio.setSelection(TimeRange{span.lower, span.lower + result.duration()});
            studio.setViewport(TimeRange{0, 1});
            studio.setStatus(preserve ? QStringLiteral("Time/pitch change applied with independent pitch "
                                                       "control. Undo restores the source.")
                                      : QStringLiteral("Tape-style speed change applied: tempo and pitch "
                                                       "move together."));
        });
}

void Studio::detectMusicalPitch() {
    if (!hasFile() || busy()) return;
    const double reference = musicTools_->reference();
    if (!validReference(reference)) {
        setStatus(QStringLiteral("Reference tuning must be 400–480 Hz."));
        return;
    }
    const AudioClip input = editInput();
    if (!roomForWork(*this, trimmedBytes(input, range()))) return;
    const AudioClip segment = input.trim(range());
    const Uuid documentID = active().id;
    setBusy(true);
    runJob<std::optional<double>>(
        this, [segment] { return detectedPitch(segment); },
        [segment, documentID, reference](Studio& studio, std::optional<double>& hz) {
            studio.setBusy(false);
            if (studio.active().id != documentID) return;
            MusicTools& tools = studio.musicTools();
            tools.setDetectedAudio(segment);
            tools.setDetectedHz(hz);
            if (!hz) {
                tools.setDetectedLabel(
                    QStringLiteral("No stable single-note pitch found. Select a sustained note."));
                return;
            }
            const Tuning tuning{reference};
            tools.setTargetNote(tuning.nearestNote(*hz));
            tools.setDetectedLabel(tuning.label(*hz));
        });
}

void Studio::tuneToNote() {
    const MusicTools& tools = *musicTools_;
    if (!tools.detectedAudio() || !sameSamples(*tools.detectedAudio(), editInput().trim(range()))) {
        setStatus(QStringLiteral("The audio or selection changed. Detect pitch again before tuning."));
        return;
    }
    if (!tools.detectedHz() || !validReference(tools.reference())) {
        setStatus(QStringLiteral("Detect a note first; reference tuning must be 400–480 Hz."));
        return;
    }
    const double cents = Tuning{tools.reference()}.centsTo(*tools.detectedHz(), tools.targetNote());
    transformMusic(1, cents, true, std::nullopt);
}

void Studio::detectTimingAnchors() {
    if (!canEdit() || !structuralEditAllowed()) return;
    const TimeRange span = range();
    if (!roomForWork(*this, trimmedBytes(clip(), span))) return;
    const AudioClip segment = clip().trim(span);
    const double sensitivity = musicTools_->sensitivity();
    setBusy(true);
    stop();
    runJob<std::vector<std::int64_t>>(
        this, [segment, sensitivity] { return transients(segment, sensitivity); },
        [span, rate = segment.rate](Studio& studio, std::vector<std::int64_t>& hits) {
            studio.setBusy(false);
            std::vector<Cue> markers;
            for (const Cue& marker : studio.active().markers)
                if (!isTimingAnchor(marker)) markers.push_back(marker);
            for (std::size_t i = 0; i < hits.size(); ++i) {
                Cue anchor;
                anchor.time = double(hits[i]) / rate + span.lower;
                anchor.name = QStringLiteral("Hit ") + QString::number(i + 1);
                anchor.notes = kAnchorNotes;
                markers.push_back(std::move(anchor));
            }
            studio.commit(QStringLiteral("Detect timing anchors"), studio.active().clip, std::move(markers));
            studio.setStatus(QStringLiteral("Detected ") + QString::number(hits.size()) +
                             QStringLiteral(" timing anchors. Correct their positions before quantising."));
        });
}

void Studio::quantiseMusic() {
    if (!canEdit() || !structuralEditAllowed()) return;
    const AudioClip whole = clip();
    const TimeRange span = range();
    const MusicalGrid grid = musicGrid();
    const double percent = musicTools_->strength();
    std::vector<std::int64_t> anchors;
    for (const Cue& marker : markers())
        if (isTimingAnchor(marker) && marker.time >= span.lower && marker.time <= span.upper)
            anchors.push_back(std::llround((marker.time - span.lower) * whole.rate));
    if (anchors.empty()) {
        setStatus(QStringLiteral("Detect timing anchors first, then adjust them if needed."));
        return;
    }
    const double strength = percent / 100;
    const FrameRange bounds = whole.bounds(selection());
    // The segment cut out, its quantised copy with the piece being stretched, and the file it is
    // spliced back into.
    if (!roomForWork(*this, trimmedBytes(whole, span) +
                                quantisedBytes(bounds.count(), whole.channelCount(), whole.rate, anchors,
                                               grid, span.lower, strength) +
                                sampleBytes(whole)))
        return;
    const AudioClip segment = whole.trim(span);
    setBusy(true);
    stop();
    runJob<Attempt<AudioClip>>(
        this, attempted<AudioClip>([segment, anchors, grid, span, strength] {
            return quantised(segment, anchors, grid, span.lower, strength);
        }),
        [whole, bounds, span, grid, strength, percent,
         frames = segment.frames()](Studio& studio, Attempt<AudioClip>& outcome) {
            studio.setBusy(false);
            if (!outcome.value) {
                studio.setStatus(outcome.error);
                return;
            }
            const AudioClip audio = spliced(whole, bounds, *outcome.value);
            // Only the anchors the audio was moved by move with it; one at the start or at the end
            // of the range was not used and stays where the audio still has it.
            std::vector<Cue> markers = studio.active().markers;
            for (Cue& marker : markers) {
                if (!isTimingAnchor(marker) || marker.time < span.lower || marker.time > span.upper) continue;
                const std::int64_t position = std::llround((marker.time - span.lower) * whole.rate);
                if (!usableAnchor(position, frames)) continue;
                const double moved = (grid.nearest(marker.time) - marker.time) * strength + marker.time;
                marker.time = std::max(std::min(moved, span.upper), span.lower);
            }
            studio.commit(QStringLiteral("Quantise timing"), audio, std::move(markers));
            studio.setStatus(QStringLiteral("Timing anchors quantised at ") +
                             QString::number(static_cast<long long>(percent)) +
                             QStringLiteral("% strength with pitch preserved."));
        });
}

} // namespace tq
