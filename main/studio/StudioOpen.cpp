// Studio: opening audio files as tabs (read in the background), recent items and dropped files.
#include "main/studio/Studio.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/WaveChunk.hpp"
#include "main/documents/AudioTypes.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/studio/LocalFiles.hpp"
#include "main/waveform/WaveIndexStore.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QStringDecoder>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <future>
#include <mutex>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tq {

namespace {

// No thread could be started for the read: the system's limit on threads (of this user, or of the
// session's control group) is reached.
constexpr const char* kNoThreadToOpenMessage =
    "The files could not be opened: the system's limit on threads is reached. Close programs you do not "
    "need, or raise the limit (ulimit -u), and open the files again.";

struct LoadedFile {
    QUrl url;
    AudioClip clip;
    std::optional<SourceAudioFormat> sourceFormat;
    std::optional<SpatialFormat> spatialFormat;
    // The waveform's peak pyramids, one per channel (null where one could not be built).
    PeakIndexes peaks;
};

struct LoadResult {
    std::vector<LoadedFile> files;
    QStringList failures;
};

// The channel interpretation a WAV file's "tqaf" chunk declares: UTF-8 text naming one.
std::optional<SpatialFormat> declaredSpatialFormat(const std::filesystem::path& file) {
    const auto chunk = smallWaveChunk(file, "tqaf");
    if (!chunk) return std::nullopt;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(QByteArrayView(chunk->data(), qsizetype(chunk->size())));
    if (decoder.hasError()) return std::nullopt;
    return spatialFormatFromRawValue(text.toStdString());
}

// Builds the peak pyramid of every channel at once, one thread each, so the waveform has them when
// the document arrives (the window may still be being built meanwhile). A channel whose pyramid
// cannot be made gets none; the waveform's store builds it when it is asked.
PeakIndexes buildPeaks(const AudioClip& clip) {
    PeakIndexes indexes(clip.channels.size());
    std::vector<std::thread> builders;
    for (size_t c = 0; c < clip.channels.size(); ++c) {
        const auto build = [&clip, &indexes, c] {
            try {
                indexes[c] = std::make_shared<const WavePeakIndex>(std::span<const float>(*clip.channels[c]));
            } catch (const std::exception&) {
            }
        };
        try {
            builders.emplace_back(build);
        } catch (const std::system_error&) {
            build(); // no thread to be had: on this one
        }
    }
    for (std::thread& builder : builders)
        builder.join();
    return indexes;
}

// Thrown through a reader's progress to end a read that was given up.
struct ReadStopped {};

LoadResult readFiles(const QList<QUrl>& urls, const std::function<void(const QString&)>& progress,
                     bool background = false, const std::function<bool()>& stopped = {}) {
    LoadResult result;
    for (const QUrl& url : urls) {
        if (stopped && stopped()) break;
        const QString name = url.fileName();
        // The name's own bytes: a name that is not UTF-8 is still the file's name. A caller that
        // had it only as text (its stray bytes turned into U+FFFD) has it found again by its folder.
        std::filesystem::path path = localFilePath(url);
        std::error_code missing;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, missing)))
            path = localFilePath(resolvedLocalFile(url.toLocalFile()));
        LoadedFile file{url, {}, std::nullopt, std::nullopt, {}};
        // What an export or a save killed halfway left beside the file goes as it is opened.
        removeStaleTemporaries(path.string());
        try {
            file.clip = AudioClip::read(
                path,
                [&](double fraction) {
                    if (stopped && stopped()) throw ReadStopped();
                    progress(QStringLiteral("Opening ") + name + QStringLiteral(" · ") +
                             QString::number(int(fraction * 100)) + QStringLiteral("%"));
                },
                background);
        } catch (const ReadStopped&) {
            break;
        } catch (const std::exception& error) {
            result.failures << name + QStringLiteral(": ") + QString::fromStdString(failureMessage(error));
            continue;
        }
        try {
            file.sourceFormat = SourceAudioFormat::read(path);
        } catch (const std::exception&) {
            // Only means the document has no source format.
        }
        try {
            file.spatialFormat = declaredSpatialFormat(path);
            file.peaks = buildPeaks(file.clip);
            result.files.push_back(std::move(file));
        } catch (const std::bad_alloc& error) {
            result.failures << name + QStringLiteral(": ") + QString::fromStdString(failureMessage(error));
        }
    }
    return result;
}

// readFiles() as the body of a reading thread: memory that runs out outside any one file's read
// ends the load with the memory message instead of the program.
LoadResult readFilesOnThread(const QList<QUrl>& urls, const std::function<void(const QString&)>& progress,
                             bool background, const std::function<bool()>& stopped) {
    try {
        return readFiles(urls, progress, background, stopped);
    } catch (const std::bad_alloc& error) {
        LoadResult result;
        result.failures << QString::fromStdString(failureMessage(error));
        return result;
    }
}

// A load's end, on the main thread: the files read become tabs together, the last one active.
void addLoaded(Studio& studio, LoadResult& result) {
    studio.setBusy(false);
    std::vector<Session> sessions = studio.sessions();
    for (LoadedFile& file : result.files) {
        WaveIndexStore::shared().prime(file.clip.channels, file.peaks);
        studio.recents().record(file.url, false);
        Session document;
        document.name = file.url.fileName();
        document.original = file.clip;
        document.clip = file.clip;
        document.markStored(file.clip);
        document.sourceFormat = std::move(file.sourceFormat);
        if (file.spatialFormat && supportsChannels(*file.spatialFormat, int64_t(file.clip.channelCount())))
            document.spatialFormat = file.spatialFormat;
        sessions.push_back(std::move(document));
    }
    if (!result.files.empty()) {
        studio.setSessions(std::move(sessions));
        studio.choose(int(studio.sessions().size()) - 1, true);
    }
    if (!result.failures.isEmpty())
        studio.setStatus(result.failures.join(QStringLiteral(" · ")));
    else
        studio.setStatus(
            QStringLiteral("Opened %1 audio file(s). Switch files using the tabs above the waveform.")
                .arg(result.files.size()));
}

// The local files of a drop, in drop order.
QList<QUrl> localFiles(const QList<QUrl>& urls) {
    QList<QUrl> files;
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url;
    return files;
}

// Lowers the calling thread's priority by ten steps (a thread may always lower its own).
void lowerThreadPriority() {
    const auto thread = id_t(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, thread);
    if (errno == 0) setpriority(PRIO_PROCESS, thread, std::min(nice + 10, 19));
}

// The audio files among those of a drop that a read ahead reads: the local ones that are not
// projects, in drop order.
QList<QUrl> preloadable(const QList<QUrl>& urls) {
    QList<QUrl> audio;
    for (const QUrl& url : localFiles(urls))
        if (!ProjectFile::isProject(url)) audio << url;
    return audio;
}

} // namespace

// A read started by preloadDroppedFiles() or preloadBeforeStudio(). `studio` is the studio it reads
// for (none yet while a read begun before any studio waits to be taken over); `finished` is set
// when it has ended; `whenFinished` by the load() that takes it over, which then runs on the main
// thread.
struct Studio::Preload {
    QList<QUrl> urls;
    std::mutex mutex;
    QPointer<Studio> studio;
    std::function<void(Studio&)> finished;
    std::function<void()> whenFinished;
    std::atomic<bool> adopted{false};
};

// The read preloadBeforeStudio() started, until a studio takes it over. One that no studio takes
// is stopped and left to end by itself (it holds only its own state).
struct Studio::LaunchPreload {
    std::shared_ptr<Preload> preload;
    std::jthread thread;
    std::shared_future<void> ended;
    ~LaunchPreload() { giveUp(); }
    void giveUp() {
        if (thread.joinable()) {
            thread.request_stop();
            thread.detach();
        }
        preload.reset();
        ended = {};
    }
};

Studio::LaunchPreload& Studio::launchPreload() {
    static LaunchPreload waiting;
    return waiting;
}

std::jthread Studio::startPreload(const std::shared_ptr<Preload>& preload, std::shared_future<void>& ended) {
    auto done = std::make_shared<std::promise<void>>();
    ended = done->get_future().share();
    return std::jthread([preload, done](std::stop_token stop) {
        // Said on every way out, so that the studio's destructor knows whether to wait.
        const std::shared_ptr<void> sayEnded(nullptr, [done](void*) { done->set_value(); });
        lowerThreadPriority();
        // Progress is shown once a load() has taken the read over; a studio going away stops it.
        const auto progress = [&](const QString& text) {
            if (stop.stop_requested()) throw std::runtime_error("stopped");
            if (!preload->adopted) return;
            QPointer<Studio> studio;
            {
                const std::lock_guard lock(preload->mutex);
                studio = preload->studio;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [studio, text, stop] {
                    if (studio && !stop.stop_requested()) studio->setStatus(text);
                },
                Qt::QueuedConnection);
        };
        auto result = std::make_shared<LoadResult>(
            readFilesOnThread(preload->urls, progress, true, [&stop] { return stop.stop_requested(); }));
        std::function<void()> then;
        {
            const std::lock_guard lock(preload->mutex);
            preload->finished = [result](Studio& studio) { addLoaded(studio, *result); };
            then = std::move(preload->whenFinished);
        }
        if (then) QMetaObject::invokeMethod(QCoreApplication::instance(), then, Qt::QueuedConnection);
    });
}

void Studio::open() {
    if (busy()) return;
    FilePanelRequest request;
    request.title = QStringLiteral("Open Audio");
    request.nameFilters = {tonquillAudioFilter()};
    request.multiple = true;
    const QStringList chosen = Dialogs::current().openPanel(request);
    QList<QUrl> urls;
    // The panel names files as text: a name that is not UTF-8 is found again by the read.
    for (const QString& path : chosen)
        urls << QUrl::fromLocalFile(path);
    load(urls);
}

void Studio::load(const QList<QUrl>& urls) {
    if (busy() || urls.isEmpty()) return;
    stop();
    QPointer<Studio> self(this);
    const auto cancelled = std::make_shared<std::atomic<bool>>(false);
    loadCancelled_ = cancelled;
    if (const std::shared_ptr<Preload> preload = std::exchange(preload_, {});
        preload && preload->urls == urls) {
        // Read since the launch: its end hands the files over as a read of our own would.
        const std::lock_guard lock(preload->mutex);
        preload->adopted = true;
        auto hand = [self, preload, cancelled] {
            if (!self || *cancelled) return;
            self->loadCancelled_.reset();
            preload->finished(*self);
        };
        if (preload->finished)
            QMetaObject::invokeMethod(QCoreApplication::instance(), hand, Qt::QueuedConnection);
        else
            preload->whenFinished = hand;
    } else {
        auto progress = [self, cancelled](const QString& text) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, text, cancelled] {
                    if (self && !*cancelled) self->setStatus(text);
                },
                Qt::QueuedConnection);
        };
        // A thread of its own rather than the shared pool: the application waits for the pool's
        // work when it ends, and a read may never end (a stalled file system); given up, this
        // one is left to finish or block by itself, holding nothing of the studio.
        try {
            std::thread([self, urls, progress, cancelled] {
                auto result = std::make_shared<LoadResult>(
                    readFilesOnThread(urls, progress, false, [&cancelled] { return bool(*cancelled); }));
                if (*cancelled) return;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self, result, cancelled] {
                        if (!self || *cancelled) return;
                        self->loadCancelled_.reset();
                        addLoaded(*self, *result);
                    },
                    Qt::QueuedConnection);
            }).detach();
        } catch (const std::system_error&) {
            // No thread to be had (the process's limits): nothing is read. The system's own words
            // ("Resource temporarily unavailable") give the user nothing to act on.
            loadCancelled_.reset();
            setStatus(QString::fromUtf8(kNoThreadToOpenMessage));
            return;
        }
    }
    // The read is under way before the window turns busy (disabling the whole window restyles
    // every widget in it); the job's answer is queued behind both.
    setBusy(true);
    setStatus(QStringLiteral("Opening audio…"));
}

void Studio::preloadDroppedFiles(const QList<QUrl>& urls) {
    if (busy() || preload_ || preloadThread_.joinable()) return;
    const QList<QUrl> audio = preloadable(urls);
    LaunchPreload& launch = launchPreload();
    if (launch.preload && launch.preload->urls == audio) {
        // Begun before this studio existed: taken over as it stands.
        {
            const std::lock_guard lock(launch.preload->mutex);
            launch.preload->studio = this;
        }
        preload_ = std::exchange(launch.preload, {});
        preloadThread_ = std::move(launch.thread);
        preloadEnded_ = std::exchange(launch.ended, {});
        return;
    }
    // The files read before the studio existed are not these: that read is of no use.
    launch.giveUp();
    if (audio.isEmpty()) return;
    auto preload = std::make_shared<Preload>();
    preload->urls = audio;
    preload->studio = this;
    try {
        preloadThread_ = startPreload(preload, preloadEnded_);
    } catch (const std::system_error&) {
        preloadEnded_ = {};
        return; // no thread to read ahead on: the load reads the files itself
    }
    preload_ = preload;
}

void Studio::preloadBeforeStudio(const QList<QUrl>& urls) {
    LaunchPreload& launch = launchPreload();
    if (launch.preload) return;
    const QList<QUrl> audio = preloadable(urls);
    if (audio.isEmpty()) return;
    launch.preload = std::make_shared<Preload>();
    launch.preload->urls = audio;
    try {
        launch.thread = startPreload(launch.preload, launch.ended);
    } catch (const std::system_error&) {
        launch.giveUp(); // no thread to read ahead on: the studio's load reads the files itself
    }
}

bool Studio::cancelOpening() {
    if (busy() && abandonProjectOpening_) {
        // The read stops at its next block and drops what it made; nothing waits for it.
        std::exchange(abandonProjectOpening_, {})();
        setBusyCancel({});
        setBusy(false);
        setStatus(QStringLiteral("Opening the session was cancelled."));
        return true;
    }
    if (!busy() || !loadCancelled_) return false;
    *std::exchange(loadCancelled_, {}) = true;
    // A read taken over from the launch stops at its next block as well.
    if (preloadThread_.joinable()) preloadThread_.request_stop();
    setBusy(false);
    setStatus(QStringLiteral("Opening audio was cancelled."));
    return true;
}

void Studio::openRecent(const RecentEntry& entry) {
    if (busy()) return;
    // The stored path is text: a name that is not UTF-8 is found again by its folder.
    const QUrl url = resolvedLocalFile(entry.path);
    std::error_code missing;
    if (!std::filesystem::exists(localFilePath(url), missing)) {
        setStatus(QStringLiteral("File not found: ") + entry.path +
                  QStringLiteral(". Use Browse computer to locate it."));
        return;
    }
    if (entry.project)
        openProject(url);
    else
        load({url});
}

void Studio::loadDroppedFiles(const QList<QUrl>& urls) {
    // Only local files: a dropped web address or remote location is never fetched.
    const QList<QUrl> files = localFiles(urls);
    if (files.isEmpty()) {
        setStatus(QStringLiteral("No readable audio file URLs were dropped."));
        return;
    }
    QList<QUrl> projects, audio;
    for (const QUrl& url : files)
        (ProjectFile::isProject(url) ? projects : audio) << url;
    // Each project is read in the background in turn; the audio loads once the last has opened.
    openProjects(projects, audio);
}

} // namespace tq
