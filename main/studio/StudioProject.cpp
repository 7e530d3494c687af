// Studio: saving the active document as a project file and opening one as a new tab. Both run on
// the main thread, synchronously, under a wait cursor: the streaming coder keeps them short, and
// a dropped project is open before the audio dropped with it starts loading.
#include "main/studio/Studio.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/documents/Project.hpp"
#include "main/documents/ProjectFile.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/workspace/Dialogs.hpp"

#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <plist/plist.h>

namespace tq {

namespace {

// The wait cursor while a project is coded, where there is a screen to show it on.
class WaitCursor {
  public:
    WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        if (shown_) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor() {
        if (shown_) QGuiApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    bool shown_;
};

constexpr std::size_t rackSlotLimit = 12;

} // namespace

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
    if (busy()) return;
    Project project;
    {
        WaitCursor cursor;
        try {
            project = Project::read(url.toLocalFile().toStdString());
        } catch (const std::exception& error) {
            setStatus(QStringLiteral("Could not open session: ") + QString::fromStdString(error.what()));
            return;
        }
    }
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

    WaitCursor cursor;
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
    try {
        project.write(target.toStdString());
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not save session: ") + QString::fromStdString(error.what()));
        return;
    }
    // The saved document now holds this audio; edits after it are work again.
    for (Session& open : documents_.sessions)
        if (open.id == document.id) open.markStored(document.clip);
    recents().record(target, true);
    setStatus(QStringLiteral("Session saved, including original and edited audio."));
}

} // namespace tq
