#include "main/restoration/RepairPreview.hpp"

#include "live/TonquillLive.h"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <variant>

namespace tq {

namespace {

// Runs `work` on the global pool and `done` once on the main thread while the studio exists; the
// preview may be gone by then (null), and Apply must still release busy.
template <class Result, class Work, class Done>
void inBackground(RepairPreview* preview, Studio* studio, Work work, Done done) {
    QPointer<RepairPreview> self(preview);
    QPointer<Studio> owner(studio);
    QThreadPool::globalInstance()->start(
        [self, owner, work = std::move(work), done = std::move(done)]() mutable {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, owner, result, done = std::move(done)]() mutable {
                    if (owner) done(self.data(), *owner, *result);
                },
                Qt::QueuedConnection);
        });
}

} // namespace

RepairPreview::RepairPreview(QObject* parent) : QObject(parent) {}

void RepairPreview::setAudio(std::shared_ptr<RepairAudio> value) {
    if (audio_ == value) return;
    audio_ = std::move(value);
    emit audioChanged();
}

void RepairPreview::setMessage(const QString& value) {
    if (message_ == value) return;
    message_ = value;
    emit messageChanged();
}

void RepairPreview::setEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    emit enabledChanged();
}

void RepairPreview::setReady(bool value) {
    if (ready_ == value) return;
    ready_ = value;
    emit readyChanged();
}

void RepairPreview::update(Studio& studio, const RepairMasterSettings& settings) {
    if (!audio_ || !studio.hasFile() || sourceID_ != std::optional<Uuid>(studio.active().id)) return;
    const AudioClip& input = audio_->input();
    const FrameRange range = input.bounds(studio.selection());
    const int tool = repairToolIndex(settings.tool().toStdString());
    bool available = true;
    if (tool == 1) {
        const std::int64_t length = range.end - range.start;
        available = length > 0 && length <= std::int64_t(0.01 * input.rate) && range.start > 0 &&
                    range.end < input.frames();
    } else if (tool == 2) {
        available = input.channelCount() == 2;
    }
    const std::vector<double>& widths = settings.widths();
    const std::vector<double>& drives = settings.drives();
    values_ = {double(tool),      settings.sensitivity(),
               widths[0],         widths[1],
               widths[2],         drives[0],
               drives[1],         drives[2],
               settings.mix(),    double(range.start),
               double(range.end), available && enabled_ ? 1.0 : 0.0};
    tq_repair_set(audio_->handle(), values_.data());
    if (available)
        setMessage(enabled_
                       ? QStringLiteral("LIVE \u00b7 Adjust while playing. Apply commits this tool; the rack "
                                        "remains separate.")
                       : QStringLiteral("BYPASS \u00b7 Hearing the unprocessed source."));
    else if (tool == 1)
        setMessage(QStringLiteral("Select a click up to 10 ms, with audio on both sides."));
    else
        setMessage(QStringLiteral("Stereo Field needs both channels of a stereo file."));
    setReady(available);
}

void RepairPreview::prepare(Studio& studio, RepairMasterSettings& settings) {
    const bool wasPlaying = studio.playing();
    cancel(studio, false);
    const Uuid startID = studio.liveStartID();
    // The last message would still read "LIVE · …" with nothing prepared.
    if (!studio.hasFile()) {
        setMessage(QStringLiteral("Open a file to preview a repair tool."));
        return;
    }
    if (studio.compare()) {
        setMessage(QStringLiteral("Turn off A/B compare to preview a repair tool."));
        return;
    }
    studio.invalidatePreview();
    const AudioClip source = studio.repairSource();
    // The library counts frames in 32 bits and keeps three planes of the whole file.
    if (!RepairAudio::fits(source.frames(), source.channelCount())) {
        setMessage(QString::fromUtf8(kRepairTooLong));
        return;
    }
    // The three planes are made at once, before anything is heard.
    if (!roomForWork(studio, 3 * sampleBytes(source))) {
        setMessage(QString::fromUtf8(kMemoryRanOutMessage));
        return;
    }
    const SpatialFormat spatial = studio.active().spatialFormat.value_or(SpatialFormat::discrete);
    const Uuid token = Uuid::random();
    token_ = token;
    const Uuid document = studio.active().id;
    sourceID_ = document;
    setMessage(QStringLiteral("Preparing your audio\u2026"));

    using Outcome = std::variant<std::shared_ptr<RepairAudio>, std::string>;
    QPointer<RepairMasterSettings> chosen(&settings);
    inBackground<Outcome>(
        this, &studio,
        [source, spatial]() -> Outcome {
            try {
                return RepairAudio::make(source, spatial);
            } catch (const std::exception& error) {
                return failureMessage(error);
            }
        },
        [token, document, wasPlaying, startID, chosen](RepairPreview* self, Studio& studio,
                                                       Outcome& outcome) {
            if (!self) return;
            RepairPreview& preview = *self;
            if (preview.token_ != token || !studio.hasFile() || studio.active().id != document) return;
            if (auto* failure = std::get_if<std::string>(&outcome)) {
                preview.setMessage(QString::fromStdString(*failure));
                return;
            }
            const std::shared_ptr<RepairAudio> audio = std::get<std::shared_ptr<RepairAudio>>(outcome);
            preview.setAudio(audio);
            preview.setReady(true);
            if (chosen) preview.update(studio, *chosen);
            if (studio.playing()) {
                studio.stop();
                studio.setRepairAudio(audio);
                studio.togglePlay();
            } else if (wasPlaying) {
                // Only when no other playback started meanwhile (stop() renews the id itself).
                const bool untouched = studio.liveStartID() == startID;
                studio.stop();
                studio.setRepairAudio(audio);
                if (untouched) studio.togglePlay();
            } else {
                studio.stop();
                studio.setRepairAudio(audio);
            }
        });
}

void RepairPreview::cancel(Studio& studio, bool resume) {
    token_ = Uuid::random();
    studio.repairSpectrum().clear();
    if (audio_ && studio.repairAudio() == audio_) {
        studio.setRepairAudio(nullptr);
        const bool wasPlaying = studio.playing();
        studio.stop();
        if (resume && wasPlaying) studio.togglePlay();
    }
    setAudio(nullptr);
    setReady(false);
}

void RepairPreview::apply(Studio& studio, const RepairMasterSettings& settings) {
    if (!ready_ || !audio_ || studio.busy() || !studio.hasFile() ||
        sourceID_ != std::optional<Uuid>(studio.active().id))
        return;
    // After an undo or another edit the prepared copy is stale: committing it would silently
    // replace the newer audio.
    if (!sameValue(studio.repairSource(), audio_->input())) return;
    const std::optional<TimeRange> selection = studio.selection();
    // Micro Mend acts on a selected click only; the preview is never ready without one.
    if (repairToolIndex(settings.tool().toStdString()) == 1 && !selection) return;
    const FinishPreset chosen = settings.snapshot();
    const AudioClip input = audio_->input();
    const Uuid document = studio.active().id;
    // Each tool writes a new copy of the channels it changes.
    if (!roomForWork(studio, sampleBytes(input))) return;

    cancel(studio, false);
    studio.stop();
    studio.setBusy(true);
    // None: an allocation failed on the way.
    using Outcome = std::optional<AudioClip>;
    inBackground<Outcome>(
        this, &studio,
        [chosen, input, selection]() -> Outcome {
            try {
                // By the index the preview played, so an unknown name commits what was heard.
                switch (repairToolIndex(chosen.tool)) {
                case 0:
                    return spikesRemoved(input, selection, chosen.sensitivity);
                case 1:
                    return shortClickRepaired(input, *selection);
                default:
                    return bandMastered(input, selection, chosen.widths, chosen.drives, chosen.mix,
                                        chosen.tool == kHarmonicColour);
                }
            } catch (const std::bad_alloc&) {
                return std::nullopt;
            }
        },
        [document, chosen](RepairPreview* preview, Studio& studio, Outcome& result) {
            if (!result) {
                endJobOutOfMemory(studio);
                return;
            }
            studio.setBusy(false);
            if (!studio.hasFile() || studio.active().id != document) return;
            if (preview) preview->setEnabled(false);
            studio.commit(QString::fromStdString(chosen.tool), *result);
        });
}

} // namespace tq

#include "moc_RepairPreview.cpp"
