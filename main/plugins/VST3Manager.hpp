#pragma once
// VST3Manager: the model behind everything VST3 in the application but playback and rendering:
// the catalogue of installed effects (kept current by scanning the VST3 folders through the host
// helper, unchanged bundles reused), adding an effect to the rack (the helper saves its initial
// state), and bringing the rack's VST3 slots up to date before the rack is played, rendered or
// saved (capture), with the table of open editor sessions kept in step with the rack (reconcile).
// One per Studio (Studio::vstPlugins). Published fields announce themselves through changed().
//
// Main thread: every method and field. A scan runs on the global thread pool and publishes its
// progress queued in bundle order; an add runs its helper on the pool and returns in one queued
// call. capture() may block up to 3 s per open editor session.
#include "main/plugins/VST3Catalogue.hpp"
#include "main/plugins/VST3EditorSession.hpp"

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#endif

#include <map>
#include <memory>
#include <vector>

namespace tq {

class Studio;

class VST3Manager : public QObject {
    Q_OBJECT
  public:
    explicit VST3Manager(QObject* parent = nullptr);
    ~VST3Manager() override;

    // Published.
    QString selected;
    std::vector<VST3Class> classes;
    QString selectedClass;
    QString message = QStringLiteral("Select a VST3 bundle, then scan its effects.");
    bool loading = false;
    std::vector<VSTCatalogEntry> catalogue;
    bool scanning = false;
    bool libraryVisible = true;
    QString scanStatus = QStringLiteral("Installed VST3 effects");
    std::vector<QString> scanIssues;
    // Not published.
    bool scanned = false;
    std::map<Uuid, std::unique_ptr<VST3EditorSession>> editors;

    // A scan in the background, unless one runs; without `force` only the first of the run.
    void scanInstalled(bool force);
    // Opens the plug-in library (unless busy): the "Effects" tab of the inspector and of the dock,
    // the dock shown, the editor's focus mode left; scans once per run.
    void browse(Studio& studio);
    void addEntry(const VSTCatalogEntry& entry, Studio& studio);
    // Adds the selected class to the rack; the slot arrives later on the main thread.
    void add(Studio& studio);
    // Writes open editor sessions' states into their slots and validates every VST3 slot; throws.
    void capture(Studio& studio);
    // Drops the editor sessions of slots no longer in `rack`.
    void reconcile(const std::vector<RackEffect>& rack);
    // Starts an out-of-process editor for a VST3 slot (replacing an open one). The slot's bundle
    // must be a scanned effect of the VST3 folders. Throws.
    VST3EditorSession& openEditor(const RackEffect& effect);

  signals:
    void changed();

  private:
    void publish() { emit changed(); }
};

} // namespace tq
