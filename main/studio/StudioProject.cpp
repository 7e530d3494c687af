// Studio: saving the active document as a project file and opening one as a new tab. The file
// work (reading, checking and decoding; checking, encoding and writing) runs on the global thread
// pool over values taken on the main thread, busy meanwhile, with progress in the status line, and
// can be cancelled; the panels, the plug-in state capture and what the result changes in the
// studio stay on the main thread.
#include "main/studio/Studio.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/documents/Project.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/studio/LocalFiles.hpp"
#include "main/studio/StudioJob.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QDir>
#include <QFileInfo>

#include <atomic>

namespace tq {

namespace {

constexpr std::size_t rackSlotLimit = 12;

// Thrown by a job's progress once its cancellation was asked for.
struct Cancelled {};

// The stop flag of one job and its progress line, posted to the status whenever the whole percent
// changes, as long as the job still runs.
struct FileJob {
    std::atomic<bool> stop{false};
    std::atomic<bool> running{true};
    std::atomic<int> percent{-1};
    QString label;

    Project::Progress progress(QPointer<Studio> studio, const std::shared_ptr<FileJob>& self) const {
        return [studio, self](double fraction) {
            if (self->stop) throw Cancelled{};
            const int now = int(fraction * 100);
            if (self->percent.exchange(now) == now) return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [studio, self, now] {
                    if (studio && self->running)
                        studio->setStatus(self->label + QStringLiteral(" · ") + QString::number(now) +
                                          QStringLiteral("%"));
                },
                Qt::QueuedConnection);
        };
    }
};

struct FileJobResult {
    std::optional<Project> project;
    bool cancelled = false;
    QString error;
};

} // namespace

void Studio::setBusyCancel(std::function<void()> cancel) {
    const bool before = bool(busyCancel_);
    busyCancel_ = std::move(cancel);
    if (before != bool(busyCancel_)) emit busyCancellableChanged();
}

void Studio::cancelBusy() {
    if (busyCancel_) busyCancel_();
}

void Studio::openProject() {
    if (busy()) return;
    FilePanelRequest request;
    request.title = QStringLiteral("Open Session");
    request.mimeTypes = {ProjectFile::contentType()};
    request.nameFilters = {QStringLiteral("Brindlewick sessions (*.brdlwk *.marrow)")};
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (!chosen.isEmpty()) openProject(QUrl::fromLocalFile(chosen.first()));
}

void Studio::openProject(const QUrl& url) {
    openProjects({url}, {});
}

void Studio::openProjects(QList<QUrl> projects, QList<QUrl> audio) {
    if (busy()) return;
    if (projects.isEmpty()) {
        if (!audio.isEmpty()) load(audio);
        return;
    }
    const QUrl url = projects.takeFirst();
    auto job = std::make_shared<FileJob>();
    job->label = QStringLiteral("Opening ") + url.fileName();
    const Project::Progress progress = job->progress(QPointer<Studio>(this), job);
    // Every byte of the name, which need not be UTF-8.
    const std::string path = localFilePath(url).string();
    runAbandonableJob<FileJobResult>(
        this,
        [path, progress] {
            FileJobResult result;
            // What a save killed halfway left beside the session goes as it is opened.
            removeStaleTemporaries(path);
            try {
                result.project = Project::read(path, 0, progress);
            } catch (const Cancelled&) {
                result.cancelled = true;
            } catch (const std::exception& error) {
                result.error = QString::fromStdString(failureMessage(error));
            }
            return result;
        },
        [job] { return !job->running; },
        [job, url, projects, audio](Studio& studio, FileJobResult& result) {
            // An opening the quit guard gave up has released busy already.
            if (!job->running) return;
            job->running = false;
            studio.abandonProjectOpening_ = {};
            studio.setBusyCancel({});
            studio.setBusy(false);
            // Cancelled before its answer came in: it is dropped as if the read had stopped.
            if (result.cancelled || job->stop) {
                studio.setStatus(QStringLiteral("Opening the session was cancelled."));
                return; // nothing more of the same drop opens
            }
            if (result.project)
                studio.addOpenedProject(url, *result.project);
            else
                studio.setStatus(QStringLiteral("Could not open session: ") + result.error);
            studio.openProjects(projects, audio);
        });
    // As with a load: the read is under way before the window turns busy.
    setBusyCancel([job] { job->stop = true; });
    abandonProjectOpening_ = [job] {
        job->stop = true;
        job->running = false;
    };
    setBusy(true);
    setStatus(job->label + QStringLiteral("…"));
}

void Studio::addOpenedProject(const QUrl& url, const Project& project) {
    Session document;
    document.name = project.name;
    document.original = AudioClip(project.original, project.rate);
    document.clip = AudioClip(project.edited, project.rate);
    document.markStored(document.clip);
    document.sourceFormat = project.sourceFormat;
    document.sections = project.sections;
    document.music = project.music;
    if (project.spatialFormat && supportsChannels(*project.spatialFormat, int64_t(project.edited.size())))
        document.spatialFormat = project.spatialFormat;
    document.markers = project.markersInside();
    const Uuid id = document.id;
    std::vector<Session> sessions = this->sessions();
    sessions.push_back(std::move(document));
    setSessions(std::move(sessions));
    if (!choose(int(this->sessions().size()) - 1, true)) {
        // A tab that never became active would hold a document nobody asked to keep: take it away.
        const QString reason = status();
        auto& open = documents_.sessions;
        open.erase(std::remove_if(open.begin(), open.end(), [&](const Session& s) { return s.id == id; }),
                   open.end());
        documents_.tabViews.erase(id);
        documentsEdited();
        setStatus(QStringLiteral("Could not open session: ") + reason);
        return;
    }
    {
        // Restoring stored settings is no user change.
        ParameterUndoContext::Suppression suppressed;
        clearRack();
        if (project.rack) {
            std::vector<RackEffect> effects = *project.rack;
            if (effects.size() > rackSlotLimit) effects.erase(effects.begin() + rackSlotLimit, effects.end());
            setRack(effects);
            setRackName(effects.empty() ? QStringLiteral("Empty rack") : QStringLiteral("Session rack"));
        }
        setFadeShape(project.fadeShape.value_or(FadeShape::smooth));
        setFadeDuration(project.fadeSeconds());
        if (auto envelope = project.usableEnvelope()) setEnvelopePoints(*envelope);
        setRackTail(project.rackTail.value_or(false));
        setRackBypassed(project.rackBypassed.value_or(false));
        if (project.rackName) setRackName(*project.rackName);
    }
    if (Session* active = documents_.activeSession()) {
        active->bench = project.bench.value_or(std::vector<BenchSnapshot>{});
        documentsEdited();
    }
    // The stored modules become the new document's draft, with an empty settings history.
    if (project.directEffects) DirectEffectsModel::shared().setDraft(id, *project.directEffects);
    recents().record(url, true);
    if (project.sectionsDropped)
        setStatus(QStringLiteral(
            "Opened without editable sections: the stored arrangement did not match the audio."));
    else
        setStatus(QStringLiteral("Saved session and processing settings opened."));
    // A plug-in state the plug-in would refuse is told at open, not first at Play.
    if (auto refused = RackPluginManager::savedStateProblem(rack()))
        setStatus(status() + QStringLiteral(" ") + *refused);
}

void Studio::saveProject() {
    if (!hasFile() || busy()) return;
    FilePanelRequest request;
    request.title = QStringLiteral("Save Session");
    request.suggestedName = ProjectFile::filename(ProjectFile::defaultName());
    request.mimeTypes = {ProjectFile::contentType()};
    request.nameFilters = {QStringLiteral("Brindlewick session (*.brdlwk)")};
    std::optional<QString> chosen = Dialogs::current().savePanel(request);
    QString target;
    for (;;) {
        if (!chosen || chosen->isEmpty()) return;
        const QFileInfo info(*chosen);
        const QString corrected = info.dir().filePath(ProjectFile::filename(info.fileName()));
        if (corrected == *chosen || !QFileInfo::exists(corrected)) {
            target = corrected;
            break;
        }
        // The panel's own replace question was about the name typed, not the corrected one.
        request.directory = info.dir().path();
        request.suggestedName = QFileInfo(corrected).fileName();
        request.title =
            QStringLiteral("A project with the corrected .brdlwk name already exists. Choose a different "
                           "name or confirm replacement.");
        chosen = Dialogs::current().savePanel(request);
    }

    const Session document = active();
    try {
        rackPlugins().capture(*this);
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not save session: ") + QString::fromStdString(error.what()));
        return;
    }
    Project project;
    project.name = document.name;
    project.rate = document.clip.rate;
    project.original = document.original.channels;
    project.edited = document.clip.channels;
    if (document.original.rate != document.clip.rate) {
        // One rate serves both arrays in the file; a document whose two differ would reopen wrong.
        setStatus(
            QStringLiteral("Could not save session: The original and edited audio differ in sample rate."));
        return;
    }
    project.rack = rack();
    project.fadeShape = fadeShape();
    project.fadeDuration = fadeDuration();
    project.envelope = envelopePoints();
    project.rackTail = rackTail();
    project.rackBypassed = rackBypassed();
    project.rackName = rackName();
    project.sourceFormat = document.sourceFormat;
    project.spatialFormat = document.spatialFormat;
    project.markers = document.markers;
    project.sections = document.sections;
    project.music = document.music;
    if (!document.bench.empty()) project.bench = document.bench;
    project.directEffects = DirectEffectsModel::shared().modules(document.id);

    // The samples are shared, not copied: the job holds the buffers the document holds now, and
    // nothing edits them while busy.
    auto job = std::make_shared<FileJob>();
    job->label = QStringLiteral("Saving ") + QFileInfo(target).fileName();
    const Project::Progress progress = job->progress(QPointer<Studio>(this), job);
    const std::string path = target.toStdString();
    runJob<FileJobResult>(
        this,
        [project = std::move(project), path, progress] {
            FileJobResult result;
            try {
                project.write(path, progress);
            } catch (const Cancelled&) {
                result.cancelled = true;
            } catch (const std::exception& error) {
                result.error = QString::fromStdString(failureMessage(error));
                if (result.error.isEmpty()) result.error = QStringLiteral("The file could not be written.");
            }
            return result;
        },
        [job, target, id = document.id, clip = document.clip](Studio& studio, FileJobResult& result) {
            job->running = false;
            studio.setBusyCancel({});
            studio.setBusy(false);
            if (result.cancelled) {
                studio.setStatus(QStringLiteral("Saving the session was cancelled; nothing was written."));
                return;
            }
            if (!result.error.isEmpty()) {
                studio.setStatus(QStringLiteral("Could not save session: ") + result.error);
                return;
            }
            // The saved document now holds this audio; edits after it are work again.
            for (Session& open : studio.documents_.sessions)
                if (open.id == id) open.markStored(clip);
            studio.recents().record(target, true);
            studio.setStatus(QStringLiteral("Session saved, including original and edited audio."));
        });
    setBusyCancel([job] { job->stop = true; });
    setBusy(true);
    setStatus(job->label + QStringLiteral("…"));
}

} // namespace tq
