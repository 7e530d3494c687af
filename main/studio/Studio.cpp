#include "main/studio/Studio.hpp"

#include "main/commands/QuickActionModel.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/sections/SectionDragState.hpp"

#include <QTimer>

#include <chrono>

namespace tq {

Studio::Studio(QObject* parent)
    : QObject(parent), playbackPosition_(new PlaybackPosition(this)),
      parameterHistory_(new ParameterTracker(this)), globalSettingsHistory_(new LocalSettingsHistory(this)),
      musicTools_(new MusicTools(this)), timer_(new QTimer(this)) {
    // 30 steps a second on the main event loop; Qt timers keep firing inside modal and drag loops.
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(std::chrono::milliseconds(33));
    connect(timer_, &QTimer::timeout, this, &Studio::tick);
    timer_->start();
    installSpectra();
    repairSettings_ = new RepairMasterSettings(this);
    installColours();
    vstPlugins_ = new VST3Manager(this);
    rackPlugins_ = new RackPluginManager(this);
    exportModel_ = new AudioExportModel(this);
    sectionDrag_ = new SectionDragState(this);
    quickActions_ = new QuickActionModel(nullptr, this);
    // Last: the watched settings are read once every model they belong to exists.
    installParameterHistory();
}

Studio::~Studio() {
    if (!preloadThread_.joinable()) return;
    preloadThread_.request_stop();
    if (preloadEnded_.wait_for(std::chrono::seconds(1)) == std::future_status::ready)
        preloadThread_.join();
    else
        preloadThread_.detach(); // it holds nothing of ours, only the read's own state
}

void Studio::setSessions(std::vector<Session> sessions) {
    documents_.sessions = std::move(sessions);
    documentsEdited();
}

void Studio::setCurrent(int index) {
    publish(documents_.current, index, &Studio::currentChanged);
}

void Studio::documentsEdited() {
    emit sessionsChanged();
    emit changed();
}

const AudioClip& Studio::clip() const {
    const Session& document = documents_.active();
    if (transport_.compare) return document.original;
    if (rackPreview_.previewEnabled && rackPreview_.previewClip) return *rackPreview_.previewClip;
    return document.clip;
}

bool Studio::canEdit() const {
    return hasFile() && !settings_.busy && !transport_.compare && !rackPreview_.previewEnabled;
}

void Studio::toggleSidebar() {
    if (settings_.focusEditor) {
        setFocusEditor(false);
        setSidebarVisible(true);
    } else {
        setSidebarVisible(!settings_.sidebarVisible);
    }
}

} // namespace tq

#include "moc_Studio.cpp"
