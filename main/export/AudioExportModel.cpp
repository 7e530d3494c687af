// AudioExportModel: fields, saved options, the batch list, and export of the current document
// to one file or to all nine formats. The batch itself is in AudioBatchExport.cpp.
#include "main/export/AudioExportModel.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/documents/AudioTypes.hpp"
#include "main/export/AudioEncode.hpp"
#include "main/export/ExportNaming.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tq {

namespace {

template <class T> bool assign(T& field, const T& value) {
    if constexpr (requires { bool(field == value); }) {
        if (field == value) return false;
    }
    field = value;
    return true;
}

// What an export of the current document writes, taken on the main thread when the user has
// confirmed the panel. The section is cut out on the export's own thread, where a copy that
// cannot be made ends the export with the memory message.
struct ExportSource {
    AudioClip audio;
    // The time selection to export instead of the whole audio.
    std::optional<TimeRange> region;
    SpatialFormat spatial = SpatialFormat::discrete;
    std::string name;

    AudioClip chosen() const { return region ? audio.trim(*region) : audio; }
    // The memory the export takes besides the document's audio: the section's copy, and what one
    // encode of it takes with `options` (with the most demanding of the nine formats for all).
    uint64_t workingBytes(const AudioExportOptions& options, bool allFormats) const {
        const int64_t frames = audio.bounds(region).count();
        const size_t channels = audio.channelCount();
        uint64_t encode = 0;
        if (allFormats) {
            for (const AudioExportFormat format : allAudioExportFormats)
                encode = std::max(encode, encodeWorkingBytes(frames, channels, spatial,
                                                             options.forFormat(format, audio.rate, channels,
                                                                               spatial)));
        } else {
            encode = encodeWorkingBytes(frames, channels, spatial, options);
        }
        return trimmedBytes(audio, region) + encode;
    }
};

// The edited audio of the active document, whatever A/B compare or the rack preview show. With
// "channel only" and a channel selected: that channel alone, without a channel interpretation;
// otherwise every channel with the document's interpretation. Copies no samples.
ExportSource chooseSource(const Studio& studio, bool selectionOnly, bool channelOnly) {
    const Session& document = studio.active();
    ExportSource source;
    source.audio = document.clip;
    source.spatial = document.spatialFormat.value_or(SpatialFormat::discrete);
    const std::optional<int> channel = studio.selectedChannel();
    if (channelOnly && channel && *channel >= 0 && size_t(*channel) < source.audio.channelCount()) {
        source.audio = AudioClip({source.audio.channels[size_t(*channel)]}, source.audio.rate);
        source.spatial = SpatialFormat::discrete;
    }
    if (selectionOnly && studio.selection()) source.region = *studio.selection();
    source.name = document.name.toStdString();
    return source;
}

// An export whose working memory the room left cannot hold is refused before it starts, with the
// memory message where the export tells its failures: the panel's message and the status line.
bool roomForExport(Studio& studio, uint64_t bytes) {
    if (roomForWork(studio, bytes)) return true;
    studio.exportModel().setMessage(QString::fromUtf8(kMemoryRanOutMessage));
    return false;
}

QString formatFilter(AudioExportFormat format) {
    return QString::fromUtf8(rawValue(format).data(), qsizetype(rawValue(format).size())) +
           QStringLiteral(" (*.") + QString::fromUtf8(ext(format).data(), qsizetype(ext(format).size())) +
           QStringLiteral(")");
}

QString formatName(AudioExportFormat format) {
    return QString::fromUtf8(rawValue(format).data(), qsizetype(rawValue(format).size()));
}

} // namespace

AudioExportModel::AudioExportModel(QObject* parent, QSettings* settings)
    : QObject(parent), settings_(settings ? settings : &applicationSettings()) {}

AudioExportModel::~AudioExportModel() = default;

#define TQ_EXPORT_SETTER(Name, field, Parameter, signal)                                                     \
    void AudioExportModel::Name(Parameter value) {                                                           \
        if (!assign(field, value)) return;                                                                   \
        emit signal();                                                                                       \
        emit changed();                                                                                      \
    }

TQ_EXPORT_SETTER(setAllFormats, allFormats_, bool, allFormatsChanged)
TQ_EXPORT_SETTER(setBatch, batch_, bool, batchChanged)
TQ_EXPORT_SETTER(setOptions, options_, const AudioExportOptions&, optionsChanged)
TQ_EXPORT_SETTER(setItems, items_, const std::vector<AudioBatchItem>&, itemsChanged)
TQ_EXPORT_SETTER(setFolder, folder_, const std::optional<QString>&, folderChanged)
TQ_EXPORT_SETTER(setWorking, working_, bool, workingChanged)
TQ_EXPORT_SETTER(setCancelRequested, cancelRequested_, bool, cancelRequestedChanged)
TQ_EXPORT_SETTER(setMessage, message_, const QString&, messageChanged)
TQ_EXPORT_SETTER(setSelectionOnly, selectionOnly_, bool, selectionOnlyChanged)
TQ_EXPORT_SETTER(setChannelOnly, channelOnly_, bool, channelOnlyChanged)
TQ_EXPORT_SETTER(setCompleted, completed_, int, completedChanged)

#undef TQ_EXPORT_SETTER

void AudioExportModel::setItemResult(const Uuid& id, const QString& result,
                                     const std::optional<QString>& output) {
    const auto found =
        std::find_if(items_.begin(), items_.end(), [&](const AudioBatchItem& item) { return item.id == id; });
    if (found == items_.end()) return;
    AudioBatchItem& item = *found;
    const int index = int(found - items_.begin());
    if (item.result == result && item.output == output) return;
    item.result = result;
    item.output = output;
    emit itemChanged(index);
    emit itemsChanged();
    emit changed();
}

void AudioExportModel::prepare(bool batch) {
    ParameterUndoContext::Suppression quiet;
    setBatch(batch);
    setAllFormats(false);
    setMessage(QString());
    setSelectionOnly(false);
    setChannelOnly(false);
    setCancelRequested(false);
    setCompleted(0);
    const QVariant stored = settings_->value(QString::fromUtf8(kAudioExportOptionsKey));
    if (stored.isValid()) {
        const QByteArray json = stored.toByteArray();
        if (auto decoded =
                AudioExportOptions::fromJson(std::string_view(json.constData(), size_t(json.size()))))
            setOptions(*decoded);
    }
}

void AudioExportModel::saveOptions() {
    const std::string json = options_.json();
    settings_->setValue(QString::fromUtf8(kAudioExportOptionsKey),
                        QByteArray(json.data(), qsizetype(json.size())));
    settings_->sync();
}

void AudioExportModel::exportSingle(Studio& studio) {
    if (!studio.hasFile() || working_) return;
    const AudioExportOptions chosenOptions = options_;
    FilePanelRequest request;
    request.title = QStringLiteral("Export Audio");
    request.nameFilters = {formatFilter(chosenOptions.format)};
    request.suggestedName =
        QString::fromStdString(exportFilename(studio.active().name.toStdString(), chosenOptions,
                                              studio.clip().rate, std::chrono::system_clock::now(), 1));
    std::optional<QString> chosen = Dialogs::current().savePanel(request);
    // The file ends in the format's extension, whatever was typed: a FLAC file named .wav, or
    // named without an extension, would open as the wrong thing or not at all.
    QString target;
    for (;;) {
        if (!chosen || chosen->isEmpty()) return;
        target = exportSavePath(*chosen, chosenOptions.format);
        if (target == *chosen || !QFileInfo::exists(target)) break;
        // The panel's own replace question was about the name typed, not the corrected one.
        const QFileInfo corrected(target);
        request.directory = corrected.dir().path();
        request.suggestedName = corrected.fileName();
        request.title =
            QStringLiteral("A file with the corrected .") + corrected.suffix() +
            QStringLiteral(" name already exists. Choose a different name or confirm replacement.");
        chosen = Dialogs::current().savePanel(request);
    }
    // The options as they are now: later edits do not reach this run.
    const AudioExportOptions options = options_;
    ExportSource source = chooseSource(studio, selectionOnly_, channelOnly_);
    const std::filesystem::path destination = target.toStdString();
    if (!roomForExport(studio, source.workingBytes(options, false))) return;

    saveOptions();
    studio.stop();
    studio.setBusy(true);
    setWorking(true);
    setMessage(QStringLiteral("Encoding ") + formatName(options.format) + QStringLiteral("…"));
    runJob<QString>(
        &studio,
        [source = std::move(source), options, destination]() -> QString {
            try {
                encodeAudio(source.chosen(), source.spatial, options, destination);
                return {};
            } catch (const std::exception& error) {
                QString message = QString::fromStdString(failureMessage(error));
                return message.isEmpty() ? QStringLiteral("Export failed.") : message;
            }
        },
        [destination](Studio& owner, QString& error) {
            AudioExportModel& model = owner.exportModel();
            owner.setBusy(false);
            model.setWorking(false);
            if (!error.isEmpty()) {
                // A save that failed is told where the user looks, as its success would be.
                model.setMessage(error);
                owner.setStatus(error);
                return;
            }
            const QString text =
                QStringLiteral("Exported ") + QString::fromStdString(destination.filename().string());
            model.setMessage(text);
            owner.setStatus(text);
        });
}

void AudioExportModel::exportAll(Studio& studio) {
    if (!studio.hasFile() || working_) return;
    FilePanelRequest request;
    request.title = QStringLiteral("Export all formats");
    request.directories = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    const AudioExportOptions options = options_;
    ExportSource source = chooseSource(studio, selectionOnly_, channelOnly_);
    const std::filesystem::path folder = chosen.front().toStdString();
    const ExportDate date = std::chrono::system_clock::now();
    if (!roomForExport(studio, source.workingBytes(options, true))) return;

    saveOptions();
    studio.stop();
    studio.setBusy(true);
    setWorking(true);
    setMessage(QStringLiteral("Exporting all nine formats…"));
    runJob<QString>(
        &studio,
        [source = std::move(source), options, folder, date]() -> QString {
            AudioClip audio;
            try {
                audio = source.chosen();
            } catch (const std::bad_alloc&) {
                return QString::fromUtf8(kMemoryRanOutMessage);
            }
            int written = 0;
            QStringList failures;
            for (const AudioExportFormat format : allAudioExportFormats) {
                try {
                    exportBatchOutput(audio, source.spatial, options.forFormat(format, audio, source.spatial),
                                      folder, source.name, date);
                    ++written;
                } catch (const std::exception& error) {
                    failures << formatName(format) + QStringLiteral(": ") +
                                    QString::fromStdString(failureMessage(error));
                }
            }
            QString line =
                QStringLiteral("Exported ") + QString::number(written) + QStringLiteral(" / 9 formats.");
            if (!failures.isEmpty()) line += QStringLiteral(" ") + failures.join(QStringLiteral(" · "));
            return line;
        },
        [](Studio& owner, QString& line) {
            owner.setBusy(false);
            owner.exportModel().setWorking(false);
            owner.exportModel().setMessage(line);
            owner.setStatus(line);
        });
}

void AudioExportModel::pickFiles() {
    FilePanelRequest request;
    request.title = QStringLiteral("Add Audio Files");
    request.nameFilters = {tonquillAudioFilter()};
    request.multiple = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    std::vector<AudioBatchItem> items = items_;
    for (const QString& path : chosen) {
        if (path.isEmpty()) continue;
        const bool listed = std::any_of(items.begin(), items.end(),
                                        [&](const AudioBatchItem& item) { return item.url == path; });
        if (listed) continue;
        AudioBatchItem item;
        item.name = QFileInfo(path).fileName();
        item.url = path;
        items.push_back(std::move(item));
    }
    setItems(items);
}

void AudioExportModel::addOpen(Studio& studio) {
    std::vector<AudioBatchItem> items = items_;
    for (const Session& document : studio.sessions()) {
        AudioBatchItem item;
        item.name = document.name + QStringLiteral(" (edited)");
        item.document = document.id;
        item.spatial = document.spatialFormat.value_or(SpatialFormat::discrete);
        items.push_back(std::move(item));
    }
    setItems(items);
}

void AudioExportModel::pickFolder() {
    FilePanelRequest request;
    request.title = QStringLiteral("Choose Output Folder");
    request.directories = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    setFolder(chosen.front().isEmpty() ? std::nullopt : std::optional<QString>(chosen.front()));
}

void AudioExportModel::cancel() {
    setCancelRequested(true);
}

} // namespace tq

#include "moc_AudioExportModel.cpp"
