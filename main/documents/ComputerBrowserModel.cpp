#include "main/documents/ComputerBrowserModel.hpp"

#include "main/analysis/SourceAudioFormat.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/workspace/Dialogs.hpp"
#include "platform/audiofile/AudioFileImport.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>

namespace tq {

namespace {

// Runs `work` on the main thread later, unless `model` is gone by then.
template <class Work> void onMainThread(QPointer<ComputerBrowserModel> model, Work work) {
    QMetaObject::invokeMethod(
        qApp,
        [model, work = std::move(work)]() mutable {
            if (model) work(*model);
        },
        Qt::QueuedConnection);
}

QString errorText(const std::exception& error) {
    return QString::fromStdString(error.what());
}

std::filesystem::path localPath(const QUrl& url) {
    return std::filesystem::path(url.toLocalFile().toStdString());
}

QString canonical(const QUrl& url) {
    const QFileInfo info(url.toLocalFile());
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? info.absoluteFilePath() : path;
}

} // namespace

// Peaks -------------------------------------------------------------------------------------------

std::vector<float> BrowserAudioDetails::overview(const AudioClip& clip) {
    const std::int64_t frames = clip.frames();
    const std::int64_t count = std::min<std::int64_t>(frames, 512);
    std::vector<float> peaks(size_t(count), 0.0f);
    for (std::int64_t i = 0; i < count; ++i) {
        // 64-bit bounds: i × frames overflows 32 bits for files of a few million frames.
        const std::int64_t from = i * frames / count;
        const std::int64_t to = (i + 1) * frames / count;
        float peak = 0;
        for (size_t c = 0; c < clip.channelCount(); ++c) {
            const float* samples = clip.channel(c).data();
            for (std::int64_t f = from; f < to; ++f) {
                const float value = std::fabs(samples[f]);
                if (std::isfinite(value) && value > peak) peak = value;
            }
        }
        peaks[size_t(i)] = peak;
    }
    return peaks;
}

QString BrowserAudioDetails::depthText(const std::optional<std::string>& storedDepth,
                                       const std::filesystem::path& file) {
    if (storedDepth) return QString::fromStdString(*storedDepth);
    const QString suffix = QFileInfo(QString::fromStdString(file.string())).suffix().toLower();
    if (ComputerBrowserModel::compressedExtension(suffix)) return QStringLiteral("N/A (compressed)");
    return QStringLiteral("Unknown source depth");
}

namespace {

// Ogg containers are decoded by the Ogg helper when read as a clip; they keep that reading here.
bool decodedByHelper(const std::filesystem::path& file) {
    const QString suffix = QFileInfo(QString::fromStdString(file.string())).suffix().toLower();
    return suffix == QStringLiteral("opus") || suffix == QStringLiteral("ogg") ||
           suffix == QStringLiteral("oga");
}

// The overview as overview() takes it from the whole clip, built block by block as the file is
// read: span i covers frames i × frames / count ..< (i + 1) × frames / count, and a largest value
// does not depend on the order its samples come in.
struct StreamedOverview {
    std::vector<float> peaks;
    std::int64_t frames = 0;
    int channels = 0;
    std::size_t span = 0;
    std::int64_t spanEnd = 0;

    void begin(const AudioFileShape& shape) {
        frames = shape.frames;
        channels = shape.channels;
        const std::int64_t count = std::min<std::int64_t>(frames, 512);
        peaks.assign(size_t(count), 0.0f);
        span = 0;
        spanEnd = count > 0 ? frames / count : 0;
    }

    void take(const float* const* samples, std::int64_t got, std::int64_t position) {
        const auto count = std::int64_t(peaks.size());
        std::int64_t at = position;
        const std::int64_t end = position + got;
        while (at < end && std::int64_t(span) < count) {
            if (at >= spanEnd) {
                ++span;
                spanEnd = (std::int64_t(span) + 1) * frames / count;
                continue;
            }
            const std::int64_t stop = std::min(end, spanEnd);
            float peak = peaks[span];
            for (int c = 0; c < channels; ++c) {
                const float* block = samples[c];
                for (std::int64_t f = at - position; f < stop - position; ++f) {
                    const float value = std::fabs(block[f]);
                    if (std::isfinite(value) && value > peak) peak = value;
                }
            }
            peaks[span] = peak;
            at = stop;
        }
    }
};

} // namespace

BrowserAudioDetails BrowserAudioDetails::read(const std::filesystem::path& file) {
    // In one pass over blocks of the file where its length is known, with the numbers and the
    // errors of the whole clip's reading; the whole clip otherwise.
    BrowserAudioDetails details;
    std::optional<AudioFileShape> shape;
    if (!decodedByHelper(file)) {
        StreamedOverview streamed;
        shape = streamAudioFile(
            file, [&](const AudioFileShape& announced) { streamed.begin(announced); },
            [&](const float* const* samples, std::int64_t got, std::int64_t position) {
                streamed.take(samples, got, position);
            });
        if (shape) details.peaks = std::move(streamed.peaks);
    }
    if (!shape) {
        const AudioClip clip = AudioClip::read(file);
        details.peaks = overview(clip);
        shape = AudioFileShape{int(clip.channelCount()), clip.rate, clip.frames()};
    }
    std::optional<std::string> stored;
    try {
        stored = SourceAudioFormat::read(file).depth();
    } catch (const std::exception&) {
        // Only the depth text changes.
    }
    details.duration = double(shape->frames) / shape->rate;
    details.rate = shape->rate;
    details.channels = shape->channels;
    details.depth = depthText(stored, file);
    return details;
}

// Model -------------------------------------------------------------------------------------------

QThreadPool& ComputerBrowserModel::inspectionPool() {
    // One pool for the process: a model that goes never waits for a read in progress.
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QString::fromLatin1(inspectionQueueName));
        made->setMaxThreadCount(1);
        return made;
    }();
    return *pool;
}

ComputerBrowserModel::ComputerBrowserModel(AudioHardware* hardware, QObject* parent)
    : QObject(parent), hardware_(hardware ? *hardware : AudioHardware::shared()),
      folder_(QUrl::fromLocalFile(QDir::homePath())), inspectionMessage_(QString::fromLatin1(inspectionHint)),
      inspectionToken_(std::make_shared<std::atomic<std::uint64_t>>(1)) {
    refresh();
}

ComputerBrowserModel::~ComputerBrowserModel() {
    // Queued results find no model; a stale read is skipped.
    inspectionToken_->fetch_add(1);
    previewPlayer_.reset();
}

bool ComputerBrowserModel::listedExtension(const QString& suffix) {
    static const QStringList listed = {"wav", "wave", "aif", "aiff", "aifc", "caf",    "flac",  "mp3",
                                       "m4a", "aac",  "mp4", "ogg",  "opus", "brdlwk", "marrow"};
    return listed.contains(suffix.toLower());
}

bool ComputerBrowserModel::compressedExtension(const QString& suffix) {
    static const QStringList compressed = {"mp3", "m4a", "aac", "mp4", "ogg", "opus"};
    return compressed.contains(suffix.toLower());
}

bool ComputerBrowserModel::entryBefore(const BrowserEntry& a, const BrowserEntry& b) {
    if (a.directory != b.directory) return a.directory;
    return AudioHardware::nameBefore(a.url.fileName(), b.url.fileName());
}

const BrowserEntry* ComputerBrowserModel::entry(const QUrl& url) const {
    for (const BrowserEntry& listed : entries_)
        if (listed.url == url) return &listed;
    return nullptr;
}

void ComputerBrowserModel::refresh() {
    const QString path = folder_.toLocalFile();
    // QDir cannot say why a folder does not list; the system's own text does.
    if (DIR* probe = ::opendir(path.toLocal8Bit().constData())) {
        ::closedir(probe);
    } else {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        entries_.clear();
        emit entriesChanged();
        setMessage(QStringLiteral("Could not read folder: ") + reason);
        return;
    }
    std::vector<BrowserEntry> listed;
    const QFileInfoList items =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& item : items) {
        const QUrl url = QUrl::fromLocalFile(item.absoluteFilePath());
        if (item.isDir())
            listed.push_back({url, true});
        else if (ProjectFile::isProject(url) || listedExtension(item.suffix()))
            listed.push_back({url, false});
    }
    std::stable_sort(listed.begin(), listed.end(), entryBefore);
    entries_ = std::move(listed);
    emit entriesChanged();
    setMessage(QString::number(entries_.size()) + QStringLiteral(" folders, audio files and projects"));
}

void ComputerBrowserModel::go(const QUrl& url) {
    stopPreview();
    backStack_.push_back(folder_);
    emit backStackChanged();
    folder_ = url;
    emit folderChanged();
    setSelection({});
    refresh();
}

void ComputerBrowserModel::back() {
    if (backStack_.empty()) return;
    const QUrl previous = backStack_.back();
    backStack_.pop_back();
    emit backStackChanged();
    stopPreview();
    folder_ = previous;
    emit folderChanged();
    setSelection({});
    refresh();
}

void ComputerBrowserModel::choose() {
    FilePanelRequest request;
    request.title = QStringLiteral("Choose folder");
    request.directory = folder_.toLocalFile();
    request.directories = true;
    request.newFolders = false;
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (!chosen.isEmpty()) go(QUrl::fromLocalFile(chosen.front()));
}

void ComputerBrowserModel::setSelection(const QList<QUrl>& selection) {
    if (selection == selection_) return;
    selection_ = selection;
    emit selectionChanged();
}

void ComputerBrowserModel::setMessage(const QString& message) {
    if (message == message_) return;
    message_ = message;
    emit messageChanged();
}

void ComputerBrowserModel::setInspecting(bool inspecting) {
    if (inspecting == inspecting_) return;
    inspecting_ = inspecting;
    emit inspectingChanged();
}

void ComputerBrowserModel::setInspectionMessage(const QString& message) {
    if (message == inspectionMessage_) return;
    inspectionMessage_ = message;
    emit inspectionMessageChanged();
}

void ComputerBrowserModel::setDetails(std::optional<BrowserAudioDetails> details) {
    if (details == details_) return;
    details_ = std::move(details);
    emit detailsChanged();
}

void ComputerBrowserModel::dropInspection() {
    inspectionToken_->fetch_add(1);
    setInspecting(false);
}

void ComputerBrowserModel::inspectSelection() {
    stopPreview();
    const std::uint64_t token = inspectionToken_->fetch_add(1) + 1;
    setDetails(std::nullopt);
    setInspecting(false);
    if (selection_.size() == 1) {
        const QUrl selected = selection_.front();
        const QString target = canonical(selected);
        const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const BrowserEntry& listed) {
            return !listed.directory && canonical(listed.url) == target;
        });
        if (found != entries_.end() && !ProjectFile::isProject(found->url)) {
            setInspecting(true);
            setInspectionMessage(QStringLiteral("Reading waveform and file properties…"));
            QPointer<ComputerBrowserModel> model(this);
            std::shared_ptr<std::atomic<std::uint64_t>> current = inspectionToken_;
            const std::filesystem::path file = localPath(selected);
            inspectionPool().start([model, current, token, file] {
                if (current->load() != token) return; // stale before its turn: no read
                std::optional<BrowserAudioDetails> details;
                QString failure;
                try {
                    details = BrowserAudioDetails::read(file);
                } catch (const std::exception& error) {
                    failure = errorText(error);
                }
                onMainThread(
                    model, [token, details = std::move(details), failure](ComputerBrowserModel& self) {
                        if (self.inspectionToken_->load() != token) return;
                        self.setInspecting(false);
                        if (details) {
                            self.setDetails(details);
                            self.setInspectionMessage(
                                QStringLiteral("Click or drag the waveform to listen from that point."));
                        } else {
                            self.setInspectionMessage(QStringLiteral("Cannot inspect this file: ") + failure);
                        }
                    });
            });
            return;
        }
    }
    setInspectionMessage(QStringLiteral("Select one audio file to see its waveform and properties."));
}

void ComputerBrowserModel::setPreviewState(bool playing, bool loading, double position, double duration) {
    if (playing == previewPlaying_ && loading == previewLoading_ && position == previewPosition_ &&
        duration == previewDuration_)
        return;
    previewPlaying_ = playing;
    previewLoading_ = loading;
    previewPosition_ = position;
    previewDuration_ = duration;
    emit previewChanged();
}

void ComputerBrowserModel::preview(const QUrl& url, std::optional<double> time) {
    // A player whose output went is not resumed: the file loads anew on the device there is now.
    if (previewPlayer_ && previewPlayer_->lost()) stopPreview();
    try {
        hardware_.playbackDevice();
    } catch (const std::exception& error) {
        stopPreview();
        setMessage(errorText(error));
        return;
    }
    if (previewPlayer_ && previewURL_ == url) {
        BrowserPreviewPlayer& player = *previewPlayer_;
        if (!time) {
            if (player.playing()) {
                player.pause();
                setPreviewState(false, previewLoading_, player.currentTime(), previewDuration_);
                return;
            }
            if (player.duration() <= player.currentTime()) player.setCurrentTime(0);
        } else {
            seekPreview(*time);
        }
        const bool started = player.play();
        setPreviewState(started, previewLoading_, player.currentTime(), previewDuration_);
        return;
    }
    stopPreview();
    setPreviewState(false, true, 0, 0);
    const std::uint64_t token = previewToken_;
    QPointer<ComputerBrowserModel> model(this);
    const std::filesystem::path file = localPath(url);
    QThreadPool::globalInstance()->start([model, token, file, url, time] {
        std::shared_ptr<BrowserPreviewPlayer> player;
        QString failure;
        try {
            // The platform reader first; then the program's own reading (Ogg through its helper).
            try {
                player = std::make_shared<BrowserPreviewPlayer>(importAudioFile(file));
            } catch (const std::exception&) {
                player = std::make_shared<BrowserPreviewPlayer>(AudioClip::read(file));
            }
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        onMainThread(model,
                     [token, loaded = std::move(player), failure, url, time](ComputerBrowserModel& self) {
                         if (self.previewToken_ != token) return;
                         if (!loaded) {
                             self.setPreviewState(false, false, 0, 0);
                             self.setMessage(QStringLiteral("Preview failed: ") + failure);
                             return;
                         }
                         self.installPreview(url, loaded, time);
                     });
    });
}

void ComputerBrowserModel::installPreview(const QUrl& url, std::shared_ptr<BrowserPreviewPlayer> player,
                                          std::optional<double> time) {
    setPreviewState(false, false, 0, 0);
    previewPlayer_ = std::move(player);
    previewURL_ = url;
    try {
        hardware_.playbackDevice();
        previewPlayer_->attach(hardware_, float(previewVolume_));
    } catch (const std::exception& error) {
        stopPreview();
        setMessage(errorText(error));
        return;
    }
    BrowserPreviewPlayer& installed = *previewPlayer_;
    const double duration = installed.duration();
    if (time) installed.setCurrentTime(std::clamp(*time, 0.0, std::max(0.0, duration - 0.001)));
    const double position = installed.currentTime();
    const bool started = installed.play();
    setPreviewState(started, false, position, duration);
    setMessage(QStringLiteral("Preview: ") + url.fileName());
    previewTimer_ = new QTimer(this);
    previewTimer_->setInterval(100);
    connect(previewTimer_, &QTimer::timeout, this, &ComputerBrowserModel::tick);
    previewTimer_->start();
}

void ComputerBrowserModel::tick() {
    if (!previewPlayer_) return;
    // The sound server went (or the device with it), playing or paused: the preview ends and says
    // why; the next one opens the output afresh.
    if (previewPlayer_->lost()) {
        stopPreview();
        setMessage(QString::fromStdString(AudioHardware::outputDisconnected()));
        return;
    }
    setPreviewState(previewPlayer_->playing(), previewLoading_, previewPlayer_->currentTime(),
                    previewDuration_);
}

void ComputerBrowserModel::seekPreview(double time) {
    if (!previewPlayer_) {
        setPreviewState(previewPlaying_, previewLoading_, 0, previewDuration_);
        return;
    }
    previewPlayer_->setCurrentTime(std::max(0.0, std::min(time, previewDuration_)));
    setPreviewState(previewPlaying_, previewLoading_, previewPlayer_->currentTime(), previewDuration_);
}

void ComputerBrowserModel::stopPreview() {
    ++previewToken_;
    previewPlayer_.reset();
    previewURL_.reset();
    if (previewTimer_) {
        previewTimer_->stop();
        previewTimer_->deleteLater();
        previewTimer_ = nullptr;
    }
    setPreviewState(false, false, 0, 0);
}

void ComputerBrowserModel::setPreviewVolume(double volume) {
    if (volume == previewVolume_) return;
    previewVolume_ = volume;
    emit previewVolumeChanged();
    if (previewPlayer_) previewPlayer_->setVolume(float(volume));
}

} // namespace tq

#include "moc_ComputerBrowserModel.cpp"
