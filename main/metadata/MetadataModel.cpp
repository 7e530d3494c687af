#include "main/metadata/MetadataModel.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/RegularFile.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/workspace/Dialogs.hpp"
#include "platform/imaging/ImageBytes.hpp"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tq {
namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::string describe(const std::exception& error) {
    return error.what();
}

std::string detailOf(const WaveDocument& document) {
    for (const WaveChunk& chunk : document.chunks) {
        if (!chunk.is("fmt ")) continue;
        const ByteSlice& p = chunk.payload;
        if (p.size() < 16) return "WAV";
        const std::uint32_t rate = std::uint32_t(p[4]) | std::uint32_t(p[5]) << 8 |
                                   std::uint32_t(p[6]) << 16 | std::uint32_t(p[7]) << 24;
        return std::to_string(rate) + " Hz \u00B7 " + std::to_string(p[2]) + " ch \u00B7 " +
               std::to_string(p[14]) + " bit \u00B7 " + std::to_string(document.chunks.size()) + " chunks";
    }
    return "WAV";
}

// Runs `work` on the global pool and hands its result to `done` on the main thread, unless the
// model is gone by then.
template <class Work, class Done> void inBackground(MetadataModel* model, Work work, Done done) {
    QPointer<MetadataModel> weak(model);
    QThreadPool::globalInstance()->start([weak, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            QThreadPool::globalInstance(),
            [weak, done = std::move(done), result = std::move(result)]() mutable {
                if (MetadataModel* target = weak.data()) done(*target, std::move(result));
            },
            Qt::QueuedConnection);
    });
}

QString valuesDetail(const MetadataValues& before, const MetadataValues& after) {
    std::set<std::string> keys;
    for (const auto& [k, v] : before) {
        const auto other = after.find(k);
        if (other == after.end() || other->second != v) keys.insert(k);
    }
    for (const auto& [k, v] : after)
        if (!before.count(k)) keys.insert(k);
    QStringList list;
    for (const std::string& k : keys)
        list << q(k);
    return list.join(u',');
}

} // namespace

MetadataModel::MetadataModel(QObject* parent)
    : QObject(parent), settingsHistory_(new LocalSettingsHistory(this)) {
    QPointer<MetadataModel> self(this);
    settingsHistory_->allowed = [self] { return self && !self->busy_; };
    using M = MetadataModel;
    ParameterTracker& t = settingsHistory_->tracker();
    t.watch(this, &M::rulesChanged, &M::rules, &M::setRules, QStringLiteral("rules"),
            QStringLiteral("Metadata: field rules"));
    t.watch(this, &M::selectedOnlyChanged, &M::selectedOnly, &M::setSelectedOnly,
            QStringLiteral("selectedOnly"), QStringLiteral("Metadata: target mode"));
    t.watch(this, &M::valuesChanged, &M::values, &M::setValues, QStringLiteral("values"),
            QStringLiteral("Metadata field"), valuesDetail);
    t.watch(this, &M::enabledChanged, &M::enabled, &M::setEnabled, QStringLiteral("enabled"),
            QStringLiteral("Metadata: enabled"));
    t.watch(this, &M::templateNameChanged, &M::templateName, &M::setTemplateName,
            QStringLiteral("templateName"), QStringLiteral("Metadata: templateName"));
    t.watch(this, &M::includeArtworkChanged, &M::includeArtwork, &M::setIncludeArtwork,
            QStringLiteral("includeArtwork"), QStringLiteral("Metadata: includeArtwork"));
    t.watch(this, &M::artworkDataChanged, &M::artworkData, &M::setArtworkData, QStringLiteral("artworkData"),
            QStringLiteral("Metadata: artworkData"));
    t.watch(this, &M::artworkMIMEChanged, &M::artworkMIME, &M::setArtworkMIME, QStringLiteral("artworkMIME"),
            QStringLiteral("Metadata: artworkMIME"));
    t.watch(this, &M::artworkNameChanged, &M::artworkName, &M::setArtworkName, QStringLiteral("artworkName"),
            QStringLiteral("Metadata: artworkName"));
}

MetadataModel::~MetadataModel() = default;

namespace {
template <class T> bool assign(T& field, const T& value) {
    if (field == value) return false;
    field = value;
    return true;
}
} // namespace

void MetadataModel::setSelectedOnly(bool value) {
    if (assign(selectedOnly_, value)) emit selectedOnlyChanged();
}
void MetadataModel::setTargets(const std::set<std::string>& value) {
    if (assign(targets_, value)) emit targetsChanged();
}
void MetadataModel::setRules(const std::map<std::string, MetadataRule>& value) {
    if (assign(rules_, value)) emit rulesChanged();
}
void MetadataModel::setFiles(const std::vector<MetadataQueueItem>& value) {
    if (assign(files_, value)) emit filesChanged();
}
void MetadataModel::setValues(const MetadataValues& value) {
    if (assign(values_, value)) emit valuesChanged();
}
void MetadataModel::setEnabled(const std::set<std::string>& value) {
    if (assign(enabled_, value)) emit enabledChanged();
}
void MetadataModel::setMessage(const QString& value) {
    if (assign(message_, value)) emit messageChanged();
}
void MetadataModel::setBusy(bool value) {
    if (assign(busy_, value)) emit busyChanged();
}
void MetadataModel::setTemplateName(const QString& value) {
    if (assign(templateName_, value)) emit templateNameChanged();
}
void MetadataModel::setSelected(const std::optional<std::string>& value) {
    if (assign(selected_, value)) emit selectedChanged();
}
void MetadataModel::setIncludeArtwork(bool value) {
    if (assign(includeArtwork_, value)) emit includeArtworkChanged();
}
void MetadataModel::setArtworkData(const MetadataArtwork& value) {
    if (assign(artworkData_, value)) emit artworkDataChanged();
}
void MetadataModel::setArtworkMIME(const QString& value) {
    if (assign(artworkMIME_, value)) emit artworkMIMEChanged();
}
void MetadataModel::setArtworkName(const QString& value) {
    if (assign(artworkName_, value)) emit artworkNameChanged();
}

MetadataBatch MetadataModel::batch() const {
    MetadataBatch b;
    for (const MetadataQueueItem& f : files_)
        b.files.push_back({f.id, f.path, f.values});
    b.selectedOnly = selectedOnly_;
    b.targets = targets_;
    b.enabled = enabled_;
    b.rules = rules_;
    b.values = values_;
    return b;
}

MetadataValues MetadataModel::changes(const MetadataQueueItem& file, int index) const {
    return batch().changes({file.id, file.path, file.values}, index);
}

std::string MetadataModel::previewText() const {
    return batch().previewText();
}

std::vector<MetadataQueueItem> MetadataModel::targetFiles() const {
    std::vector<MetadataQueueItem> list;
    for (const MetadataQueueItem& f : files_)
        if (!selectedOnly_ || targets_.count(f.id)) list.push_back(f);
    return list;
}

MetadataQueueItem MetadataModel::readQueueItem(const std::string& path) {
    const WaveDocument document = WaveDocument::read(readRegularFile(path, kQueueLimit - 1));
    MetadataQueueItem item;
    item.id = Uuid::random().text();
    item.path = path;
    item.values = document.values();
    item.detail = detailOf(document);
    item.artwork = document.artwork();
    return item;
}

std::string MetadataModel::writeTaggedCopy(const std::string& folder, const std::string& source,
                                           const std::vector<std::uint8_t>& bytes) {
    const std::string base = std::filesystem::path(source).stem().string();
    const std::string first = (std::filesystem::path(folder) / (base + "-tagged.wav")).string();
    // The copy is complete and synced under a temporary name before it takes a free name, so a
    // failed write leaves nothing and a name taken meanwhile is never replaced.
    const std::string temporary = siblingTemporaryPath(first);
    try {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) throw FileError(FileError::writeUnknown, std::strerror(errno));
        if (const int error = files::writeAll(fd, bytes.data(), bytes.size())) {
            ::close(fd);
            throw FileError(FileError::writeUnknown, std::strerror(error));
        }
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            throw FileError(FileError::writeUnknown, std::strerror(errno));
        for (int n = 1;; ++n) {
            const std::string candidate =
                n == 1 ? first
                       : (std::filesystem::path(folder) / (base + "-tagged-" + std::to_string(n) + ".wav"))
                             .string();
            struct stat existing {};
            if (::lstat(candidate.c_str(), &existing) == 0) continue;
            if (renameNoReplace(temporary, candidate)) return lastComponent(candidate);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
}

void MetadataModel::add() {
    FilePanelRequest request;
    request.title = QStringLiteral("Add WAV files");
    request.nameFilters = {QStringLiteral("WAV audio (*.wav *.wave *.WAV)")};
    request.multiple = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    std::vector<std::string> paths;
    for (const QString& path : chosen)
        paths.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    setBusy(true);
    struct Result {
        std::vector<MetadataQueueItem> read;
        QStringList failures;
    };
    inBackground(
        this,
        [paths] {
            Result result;
            for (const std::string& path : paths) {
                try {
                    result.read.push_back(readQueueItem(path));
                } catch (const std::exception& error) {
                    result.failures << q(lastComponent(path) + ": " + describe(error));
                }
            }
            return result;
        },
        [](MetadataModel& model, Result result) {
            std::vector<MetadataQueueItem> files = model.files_;
            for (MetadataQueueItem& item : result.read) {
                const bool queued = std::any_of(files.begin(), files.end(), [&](const MetadataQueueItem& f) {
                    return f.path == item.path;
                });
                if (!queued) files.push_back(std::move(item));
            }
            model.setFiles(files);
            model.setBusy(false);
            model.setMessage(
                result.failures.isEmpty()
                    ? QString::number(model.files_.size()) +
                          QStringLiteral(" files ready. Checked fields replace existing values; a "
                                         "checked empty field clears it.")
                    : result.failures.join(u'\n'));
        });
}

void MetadataModel::inspect(const MetadataQueueItem& file) {
    setRules({});
    setSelected(file.id);
    setValues(file.values);
    setEnabled({});
    setIncludeArtwork(false);
    setArtworkData(file.artwork);
    setArtworkName(file.artwork ? QStringLiteral("Existing embedded artwork")
                                : QStringLiteral("No embedded artwork"));
    if (file.artwork)
        setArtworkMIME(q(pictureMimeType(*file.artwork).value_or("image/jpeg")) == QStringLiteral("image/png")
                           ? QStringLiteral("image/png")
                           : QStringLiteral("image/jpeg"));
    setMessage(QStringLiteral("Inspecting ") + q(lastComponent(file.path)) +
               QStringLiteral(". Check only the fields you want to apply to every queued file."));
}

void MetadataModel::chooseArtwork() {
    FilePanelRequest request;
    request.title = QStringLiteral("Choose artwork");
    request.nameFilters = {QStringLiteral("Images (*.png *.jpg *.jpeg *.PNG *.JPG *.JPEG)")};
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    const std::string path = chosen.front().toStdString();
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> mime;
    try {
        bytes = readRegularFile(path, kArtworkLimit);
        // The type comes from the bytes: only PNG and JPEG pictures are taken.
        mime = pictureMimeType(bytes);
        if (!mime || !decodesAsImage(bytes)) throw corruptFileError();
    } catch (const std::exception& error) {
        setMessage(QStringLiteral("Image could not be loaded: ") + q(describe(error)));
        return;
    }
    {
        ParameterUndoContext::OneStep step(&settingsHistory_->tracker());
        setArtworkData(bytes);
        setArtworkMIME(q(*mime));
        setArtworkName(q(lastComponent(path)));
        setIncludeArtwork(true);
    }
    setMessage(QStringLiteral("Artwork ready. Save tagged copies to apply it to every queued WAV."));
}

void MetadataModel::exportCopies() {
    if (files_.empty()) return;
    if (enabled_.empty() && !includeArtwork_) return;
    FilePanelRequest request;
    request.title = QStringLiteral("Save tagged copies");
    request.prompt = QStringLiteral("Save tagged copies here");
    request.directories = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    const std::string folder = chosen.front().toStdString();
    const std::vector<MetadataQueueItem> targets = targetFiles();
    if (targets.empty()) {
        setMessage(QStringLiteral("No target files selected."));
        return;
    }
    struct Plan {
        std::string source;
        MetadataValues changes;
    };
    std::vector<Plan> plans;
    int index = 0;
    for (const MetadataQueueItem& file : targets)
        plans.push_back({file.path, changes(file, ++index)});
    const bool artwork = includeArtwork_;
    const MetadataArtwork picture = artworkData_;
    const std::string mime = artworkMIME_.toStdString();
    setBusy(true);
    setMessage(QStringLiteral("Writing tagged copies\u2026"));
    inBackground(
        this,
        [plans, artwork, picture, mime, folder] {
            QStringList lines;
            for (const Plan& plan : plans) {
                try {
                    // Sources are read under the queue's limit, whatever happened to them since.
                    WaveDocument document = WaveDocument::read(readRegularFile(plan.source, kQueueLimit - 1));
                    if (artwork) document = document.withArtwork(picture, mime);
                    const std::vector<std::uint8_t> bytes = document.edited(plan.changes);
                    lines << QStringLiteral("Saved ") + q(writeTaggedCopy(folder, plan.source, bytes));
                } catch (const std::exception& error) {
                    lines << QStringLiteral("FAILED ") +
                                 q(lastComponent(plan.source) + ": " + describe(error));
                }
            }
            return lines;
        },
        [](MetadataModel& model, QStringList lines) {
            model.setBusy(false);
            model.setMessage(lines.join(u'\n'));
        });
}

void MetadataModel::saveTemplate() {
    MetadataTemplate t;
    t.name = templateName_.toStdString();
    for (const std::string& id : enabled_) {
        const auto value = values_.find(id);
        t.fields[id] = value == values_.end() ? std::string() : value->second;
    }
    std::map<std::string, MetadataRule> rules;
    for (const auto& [id, rule] : rules_)
        if (enabled_.count(id)) rules[id] = rule;
    t.rules = rules;
    t.applyArtwork = includeArtwork_;
    if (includeArtwork_) t.artwork = artworkData_;
    t.artworkMIME = artworkMIME_.toStdString();
    try {
        t.validate();
    } catch (const std::exception& error) {
        setMessage(QStringLiteral("Template could not be saved: ") + q(describe(error)));
        return;
    }
    FilePanelRequest request;
    request.title = QStringLiteral("Save metadata template");
    request.nameFilters = {QStringLiteral("JSON (*.json)")};
    request.suggestedName = templateName_ + QStringLiteral(".brindlewick-metadata.json");
    const std::optional<QString> chosen = Dialogs::current().savePanel(request);
    if (!chosen || chosen->isEmpty()) return;
    try {
        writeFileAtomically(chosen->toStdString(), t.encoded());
    } catch (const std::exception& error) {
        setMessage(QStringLiteral("Could not save template: ") + q(describe(error)));
        return;
    }
    setMessage(QStringLiteral("Template \u2018") + q(t.name) + QStringLiteral("\u2019 saved: ") +
               QString::number(t.fields.size()) + QStringLiteral(" fields") +
               (t.applyArtwork ? QStringLiteral(" + artwork action") : QString()) + u'.');
}

void MetadataModel::loadTemplate() {
    FilePanelRequest request;
    request.title = QStringLiteral("Load metadata template");
    request.nameFilters = {QStringLiteral("JSON (*.json)")};
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty()) return;
    MetadataTemplate t;
    try {
        const std::vector<std::uint8_t> bytes = readRegularFile(chosen.front().toStdString(), kTemplateLimit);
        t = MetadataTemplate::decoded(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        t.validate();
    } catch (const std::exception& error) {
        setMessage(QStringLiteral("Could not load template: ") + q(describe(error)));
        return;
    }
    {
        ParameterUndoContext::OneStep step(&settingsHistory_->tracker());
        setTemplateName(q(t.name));
        setRules(t.rules.value_or(std::map<std::string, MetadataRule>{}));
        setValues(t.fields);
        std::set<std::string> checked;
        for (const auto& [id, value] : t.fields)
            checked.insert(id);
        setEnabled(checked);
        setIncludeArtwork(t.applyArtwork);
        setArtworkData(t.artwork);
        setArtworkMIME(q(t.artworkMIME));
        setSelected(std::nullopt);
        setArtworkName(t.artwork        ? QStringLiteral("Artwork from template")
                       : t.applyArtwork ? QStringLiteral("Template will remove embedded pictures")
                                        : QStringLiteral("Artwork unchanged"));
    }
    setMessage(QStringLiteral("Loaded \u2018") + q(t.name) + QStringLiteral("\u2019. Review ") +
               QString::number(enabled_.size()) + QStringLiteral(" checked fields") +
               (includeArtwork_ ? QStringLiteral(" and artwork action") : QString()) +
               QStringLiteral(", then save tagged copies. Queued files have not been changed."));
}

void MetadataModel::resetTemplate() {
    setRules({});
    setValues({});
    setEnabled({});
    setIncludeArtwork(false);
    setArtworkData(std::nullopt);
    setArtworkName(QStringLiteral("No image selected"));
    setTemplateName(QStringLiteral("Untitled metadata"));
    setSelected(std::nullopt);
    setMessage(QStringLiteral("Template cleared. Queued files are unchanged."));
}

} // namespace tq

#include "moc_MetadataModel.cpp"
