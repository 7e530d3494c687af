// Studio: the loudness jobs. Normalisation and measurement run on the global thread pool over
// captured copies and come back to the main thread once; a result counts only while its token is
// still the studio's and the document, revision, selection and channel are those it started from.
#include "main/audio/clip/PluginError.hpp"
#include "main/loudness/DirectCancellation.hpp"
#include "main/loudness/MeasurementCache.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/loudness/SideBySide.hpp"
#include "main/loudness/TruePeakMeter.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <variant>

namespace tq {

namespace {

// The audio an edit reads: the clip on screen, or only the selected channel as a one-channel clip.
AudioClip loudnessInput(const Studio& studio) {
    const AudioClip& clip = studio.clip();
    const std::optional<int> channel = studio.selectedChannel();
    if (channel && *channel >= 0 && size_t(*channel) < clip.channelCount())
        return AudioClip({clip.channels[size_t(*channel)]}, clip.rate);
    return clip;
}

// What a job started from; the result is stale when any of it changed meanwhile.
struct JobContext {
    Uuid file;
    int revision = 0;
    std::optional<TimeRange> selection;
    std::optional<int> channel;

    static JobContext of(const Studio& studio) {
        return {studio.active().id, studio.revision(), studio.selection(), studio.selectedChannel()};
    }
    bool current(const Studio& studio) const {
        return studio.active().id == file && studio.revision() == revision &&
               sameValue(studio.selection(), selection) && studio.selectedChannel() == channel;
    }
};

// The samples a normalisation holds besides the document while it runs: the processed copy of the
// region (the DC removal or the gain writes new buffers), the limiter's output beside it, and for
// part of the audio the region cut out and the spliced whole.
uint64_t normaliseWorkingBytes(const AudioClip& input, const std::optional<TimeRange>& region, bool limiter) {
    const FrameRange frames = input.bounds(region);
    const uint64_t regionBytes = sampleBytes(frames.count(), input.channelCount());
    uint64_t bytes = regionBytes * (limiter ? 2 : 1);
    if (frames.start != 0 || frames.end != input.frames()) bytes += regionBytes + sampleBytes(input);
    return bytes;
}

CancelTest testOf(const std::shared_ptr<DirectCancellation>& token) {
    return [token] { return token->isRequested(); };
}

// "%.2f" without the C locale.
QString fixed2(double value) {
    return QString::number(value, 'f', 2);
}

} // namespace

void Studio::markReportContext() {
    setReportRevision(revision());
    setReportFile(active().id);
    setReportRange(selection());
    setReportChannel(selectedChannel());
    setReportCompare(compare());
    setReportPreview(heardPreview());
    // The context decides whether report is shown as current: views redraw on it.
    emit changed();
}

void Studio::cancelLoudness() {
    if (loudnessCancellation_) loudnessCancellation_->cancel();
    setStatus(QStringLiteral("Cancelling loudness processing\u2026"));
}

void Studio::normalizeLoudness() {
    if (!hasFile() || busy() || compare() || previewEnabled()) return;
    const AudioClip input = loudnessInput(*this);
    const std::optional<TimeRange> region = selection();
    const double target = loudnessTarget();
    const double ceiling = peakCeiling();
    const std::string mode = loudnessMode().toStdString();
    const bool limit = limitPeaks(), dc = removeDC(), protect = protectLoudnessTruePeak();
    const JobContext context = JobContext::of(*this);
    // The job's own working memory is known before it starts: refused now rather than left for the
    // kernel to end the program halfway through.
    if (!roomForWork(*this, normaliseWorkingBytes(input, region, limit && mode != "Peak"))) return;

    auto token = std::make_shared<DirectCancellation>();
    loudnessCancellation_ = token;
    setBusy(true);
    stop();

    using Outcome = std::variant<NormalisedAudio, std::string>;
    runJob<Outcome>(
        this,
        [=]() -> Outcome {
            const TimeRange range = region.value_or(TimeRange{0, input.duration()});
            try {
                return normalised(input.trim(range), mode, target, ceiling, limit, dc, protect,
                                  testOf(token));
            } catch (const std::exception& error) {
                return failureMessage(error);
            }
        },
        [=](Studio& studio, Outcome& outcome) {
            if (studio.loudnessCancellation_ != token) return;
            studio.loudnessCancellation_.reset();
            studio.setBusy(false);
            if (token->isRequested()) {
                studio.setStatus(QStringLiteral("Loudness processing cancelled; audio unchanged."));
                return;
            }
            if (!context.current(studio)) {
                studio.setStatus(QStringLiteral("Discarded stale loudness result; audio unchanged."));
                return;
            }
            if (auto* message = std::get_if<std::string>(&outcome)) {
                studio.setStatus(QString::fromStdString(*message));
                return;
            }
            NormalisedAudio& result = std::get<NormalisedAudio>(outcome);
            // Splice the processed region back into the captured input, channel by channel; a
            // region that is the whole input is the result itself, with no copy.
            const FrameRange frames = input.bounds(region);
            std::vector<Channel> channels;
            const bool whole = frames.start == 0 && frames.end == input.frames() &&
                               result.audio.channelCount() == input.channelCount() &&
                               result.audio.frames() == input.frames();
            if (whole) channels = result.audio.channels;
            for (size_t c = 0; c < input.channelCount() && !whole; ++c) {
                const Samples& original = input.channel(c);
                const Samples& processed = result.audio.channel(c);
                Samples spliced = reservedSamples(original.size());
                spliced.assign(original.begin(), original.end());
                const int64_t count = std::min<int64_t>(frames.count(), int64_t(processed.size()));
                std::copy(processed.begin(), processed.begin() + count, spliced.begin() + frames.start);
                channels.push_back(std::make_shared<const Samples>(std::move(spliced)));
            }
            const QString label = QString::fromStdString(mode) + QStringLiteral(" normalisation");
            studio.commit(label, AudioClip(std::move(channels), input.rate));
            studio.setLoudnessBefore(result.before);
            studio.setLoudnessComparisonRevision(studio.revision());
            studio.setReport(result.report);
            studio.markReportContext();
            studio.setReportLabel(QStringLiteral("After normalisation \u00b7 processed region"));
            double achieved = result.report.peak;
            if (mode == "LUFS")
                achieved = result.report.integrated.value_or(-150);
            else if (mode == "RMS")
                achieved = result.report.rms;
            const QString unit = mode == "LUFS" ? QStringLiteral("LUFS") : QStringLiteral("dBFS");
            const QString suffix =
                std::fabs(achieved - target) > 0.1
                    ? QStringLiteral(" \u00b7 target constrained by peak ceiling or limiting")
                    : QString();
            studio.setStatus(QStringLiteral("Achieved ") + fixed2(achieved) + QLatin1Char(' ') + unit +
                             QStringLiteral(" \u00b7 peak ") + fixed2(result.report.peak) +
                             QStringLiteral(" dBFS") + suffix);
        });
}

void Studio::measureAudio() {
    if (!hasFile() || busy()) return;
    const AudioClip input = loudnessInput(*this);
    const TimeRange span = range();
    // A selection is measured from a copy of its samples.
    if (!roomForWork(*this, trimmedBytes(input, span))) return;
    const JobContext context = JobContext::of(*this);
    const QString label = active().name + QStringLiteral(" \u00b7 ") +
                          (selection() ? QStringLiteral("selection") : QStringLiteral("full file"));

    auto token = std::make_shared<DirectCancellation>();
    loudnessCancellation_ = token;
    setBusy(true);
    setReport(std::nullopt);
    setReportLabel(label);

    using Outcome = std::optional<AudioReport>;
    runJob<Outcome>(
        this,
        [=]() -> Outcome {
            const AudioClip part = input.trim(span);
            const CancelTest cancelled = testOf(token);
            // The loudness and the true peak read the same audio, so they are measured side by side;
            // audio measured before and not changed since is not measured again.
            std::optional<AudioReport> report;
            std::optional<double> truePeak;
            if (!sideBySide(
                    cancelled, [&](const CancelTest& test) { report = MeasurementCache::report(part, test); },
                    [&](const CancelTest& test) { truePeak = TruePeakMeter::measure(part, test); }))
                return std::nullopt;
            if (report) report->truePeak = truePeak;
            return report;
        },
        [=](Studio& studio, Outcome& report) {
            if (studio.loudnessCancellation_ != token) return;
            studio.loudnessCancellation_.reset();
            studio.setBusy(false);
            if (token->isRequested() || !report) {
                studio.setStatus(QStringLiteral("Loudness measurement cancelled; audio unchanged."));
                return;
            }
            if (!context.current(studio)) {
                studio.setStatus(QStringLiteral("Discarded stale loudness measurement."));
                return;
            }
            studio.setReport(report);
            studio.markReportContext();
            studio.setStatus(QStringLiteral("Analysis complete \u00b7 ") + label);
        });
}

} // namespace tq
