// AudioExportModel: batch export. The job is fixed when the batch starts (the list, the rack,
// the tail, the flags, the options, the folder and one time stamp). Each file is one queued step
// on the main thread: it makes and restores the file's LV2 units (lilv wants the main thread),
// resolves an open document's current audio, and hands reading, rack render and encoding to the
// global thread pool; the result comes back in one queued call, which queues the next step. The
// event loop never waits for a file.
#include "main/export/AudioExportModel.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/export/AudioEncode.hpp"
#include "main/export/ExportNaming.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"
#include "platform/audiofile/AudioFileReader.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tq {

struct AudioExportModel::BatchRun {
    QPointer<Studio> studio;
    std::vector<AudioBatchItem> items;
    std::vector<RackEffect> rack;
    double tail = 0;
    bool allFormats = false;
    AudioExportOptions options;
    std::filesystem::path folder;
    ExportDate date;
    size_t position = 0;
    int failures = 0;
};

namespace {

QString text(const std::exception& error) {
    return QString::fromStdString(failureMessage(error));
}

// One file's work on the thread pool: everything it needs is a copy or lent to it alone.
struct FileWork {
    AudioBatchItem item;
    // The audio to use instead of the item's own (an open document's current audio).
    std::optional<AudioClip> resolved;
    std::vector<RackEffect> rack;
    RackUnits units;
    double tail = 0;
    bool allFormats = false;
    AudioExportOptions options;
    std::filesystem::path folder;
    ExportDate date;
};

struct FileOutcome {
    std::optional<QString> output;
    QString error;
    // The file's units, handed back so that they end on the main thread where they began.
    RackUnits units;
};

// The shape of an entry's audio before anything is read: the audio given or resolved (which the
// program already holds), or what the file's header announces, with the slack the reader reserves
// for a length it only estimates. Nothing when the header cannot be read: the read then fails
// with its own error.
struct SourceShape {
    int64_t frames = 0;
    size_t channels = 0;
    double rate = 0;
    // What reading it allocates.
    uint64_t readBytes = 0;
};

std::optional<SourceShape> sourceShape(const FileWork& work) {
    const AudioClip* given = work.resolved ? &*work.resolved : work.item.audio ? &*work.item.audio : nullptr;
    if (given) return SourceShape{given->frames(), given->channelCount(), given->rate, 0};
    if (!work.item.url) return std::nullopt;
    try {
        const auto reader = AudioFileReader::open(work.item.url->toStdString());
        int64_t frames = std::max<int64_t>(reader->frames(), 0);
        if (!reader->lengthIsExact()) frames += frames / 64 + 65536;
        const size_t channels = size_t(std::max(reader->channels(), 0));
        return SourceShape{frames, channels, reader->rate(), sampleBytes(frames, channels)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The most memory one entry takes at once: its audio read and the rack's two whole intermediates,
// then the rendered audio (the read one let go once the render has its own) and the largest of
// its encodes.
uint64_t fileWorkingBytes(const FileWork& work, const SourceShape& shape, SpatialFormat spatial,
                          const std::vector<AudioExportFormat>& formats) {
    const bool rendering =
        std::any_of(work.rack.begin(), work.rack.end(), [](const RackEffect& effect) { return effect.enabled; });
    int64_t frames = shape.frames;
    if (rendering) {
        const double tail = std::min(work.tail, kRackTailLimit) * shape.rate;
        if (std::isfinite(tail) && tail > 0) frames += int64_t(tail);
    }
    const uint64_t rendered = rendering ? sampleBytes(frames, shape.channels) : 0;
    uint64_t encode = 0;
    for (const AudioExportFormat format : formats) {
        const AudioExportOptions options =
            work.allFormats ? work.options.forFormat(format, shape.rate, shape.channels, spatial) : work.options;
        encode = std::max(encode, encodeWorkingBytes(frames, shape.channels, spatial, options));
    }
    return std::max(shape.readBytes + 2 * rendered, (rendering ? rendered : shape.readBytes) + encode);
}

FileOutcome runFile(FileWork& work) {
    FileOutcome outcome;
    try {
        const AudioBatchItem& item = work.item;
        if (!work.resolved && !item.audio && !item.url) throw pluginError("Missing input file.");
        SpatialFormat spatial = item.spatial;
        if (item.url)
            if (const auto tag = readSpatialTag(item.url->toStdString())) spatial = *tag;
        std::vector<AudioExportFormat> formats;
        if (work.allFormats)
            formats.assign(allAudioExportFormats.begin(), allAudioExportFormats.end());
        else
            formats.push_back(work.options.format);
        // Counted before the file is read, so an entry that cannot fit is refused at once and the
        // batch goes on with the next.
        if (const auto shape = sourceShape(work)) requireMemoryRoom(fileWorkingBytes(work, *shape, spatial, formats));

        AudioClip rendered;
        {
            AudioClip source;
            if (work.resolved)
                source = *work.resolved;
            else if (item.audio)
                source = *item.audio;
            else
                source = AudioClip::read(item.url->toStdString());
            rendered = renderRackAudio(source, work.rack, std::nullopt, work.tail, work.units);
        }

        const std::string name = item.name.toStdString();
        std::optional<QString> first;
        int written = 0;
        QStringList failures;
        for (const AudioExportFormat format : formats) {
            const AudioExportOptions options =
                work.allFormats ? work.options.forFormat(format, rendered, spatial) : work.options;
            try {
                const std::filesystem::path path =
                    exportBatchOutput(rendered, spatial, options, work.folder, name, work.date);
                ++written;
                if (!first) first = QString::fromStdString(path.string());
            } catch (const std::exception& error) {
                const std::string_view display = rawValue(format);
                failures << QString::fromUtf8(display.data(), qsizetype(display.size())) +
                                QStringLiteral(": ") + text(error);
            }
        }
        if (!failures.isEmpty())
            throw pluginError("Exported " + std::to_string(written) + " formats. " +
                              failures.join(QStringLiteral(" · ")).toStdString());
        outcome.output = first;
    } catch (const std::exception& error) {
        outcome.error = text(error);
        if (outcome.error.isEmpty()) outcome.error = QStringLiteral("Export failed.");
    }
    outcome.units = std::move(work.units);
    return outcome;
}

void queueOnMain(QObject* context, std::function<void()> call) {
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

} // namespace

void AudioExportModel::startBatch(Studio& studio) {
    if (working_ || items_.empty() || !folder_) return;
    try {
        studio.rackPlugins().capture(studio);
    } catch (const std::exception& error) {
        setMessage(text(error));
        return;
    }
    auto run = std::make_shared<BatchRun>();
    run->studio = &studio;
    run->rack = studio.rackBypassed() ? std::vector<RackEffect>{} : studio.rack();
    run->options = options_;
    run->items = items_;
    run->tail = studio.rackTail() ? 3.0 : 0.0;
    run->allFormats = allFormats_;
    run->folder = folder_->toStdString();
    run->date = std::chrono::system_clock::now();

    saveOptions();
    studio.stop();
    studio.invalidatePreview();
    studio.setBusy(true);
    setWorking(true);
    setCancelRequested(false);
    setCompleted(0);
    std::vector<AudioBatchItem> waiting = items_;
    for (AudioBatchItem& item : waiting) {
        item.result = QStringLiteral("Waiting");
        item.output.reset();
    }
    setItems(waiting);
    const auto enabled = std::count_if(run->rack.begin(), run->rack.end(),
                                       [](const RackEffect& effect) { return effect.enabled; });
    setMessage(QStringLiteral("Captured ") + QString::number(enabled) +
               QStringLiteral(" enabled effects. Processing whole files…"));
    // Queued, not run now: a cancel requested right after the start is seen before the first file.
    queueOnMain(this, [this, run] { batchStep(run); });
}

void AudioExportModel::batchStep(std::shared_ptr<BatchRun> run) {
    if (cancelRequested_ || run->position >= run->items.size() || !run->studio) {
        finishBatch(run);
        return;
    }
    const size_t index = run->position;
    const AudioBatchItem& item = run->items[index];
    setMessage(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(run->items.size()) +
               QStringLiteral(" · ") + item.name);
    setItemResult(item.id, QStringLiteral("Processing…"), std::nullopt);

    FileWork work;
    work.item = item;
    work.rack = run->rack;
    work.tail = run->tail;
    work.allFormats = run->allFormats;
    work.options = run->options;
    work.folder = run->folder;
    work.date = run->date;
    try {
        // Fresh units for every file, restored from the captured state, so that nothing a plug-in
        // keeps carries over from one file to the next.
        for (const RackEffect& effect : run->rack) {
            if (!effect.enabled || effect.kind != EffectKind::audioUnit) continue;
            if (!effect.plugin) throw pluginError("Missing LV2 descriptor.");
            std::shared_ptr<EffectUnit> unit = instantiateRackUnit(*effect.plugin);
            restore(*effect.plugin, *unit);
            work.units[effect.id] = std::move(unit);
        }
        // An open document's entry takes the document's audio as it is now.
        if (item.document) {
            const auto& sessions = run->studio->sessions();
            const auto document = std::find_if(sessions.begin(), sessions.end(), [&](const Session& session) {
                return session.id == *item.document;
            });
            if (document == sessions.end()) throw pluginError("The document is no longer open.");
            work.resolved = document->clip;
            work.item.spatial = document->spatialFormat.value_or(SpatialFormat::discrete);
        }
    } catch (const std::exception& error) {
        finishFile(run, std::nullopt, text(error));
        return;
    }

    auto shared = std::make_shared<FileWork>(std::move(work));
    // The units come back with the outcome and end here, on the main thread where they began.
    runJob<FileOutcome>(
        run->studio.data(), [shared] { return runFile(*shared); },
        [run](Studio& studio, FileOutcome& outcome) {
            outcome.units.clear();
            studio.exportModel().finishFile(run, outcome.output, outcome.error);
        });
}

void AudioExportModel::finishFile(std::shared_ptr<BatchRun> run, const std::optional<QString>& output,
                                  const QString& error) {
    const Uuid& id = run->items[run->position].id;
    if (error.isEmpty()) {
        setItemResult(id, run->allFormats ? QStringLiteral("Done · 9 formats") : QStringLiteral("Done"),
                      output);
    } else {
        setItemResult(id, QStringLiteral("Failed: ") + error, std::nullopt);
        ++run->failures;
    }
    setCompleted(completed_ + 1);
    ++run->position;
    queueOnMain(this, [this, run] { batchStep(run); });
}

void AudioExportModel::finishBatch(const std::shared_ptr<BatchRun>& run) {
    setWorking(false);
    Studio* studio = run->studio;
    if (studio) studio->setBusy(false);
    const int size = int(run->items.size());
    QString summary;
    if (cancelRequested_ || run->failures > 0 || completed_ != size) {
        summary = QString::number(completed_ - run->failures) + QStringLiteral(" exported · ") +
                  QString::number(run->failures) + QStringLiteral(" failed · ") +
                  QString::number(size - completed_) + QStringLiteral(" not processed. Rack retained.");
    } else {
        summary = QStringLiteral("Exported ") + QString::number(completed_) + QStringLiteral(" files.");
        if (studio && !studio->rackBypassed() && !run->rack.empty()) {
            studio->setLastAppliedRack(run->rack);
            studio->clearRack();
            summary += QStringLiteral(" Rack cleared after successful processing.");
        }
    }
    setMessage(summary);
    if (studio) studio->setStatus(summary);
}

} // namespace tq
