#pragma once
// Studio: the one document model of the application, observed by nearly every view. It holds the
// open documents, the selection, the transport state, the effects rack with its rendered preview,
// the edit history and the application-wide settings, and publishes every change of a published
// property through that property's own signal and through changed(); plain properties change
// silently. The play head is published apart, by PlaybackPosition.
//
// Studio is a facade: the state lives in parts with one job each (DocumentList, SelectionState,
// TransportState, RackPreviewState, StudioSettings, the edit-step bounds of EditHistory), and its
// operations are spread over files by feature. Setting changes made while an input event is
// handled become undo steps of the active document (or of the global settings history while no
// file is open), interleaved with its audio edits.
//
// Main thread only: every property and operation, the 1/30 s timer and the settings history.
// Background work captures what it needs and hands its result back to the main thread.
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

// moc (Qt 6.4) cannot parse the C++20 library headers these pull in; it needs none of them.
#ifndef Q_MOC_RUN
#include "main/analysis/DetailedAnalysis.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/devices/LiveRackPlayer.hpp"
#include "main/devices/LiveVSTStore.hpp"
#include "main/documents/DocumentList.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterTracker.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/studio/AuditionPlan.hpp"
#include "main/studio/DocumentRackState.hpp"
#include "main/studio/ProcessRecipe.hpp"
#include "main/studio/EditorTool.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/RackPreviewState.hpp"
#include "main/studio/SelectionState.hpp"
#include "main/studio/StudioSettings.hpp"
#include "main/studio/StudioValues.hpp"
#include "main/studio/TransportState.hpp"
#endif

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

class QTimer;
struct TqSpectrumRing;

namespace tq {

class AudioExportModel;
struct DirectCancellation;
struct Project;
class LiveSpectrumModel;
class MusicTools;
class RackPluginManager;
class RepairAudio;
class RepairMasterSettings;
class AudioRecorder;
class SectionDragState;
class SectionSettingsForm;
class ComparisonBench;
class VST3Manager;
struct WorkspaceLayout;
class WorkspaceTools;
class QuickActionModel;
struct QuickAction;
class RackViewUpdates;
class DetachedRackController;
struct EffectStartingPoint;
struct PersonalEffectPreset;

class Studio : public QObject {
    Q_OBJECT
  public:
    explicit Studio(QObject* parent = nullptr);
    ~Studio() override;

    // Owned parts that live as long as Studio.
    PlaybackPosition& playbackPosition() { return *playbackPosition_; }
    ParameterTracker& parameterHistory() { return *parameterHistory_; }
    LocalSettingsHistory& globalSettingsHistory() { return *globalSettingsHistory_; }
    // The settings of the musical tools.
    MusicTools& musicTools() { return *musicTools_; }
    // The VST3 catalogue, adder and editor sessions, and the LV2 rack plug-ins with their units.
    VST3Manager& vstPlugins() { return *vstPlugins_; }
    RackPluginManager& rackPlugins() { return *rackPlugins_; }
    // The export tool's state and actions: single, all-formats and batch export.
    AudioExportModel& exportModel() { return *exportModel_; }
    // The live spectra, fed during playback: "After rack" from the main ring, "After repair" from
    // the repair preview's.
    LiveSpectrumModel& liveSpectrum() { return *liveSpectrum_; }
    LiveSpectrumModel& repairSpectrum() { return *repairSpectrum_; }
    // The repair tools' settings, made with the studio, and the live player's repair stage: none
    // until the repair preview hands a prepared source over (plain; the preview sets and clears it).
    RepairMasterSettings& repairSettings() { return *repairSettings_; }
    const std::shared_ptr<RepairAudio>& repairAudio() const { return repairAudio_; }
    void setRepairAudio(std::shared_ptr<RepairAudio> value) { repairAudio_ = std::move(value); }
    // The audio a repair source is prepared from: the active document, or its selected channel
    // alone. Sharing its buffers tells that a prepared source still belongs to what would play.
    AudioClip repairSource() const;
    // The recorder of takes from the input device, made on first use (StudioRecording.cpp).
    AudioRecorder& recorder();
    // The compare bench: none until comparisonBench() first makes it, then kept for the Studio's
    // life (StudioComparison.cpp).
    ComparisonBench* comparisonController() const { return comparisonController_; }
    ComparisonBench& comparisonBench();
    // Opens the compare bench in the dock; nothing without an open file.
    void showComparisonBench();
    // Replaces the active document's compare-bench snapshots (nothing happens without a file).
    void setBench(std::vector<BenchSnapshot> snapshots);
    // The repeating 1/30 s timer; an owner that must not receive ticks stops it.
    QTimer* timer() const { return timer_; }

    // Documents.
    const std::vector<Session>& sessions() const { return documents_.sessions; }
    void setSessions(std::vector<Session> sessions);
    int current() const { return documents_.current; }
    void setCurrent(int index);
    bool hasFile() const { return documents_.hasFile(); }
    const Session& active() const { return documents_.active(); }
    // The audio shown and played: the original during A/B compare, else the enabled rendered
    // preview, else the edited audio.
    const AudioClip& clip() const;
    // Makes the document at `index` active; false while busy or for an index outside the list.
    bool choose(int index, bool remember);
    void rememberTab();
    void moveFileTab(const Uuid& id, const Uuid& target);

    // Selection, with the side effects of a new range or channel.
    const std::optional<TimeRange>& selection() const { return selection_.selection; }
    void setSelection(const std::optional<TimeRange>& value);
    std::optional<int> selectedChannel() const { return selection_.selectedChannel; }
    void setSelectedChannel(std::optional<int> value);

    // The effects rack: every assignment drops the rendered preview.
    const std::vector<RackEffect>& rack() const { return rackPreview_.rack; }
    // The rack's slot `id`, or null when the rack holds none; valid until the rack changes.
    const RackEffect* rackSlot(const Uuid& id) const {
        for (const RackEffect& slot : rackPreview_.rack)
            if (slot.id == id) return &slot;
        return nullptr;
    }
    void setRack(const std::vector<RackEffect>& value);
    bool rackBypassed() const { return rackPreview_.rackBypassed; }
    void setRackBypassed(bool value);
    bool rackTail() const { return rackPreview_.rackTail; }
    void setRackTail(bool value);
    // Drops the rendered preview, if there is one, and shows the edited audio again.
    void invalidatePreview();
    // Counts every assignment of the rack, its bypass or tail and every plug-in parameter change;
    // a render installs its result only when the count is still the one it started from.
    int rackRevision() const { return rackPreview_.rackRevision; }
    void rackEdited() { ++rackPreview_.rackRevision; }

    // Rack preview, built-in racks, rack files and Apply. Defined in StudioRack.cpp.
    void togglePreview();
    // Replaces the rack with the built-in rack of that name (an empty rack for any other name).
    void preset(const QString& name);
    void clearRack();
    void moveEffect(const Uuid& id, int offset);
    void saveRack();
    void loadRack();
    // Renders the rack in the background: a preview (false) or an edit that clears the rack.
    void renderRack(bool apply);
    void finishRackApply(const AudioClip& clip, int count);

    // Recipes, background edits and the spectral box gain. Defined in StudioRecipes.cpp.
    const std::optional<ProcessRecipe>& lastProcess() const { return lastProcess_; }
    void applyRecipe(const ProcessRecipe& recipe);
    // Applies lastProcess again to the current selection and channel.
    void repeatLastProcess();
    void apply(const QString& operation);
    void applyFade(bool fadeIn);
    void applyEnvelope();
    void reloadAppliedRack();
    // "Invert polarity", "Swap channels", "Mono mix", "Remove DC", "Insert silence",
    // "Duplicate selection" or "Replace selection", computed in the background.
    void editMore(const QString& name);
    void applySpectralGain();

    // Per-document racks. Defined in StudioDocumentRacks.cpp.
    const std::unordered_map<Uuid, DocumentRackState>& documentRacks() const { return documentRacks_; }
    const std::optional<Uuid>& rackOwner() const { return rackOwner_; }
    // Stores the loaded rack under its owner; throws when plug-in states cannot be captured.
    void storeDocumentRack();
    void restoreDocumentRack(const Uuid& id);

    // Opening audio files and projects, saving projects, closing tabs, dropped files and recent
    // items. Defined in StudioOpen.cpp, StudioProject.cpp and StudioClosing.cpp.
    // The recent-items store the documents record into; self-tests put one in memory instead.
    RecentItems& recents() { return *recents_; }
    void setRecents(std::shared_ptr<RecentItems> store) { recents_ = std::move(store); }
    // The open panel for audio files, whose choice goes to load().
    void open();
    // Reads the files in the background (busy meanwhile) and adds them as tabs together.
    void load(const QList<QUrl>& urls);
    // Opening and saving a project read, check, encode and write the file in the background, busy
    // meanwhile, with progress in the status line; either can be cancelled (cancelBusy).
    void openProject();
    void openProject(const QUrl& url);
    void saveProject();
    void closeTab(const Uuid& id, bool confirm);
    // Whether closing the document would lose something: edits (steps to undo, or audio its file
    // does not hold, whatever the history still holds), markers, audio only in memory, rack
    // effects or snapshots. The quit guard asks it of every document.
    bool documentHoldsWork(const Uuid& id) const;
    // Local file URLs of one drop, in drop order: projects open one by one, then one load().
    void loadDroppedFiles(const QList<QUrl>& urls);
    // Starts reading the audio files among `urls` that loadDroppedFiles() of the same URLs will
    // soon load (the files handed over at launch, read while the window is being built): on a
    // thread of its own at a lower priority, its memory mapped as written, so that it takes only
    // what the window leaves. That load() takes the read over instead of reading again; a load()
    // of other files reads them itself. Once only, and not while busy. A read of the same files
    // that preloadBeforeStudio() began is taken over instead of starting another; one of other
    // files is stopped.
    void preloadDroppedFiles(const QList<QUrl>& urls);
    // The same read begun before any studio exists (the files handed over on the command line, read
    // from the program's start, before Qt's application object); the studio whose
    // preloadDroppedFiles() names the same files takes it over. Once while none waits to be taken
    // over. Main thread only.
    static void preloadBeforeStudio(const QList<QUrl>& urls);
    void openRecent(const RecentEntry& entry);

    // Gives up the opening of audio files or of a session under way (a read may never end: a
    // stalled file system), releasing busy at once; its files never arrive. False, with nothing
    // changed, when busy is held by anything else (a save) or not at all. The quit guard's way past
    // an opening.
    bool cancelOpening();

    // Derived values.
    double playhead() const { return playbackPosition_->time(); }
    void setPlayhead(double time) { playbackPosition_->setTime(time); }
    // Seconds of the audio on screen.
    double duration() const { return clip().duration(); }
    TimeRange range() const { return selection_.range(duration()); }
    TimeRange playbackRange() const { return transport_.playbackRange(range(), duration()); }
    QString loopLabel() const { return transport_.loopLabel(selection_.selection.has_value()); }
    // A file is open, nothing is busy, and neither A/B compare nor the rack preview is on.
    bool canEdit() const;
    bool canUndo() const;
    bool canRedo() const;
    void toggleSidebar();

    // The workspace (StudioWorkspace.cpp): copies a layout's sidebar, focus, waveform mode, dock
    // tab, theme and custom keys into this studio and `tools` where they are usable and differ (so
    // one pass settles); opens the Commands dock tab.
    void applyWorkspaceView(const WorkspaceLayout& layout, WorkspaceTools& tools);
    void showQuickActions();
    // The command palette's search, highlighted row and favourites, shared with the command
    // workspace.
    QuickActionModel& quickActions() { return *quickActions_; }
    // Every user command with its availability now, built afresh on each call from state in memory.
    // Defined in main/commands (tq_commands, which callers link).
    std::vector<QuickAction> quickActionCatalog();

    // The rack views' one coalescing observer, made on first use and kept for the Studio's life.
    // Defined in main/rackwindows (tq_rackwindows, which callers link).
    RackViewUpdates& rackViewUpdates();
    // The floating rack window's controller, made on first use and kept for the Studio's life.
    // Defined in main/rackwindows/views (tq_rackwindows_views, which callers link).
    DetachedRackController& detachedRack();

    // The points (bands) of the parametric EQ slot `id`: append one with its index's defaults and
    // select it; delete one, moving the later ones down; bypass or re-enable one; set its filter
    // type (0...10). Each checks everything first, then assigns the rack once; a missing slot, a
    // band out of range, a full EQ or a type out of range changes nothing. StudioEQPoints.cpp.
    void addEQPoint(const Uuid& id);
    void deleteEQPoint(const Uuid& id, int band);
    void toggleEQPoint(const Uuid& id, int band);
    void setEQPointType(const Uuid& id, int band, int type);

    // Single-effect presets, factory starting points and the personal preset library, all on the
    // slot named by `id` (nothing happens once it is gone). Defined in main/effectpane (tq_effectpane,
    // which callers link).
    void applyEffectStartingPoint(const Uuid& id, const EffectStartingPoint& point);
    void saveEffectPreset(const Uuid& id);
    void loadEffectPreset(const Uuid& id);
    void savePersonalEffectPreset(const Uuid& id);
    void usePersonalEffectPreset(const Uuid& id, const PersonalEffectPreset& entry);
    // Asks for a preset name, proposing `proposed`: the answer trimmed and cut to 120 characters
    // as a reader counts them; none when cancelled or blank.
    std::optional<QString> presetName(const QString& proposed);

    // The "Audio devices & recording" and "Browse computer" tools, shown through ToolWindows (in
    // the dock: both are docked titles). Defined in StudioToolWindows.cpp, in tq_studio_tools,
    // which callers link.
    void showAudioDevices();
    void showComputerBrowser();
    // The "Loop Builder" on the selection or the whole file, in the dock; nothing without a file
    // or while busy. Defined in main/loops/views (tq_loops_views, which tq_studio_tools links).
    void showLoopBuilder();
    // The export tool ("Export audio") for the current document, or in batch mode; refused while
    // busy, and for the document without a file or with a gain or rack preview on (said in
    // status). Defined in main/export/views (tq_export_views, linked through tq_studio_tools).
    void exportAudio();
    void batchExport();
    // The same two for code below the view layer (the custom keys): set when tq_export_views is
    // linked in, null otherwise. A plain pointer, so it is set before any constructor runs.
    static inline void (*exportCommand)(Studio& studio, bool batch) = nullptr;
    // The "Wave analysis", "Channels & Ambisonics" and "File properties" tools, through ToolWindows
    // (docked titles all three). showWaveAnalysisExpanded puts the full form of the analysis into
    // the dock. Defined in main/analysis/views (tq_analysis_views, which callers link).
    // The "Tempo, pitch & timing" tool in the dock; nothing without a file. Defined in
    // main/musical/views (tq_musical_views).
    void showMusicalTools();
    void showWaveAnalysis();
    void showWaveAnalysisExpanded();
    void showSpatialTools();
    void showFileProperties();
    // The "Normalise audio" tool in the dock at 540 × 450; nothing without a file. Defined in
    // main/loudness/views (tq_loudness_views, which callers link).
    void showNormalisation();
    // The "Restoration & Mastering" tool (docked, 960 × 940) with the repair settings, a live repair
    // preview of its own and the shared finishing presets; and the "Audio laboratory" tool. Defined
    // in main/restoration/views (tq_restoration_views, which callers link).
    void showRepairMaster();
    void showLaboratory();

    // Transport: live playback of the range through the rack. Defined in StudioTransport.cpp and
    // StudioPlayback.cpp.
    // Ends every playback and audition; the play head stays where it is. A live start still under
    // way gives up, and the busy state it took is released.
    void stop();
    // Pauses at the live time, or starts live playback.
    void togglePlay();
    void startLoop(bool wholeFile);
    // Inverts loop, restarting playback when it was playing.
    void setLoop();
    void toggleCompare();
    void playFromTimeline(double time);
    // The spectrogram of the audio on screen, computed in the background; only the latest lands.
    void analyse();
    // A throwing check of the output, run first by a start; none: the device registry's.
    using OutputPreflight = std::function<void()>;
    // Starts live playback of playbackRange() from the play head; returns at once.
    void startLiveRack(const OutputPreflight& outputPreflight = {});
    // Brings a running playback up to date after a change of the rack or its bypass.
    void rackChanged();
    void updateSelectionGainPreview();
    void openLiveVST(const RackEffect& effect);
    // Writes the live VST3 instances' states into the rack (stopping playback first); throws.
    void captureLiveVSTs();
    // The running live playback (none while stopped), its VST3 instances, and the file time it
    // has reached.
    LiveRackPlayer* livePlayer() const { return livePlayer_.get(); }
    LiveVSTStore& liveVSTs() { return liveVSTs_; }
    double liveTime() const;
    // The cut or edge audition that is playing.
    const std::optional<AuditionPlan>& auditionPlan() const { return auditionPlan_; }

    // Selection bookmarks, In and Out at the play head, and auditions ("cut", "start", "end").
    // Defined in StudioAudition.cpp.
    const std::unordered_map<Uuid, SelectionBookmark>& selectionBookmarks() const { return selectionBookmarks_; }
    void bookmarkSelection();
    bool canRecallSelection() const;
    void recallSelection();
    void markSelectionEdge(bool out);
    void audition(const QString& mode);

    // Edit history.
    // Records the active document's audio, markers, arrangement and grid as one undo step and
    // installs the edited audio with `markers` and `music` (the markers and grid after the edit;
    // none keeps the current ones) and `sections` (the arrangement after the edit; none ends it).
    // Markers past the new end are not kept.
    void commit(const QString& label, const AudioClip& edited,
                std::optional<std::vector<Cue>> markers = std::nullopt,
                std::optional<MusicalGrid> music = std::nullopt,
                std::optional<ProcessRecipe> recipe = std::nullopt,
                std::optional<SectionTimeline> sections = std::nullopt);
    void undo();
    void redo();
    // The document audio an edited clip stands for: with one channel selected and an edit of the
    // same length, the current audio with only that channel replaced.
    AudioClip mergeChannel(const AudioClip& edited) const;

    // Selection.
    const std::optional<Uuid>& selectedSection() const { return selection_.selectedSection; }
    void setSelectedSection(const std::optional<Uuid>& value) {
        publish(selection_.selectedSection, value, &Studio::selectedSectionChanged);
    }
    bool selectionDragging() const { return selection_.selectionDragging; }
    void setSelectionDragging(bool value) {
        publish(selection_.selectionDragging, value, &Studio::selectionDraggingChanged);
    }
    double selectionGainDB() const { return selection_.selectionGainDB; }
    void setSelectionGainDB(double value) {
        publish(selection_.selectionGainDB, value, &Studio::selectionGainDBChanged);
    }
    const std::optional<TimeRange>& spectralBand() const { return selection_.spectralBand; }
    void setSpectralBand(const std::optional<TimeRange>& value) {
        publish(selection_.spectralBand, value, &Studio::spectralBandChanged);
    }
    double spectralGain() const { return selection_.spectralGain; }
    void setSpectralGain(double value) {
        publish(selection_.spectralGain, value, &Studio::spectralGainChanged);
    }
    bool selectionInSamples() const { return selection_.selectionInSamples; }
    void setSelectionInSamples(bool value) {
        publish(selection_.selectionInSamples, value, &Studio::selectionInSamplesChanged);
    }

    // Tools and view.
    EditorTool editorTool() const { return settings_.editorTool; }
    void setEditorTool(EditorTool value) { publish(settings_.editorTool, value, &Studio::editorToolChanged); }
    double verticalZoom() const { return settings_.verticalZoom; }
    void setVerticalZoom(double value) {
        publish(settings_.verticalZoom, value, &Studio::verticalZoomChanged);
    }
    double insertSeconds() const { return settings_.insertSeconds; }
    void setInsertSeconds(double value) {
        publish(settings_.insertSeconds, value, &Studio::insertSecondsChanged);
    }
    const TimeRange& viewport() const { return settings_.viewport; }
    void setViewport(const TimeRange& value) { publish(settings_.viewport, value, &Studio::viewportChanged); }
    const QString& mode() const { return settings_.mode; }
    void setMode(const QString& value) { publish(settings_.mode, value, &Studio::modeChanged); }

    // Appearance.
    const QColor& waveformColor() const { return settings_.waveformColor; }
    void setWaveformColor(const QColor& value) {
        publish(settings_.waveformColor, value, &Studio::waveformColorChanged);
    }
    const QColor& selectionColor() const { return settings_.selectionColor; }
    void setSelectionColor(const QColor& value) {
        publish(settings_.selectionColor, value, &Studio::selectionColorChanged);
    }
    const QColor& playheadColor() const { return settings_.playheadColor; }
    void setPlayheadColor(const QColor& value) {
        publish(settings_.playheadColor, value, &Studio::playheadColorChanged);
    }
    double gridContrast() const { return settings_.gridContrast; }
    void setGridContrast(double value) {
        publish(settings_.gridContrast, value, &Studio::gridContrastChanged);
    }
    double sourceAzimuth() const { return settings_.sourceAzimuth; }
    void setSourceAzimuth(double value) {
        publish(settings_.sourceAzimuth, value, &Studio::sourceAzimuthChanged);
    }
    double sourceElevation() const { return settings_.sourceElevation; }
    void setSourceElevation(double value) {
        publish(settings_.sourceElevation, value, &Studio::sourceElevationChanged);
    }

    // Window layout.
    bool focusEditor() const { return settings_.focusEditor; }
    void setFocusEditor(bool value) { publish(settings_.focusEditor, value, &Studio::focusEditorChanged); }
    bool sidebarVisible() const { return settings_.sidebarVisible; }
    void setSidebarVisible(bool value) {
        publish(settings_.sidebarVisible, value, &Studio::sidebarVisibleChanged);
    }
    bool rackDetached() const { return settings_.rackDetached; }
    void setRackDetached(bool value) { publish(settings_.rackDetached, value, &Studio::rackDetachedChanged); }
    bool detachedSpectrum() const { return settings_.detachedSpectrum; }
    void setDetachedSpectrum(bool value) {
        publish(settings_.detachedSpectrum, value, &Studio::detachedSpectrumChanged);
    }
    bool vstBrowserVisible() const { return settings_.vstBrowserVisible; }
    void setVstBrowserVisible(bool value) {
        publish(settings_.vstBrowserVisible, value, &Studio::vstBrowserVisibleChanged);
    }
    bool exportVisible() const { return settings_.exportVisible; }
    void setExportVisible(bool value) {
        publish(settings_.exportVisible, value, &Studio::exportVisibleChanged);
    }
    bool quickActionsVisible() const { return settings_.quickActionsVisible; }
    void setQuickActionsVisible(bool value) {
        publish(settings_.quickActionsVisible, value, &Studio::quickActionsVisibleChanged);
    }

    // Transport.
    bool playing() const { return transport_.playing; }
    // An audition (the compare bench, the loop builder, the direct effects' before and after)
    // plays through the output: the transport shows it as playing, and its mix feeds the output
    // meters and the live spectrum as playback does. One audition plays at a time: one that
    // begins stops the other, and only the one playing reaches the meters.
    bool auditionPlaying() const { return audition_.playing; }
    // What the players of `owner`'s auditions hand their mix to on the render thread (their
    // output tap). It takes the mix only while `owner`'s audition plays, and never from two
    // players at once (a period that meets another in it is left out), without lock or allocation.
    std::function<void(const float* const*, std::uint32_t, std::uint32_t)> auditionTap(const QObject* owner);
    // `owner`'s audition started at `rate`; `stop` ends it when another audition begins or the
    // transport stops. Its end, or the owner's destruction, ends it here.
    void beginAudition(QObject* owner, double rate, std::function<void()> stop);
    void endAudition(const QObject* owner);
    void setPlaying(bool value) { publish(transport_.playing, value, &Studio::playingChanged); }
    bool followPlayhead() const { return transport_.followPlayhead; }
    void setFollowPlayhead(bool value) {
        publish(transport_.followPlayhead, value, &Studio::followPlayheadChanged);
    }
    double playbackSpeed() const { return transport_.playbackSpeed; }
    // Also sets the speed of a running playback.
    void setPlaybackSpeed(double value) {
        publish(transport_.playbackSpeed, value, &Studio::playbackSpeedChanged);
        if (livePlayer_) livePlayer_->setSpeed(value);
    }
    double listeningVolume() const { return transport_.listeningVolume; }
    // Also sets the volume of a running playback.
    void setListeningVolume(double value) {
        publish(transport_.listeningVolume, value, &Studio::listeningVolumeChanged);
        if (livePlayer_) livePlayer_->setVolume(value);
    }
    bool loop() const { return transport_.loop; }
    void setLoop(bool value) { publish(transport_.loop, value, &Studio::loopChanged); }
    bool loopWholeFile() const { return transport_.loopWholeFile; }
    void setLoopWholeFile(bool value) {
        publish(transport_.loopWholeFile, value, &Studio::loopWholeFileChanged);
    }
    bool compare() const { return transport_.compare; }
    void setCompare(bool value) { publish(transport_.compare, value, &Studio::compareChanged); }
    bool liveRackEnabled() const { return transport_.liveRackEnabled; }
    // Every assignment restarts a running playback with or without the rack.
    void setLiveRackEnabled(bool value);

    // Status and work in progress.
    const QString& status() const { return settings_.status; }
    void setStatus(const QString& value) { publish(settings_.status, value, &Studio::statusChanged); }
    bool busy() const { return settings_.busy; }
    void setBusy(bool value) { publish(settings_.busy, value, &Studio::busyChanged); }
    // Whether the work holding busy can be stopped (a project being opened or saved), and asking
    // it to: it then ends as cancelled (no tab added, no file replaced) and releases busy soon
    // after, on the main thread. Nothing happens while no such work runs.
    bool canCancelBusy() const { return bool(busyCancel_); }
    void cancelBusy();
    bool analysing() const { return settings_.analysing; }
    void setAnalysing(bool value) { publish(settings_.analysing, value, &Studio::analysingChanged); }
    const QImage& spectralImage() const { return settings_.spectralImage; }
    void setSpectralImage(const QImage& value) {
        publish(settings_.spectralImage, value, &Studio::spectralImageChanged);
    }
    int revision() const { return settings_.revision; }
    void setRevision(int value) { publish(settings_.revision, value, &Studio::revisionChanged); }

    // Processes, fades and envelope.
    double gain() const { return settings_.gain; }
    void setGain(double value) { publish(settings_.gain, value, &Studio::gainChanged); }
    double low() const { return settings_.low; }
    void setLow(double value) { publish(settings_.low, value, &Studio::lowChanged); }
    double mid() const { return settings_.mid; }
    void setMid(double value) { publish(settings_.mid, value, &Studio::midChanged); }
    double high() const { return settings_.high; }
    void setHigh(double value) { publish(settings_.high, value, &Studio::highChanged); }
    int selectedEQBand() const { return settings_.selectedEQBand; }
    void setSelectedEQBand(int value) {
        publish(settings_.selectedEQBand, value, &Studio::selectedEQBandChanged);
    }
    const QString& inspectorTab() const { return settings_.inspectorTab; }
    void setInspectorTab(const QString& value) {
        publish(settings_.inspectorTab, value, &Studio::inspectorTabChanged);
    }
    FadeShape fadeShape() const { return settings_.fadeShape; }
    void setFadeShape(FadeShape value) { publish(settings_.fadeShape, value, &Studio::fadeShapeChanged); }
    double fadeDuration() const { return settings_.fadeDuration; }
    void setFadeDuration(double value) {
        publish(settings_.fadeDuration, value, &Studio::fadeDurationChanged);
    }
    bool fadeWholeSelection() const { return settings_.fadeWholeSelection; }
    void setFadeWholeSelection(bool value) {
        publish(settings_.fadeWholeSelection, value, &Studio::fadeWholeSelectionChanged);
    }
    const std::vector<EnvelopePoint>& envelopePoints() const { return settings_.envelopePoints; }
    void setEnvelopePoints(const std::vector<EnvelopePoint>& value) {
        publish(settings_.envelopePoints, value, &Studio::envelopePointsChanged);
    }
    bool envelopeSmooth() const { return settings_.envelopeSmooth; }
    void setEnvelopeSmooth(bool value) {
        publish(settings_.envelopeSmooth, value, &Studio::envelopeSmoothChanged);
    }
    bool showEnvelope() const { return settings_.showEnvelope; }
    void setShowEnvelope(bool value) { publish(settings_.showEnvelope, value, &Studio::showEnvelopeChanged); }

    // Rack and preview.
    const std::optional<AudioClip>& previewClip() const { return rackPreview_.previewClip; }
    void setPreviewClip(const std::optional<AudioClip>& value) {
        publish(rackPreview_.previewClip, value, &Studio::previewClipChanged);
    }
    bool previewEnabled() const { return rackPreview_.previewEnabled; }
    void setPreviewEnabled(bool value) {
        publish(rackPreview_.previewEnabled, value, &Studio::previewEnabledChanged);
    }
    const QString& rackName() const { return rackPreview_.rackName; }
    void setRackName(const QString& value) {
        publish(rackPreview_.rackName, value, &Studio::rackNameChanged);
    }
    const std::optional<Uuid>& expandedEffect() const { return rackPreview_.expandedEffect; }
    void setExpandedEffect(const std::optional<Uuid>& value) {
        publish(rackPreview_.expandedEffect, value, &Studio::expandedEffectChanged);
    }
    const std::vector<RackEffect>& lastAppliedRack() const { return rackPreview_.lastAppliedRack; }
    void setLastAppliedRack(const std::vector<RackEffect>& value) {
        publish(rackPreview_.lastAppliedRack, value, &Studio::lastAppliedRackChanged);
    }

    // Clipboard and snapping.
    bool hasClipboard() const { return settings_.hasClipboard; }
    void setHasClipboard(bool value) { publish(settings_.hasClipboard, value, &Studio::hasClipboardChanged); }
    bool snapToZero() const { return settings_.snapToZero; }
    void setSnapToZero(bool value) { publish(settings_.snapToZero, value, &Studio::snapToZeroChanged); }

    // Loudness and noise.
    bool protectLoudnessTruePeak() const { return settings_.protectLoudnessTruePeak; }
    void setProtectLoudnessTruePeak(bool value) {
        publish(settings_.protectLoudnessTruePeak, value, &Studio::protectLoudnessTruePeakChanged);
    }
    const std::optional<AudioReport>& report() const { return settings_.report; }
    void setReport(const std::optional<AudioReport>& value) {
        publish(settings_.report, value, &Studio::reportChanged);
    }
    const QString& reportLabel() const { return settings_.reportLabel; }
    void setReportLabel(const QString& value) {
        publish(settings_.reportLabel, value, &Studio::reportLabelChanged);
    }
    const QString& loudnessMode() const { return settings_.loudnessMode; }
    void setLoudnessMode(const QString& value) {
        publish(settings_.loudnessMode, value, &Studio::loudnessModeChanged);
    }
    double loudnessTarget() const { return settings_.loudnessTarget; }
    void setLoudnessTarget(double value) {
        publish(settings_.loudnessTarget, value, &Studio::loudnessTargetChanged);
    }
    double peakCeiling() const { return settings_.peakCeiling; }
    void setPeakCeiling(double value) { publish(settings_.peakCeiling, value, &Studio::peakCeilingChanged); }
    bool limitPeaks() const { return settings_.limitPeaks; }
    void setLimitPeaks(bool value) { publish(settings_.limitPeaks, value, &Studio::limitPeaksChanged); }
    bool removeDC() const { return settings_.removeDC; }
    void setRemoveDC(bool value) { publish(settings_.removeDC, value, &Studio::removeDCChanged); }
    const std::optional<NoisePrint>& noiseProfile() const { return settings_.noiseProfile; }
    void setNoiseProfile(const std::optional<NoisePrint>& value) {
        publish(settings_.noiseProfile, value, &Studio::noiseProfileChanged);
    }
    double noiseReduction() const { return settings_.noiseReduction; }
    void setNoiseReduction(double value) {
        publish(settings_.noiseReduction, value, &Studio::noiseReductionChanged);
    }
    double noiseStrength() const { return settings_.noiseStrength; }
    void setNoiseStrength(double value) {
        publish(settings_.noiseStrength, value, &Studio::noiseStrengthChanged);
    }

    // Plain values: stored without telling anyone.
    const std::optional<TimeRange>& alternateZoom() const { return settings_.alternateZoom; }
    void setAlternateZoom(const std::optional<TimeRange>& value) { settings_.alternateZoom = value; }
    const std::optional<AudioClip>& clipboard() const { return settings_.clipboard; }
    void setClipboard(const std::optional<AudioClip>& value) { settings_.clipboard = value; }
    int reportRevision() const { return settings_.reportRevision; }
    void setReportRevision(int value) { settings_.reportRevision = value; }
    const std::optional<Uuid>& reportFile() const { return settings_.reportFile; }
    void setReportFile(const std::optional<Uuid>& value) { settings_.reportFile = value; }
    const std::optional<TimeRange>& reportRange() const { return settings_.reportRange; }
    void setReportRange(const std::optional<TimeRange>& value) { settings_.reportRange = value; }
    const std::optional<int>& reportChannel() const { return settings_.reportChannel; }
    void setReportChannel(const std::optional<int>& value) { settings_.reportChannel = value; }
    bool reportCompare() const { return settings_.reportCompare; }
    void setReportCompare(bool value) { settings_.reportCompare = value; }
    const std::optional<int>& reportPreview() const { return settings_.reportPreview; }
    void setReportPreview(const std::optional<int>& value) { settings_.reportPreview = value; }
    // The rack revision of the rendered preview heard now; none while the edit itself is heard.
    std::optional<int> heardPreview() const {
        if (compare() || !previewEnabled() || !previewClip()) return std::nullopt;
        return rackRevision();
    }
    const std::optional<AudioReport>& loudnessBefore() const { return settings_.loudnessBefore; }
    void setLoudnessBefore(const std::optional<AudioReport>& value) { settings_.loudnessBefore = value; }
    int loudnessComparisonRevision() const { return settings_.loudnessComparisonRevision; }
    void setLoudnessComparisonRevision(int value) { settings_.loudnessComparisonRevision = value; }
    const Uuid& analysisID() const { return settings_.analysisID; }
    void setAnalysisID(const Uuid& value) { settings_.analysisID = value; }
    const std::optional<double>& keyboardAnchor() const { return selection_.keyboardAnchor; }
    void setKeyboardAnchor(const std::optional<double>& value) { selection_.keyboardAnchor = value; }
    const Uuid& liveStartID() const { return transport_.liveStartID; }
    void setLiveStartID(const Uuid& value) { transport_.liveStartID = value; }
    double playbackStart() const { return transport_.playbackStart; }
    void setPlaybackStart(double value) { transport_.playbackStart = value; }
    double playbackEnd() const { return transport_.playbackEnd; }
    void setPlaybackEnd(double value) { transport_.playbackEnd = value; }
    float meter() const { return transport_.meter; }
    void setMeter(float value) { transport_.meter = value; }

    // Loudness jobs: normalise or measure the selection (or the whole file) in the background;
    // results arrive through report, the document and status. Defined in StudioLoudness.cpp, which
    // the tq_loudness target builds: callers link tq_loudness.
    void normalizeLoudness();
    void measureAudio();
    void cancelLoudness();
    void markReportContext();
    // The token of the running loudness job; set exactly while one runs.
    const std::shared_ptr<DirectCancellation>& loudnessCancellation() const { return loudnessCancellation_; }
    // The noise print of the selection, and spectral noise reduction of the selection or the whole
    // file with it; both in the background, busy meanwhile. Defined in StudioRestoration.cpp.
    void learnNoise();
    void reduceNoise();

    // Markers and the source format of the active document (none while no file is open), read
    // from its Session.
    const std::vector<Cue>& markers() const { return active().markers; }
    const std::optional<SourceAudioFormat>& sourceFormat() const { return active().sourceFormat; }
    // The active document's grid, or the default grid when it has none of its own.
    MusicalGrid musicGrid() const { return active().music.value_or(MusicalGrid{}); }
    // The markers of the open document `document`; none for a document that is not open. This and
    // the marker operations below are defined in StudioMarkers.cpp.
    const std::vector<Cue>& markersOf(const Uuid& document) const;
    // Replaces the markers of the open document `document` without an undo step (features that
    // write the list directly); only finite times are kept. Nothing happens for a document that
    // is not open.
    void setMarkersOf(const Uuid& document, std::vector<Cue> markers);
    // Marker operations; every change of a marker list goes through editMarkers as one settings
    // step under the key "markers-" + document id.
    void jumpMarker(bool forward);
    void addMarker();
    void editMarkers(const QString& label, const std::function<void(std::vector<Cue>&)>& change);
    void moveMarker(const Uuid& id, double time);
    void auditionMarker(double time);
    void selectMarkerRegion(std::optional<double> time = std::nullopt);
    void markSelectionEdges();

    // The quick fade and the wave gain previewed on the waveform, and the precision tools. Defined
    // in StudioWaveEdits.cpp. The fade and gain operations act only while canEdit() holds
    // (resetWaveCurve only needs busy to be false) and clamp their arguments, never refuse them.
    void beginWaveFade(bool fadeIn);
    void adjustWaveFade(bool fadeIn, double fraction);
    void bendWaveFade(bool fadeIn, double curve);
    void resetWaveCurve();
    void setWaveGain(double dB);
    void commitWaveGain();
    // Searches the audio on screen for its loudest sample in the background (busy meanwhile) and
    // moves the play head there.
    void locateSamplePeak();
    void reverseEnvelopeShape();
    void resetEnvelopeToUnity();
    // The selection edges, or the play head without a selection, to nearby zero crossings.
    void snapSelection();

    // The active document's grid, with undo (one settings step keyed by the document), and
    // snapping of the selection or play head to it. Defined in StudioMusicGrid.cpp.
    void updateMusicGrid(const std::function<void(MusicalGrid&)>& change);
    void snapToMusic();
    // Tempo, pitch and timing commands: each runs its audio work in the background and commits
    // one undoable edit. Defined in StudioMusical.cpp, which the tq_musical target builds: callers
    // link tq_musical.
    void transformMusic(double speed, double cents, bool preserve, std::optional<double> newTempo);
    void detectMusicalPitch();
    void tuneToNote();
    void detectTimingAnchors();
    void quantiseMusic();

    // Edit commands on the active document. Defined in StudioEditing.cpp.
    // Whether a length-changing edit may run now; says why not in status.
    bool structuralEditAllowed();
    void copySelection();
    void cutSelection();
    void pasteAudio();
    void deleteSelection();
    void trim();
    void prepareFadeCurve(bool fadeIn);
    void addEnvelopePoint();

    // The section arrangement of the active document. Defined in StudioSections.cpp. Every edit
    // but enableSections and chooseSection goes through changeSections: the edit is made on a copy
    // of the timeline, pruned, validated and its markers remapped here; the audio renders in the
    // background (busy meanwhile) and is committed as one undo step, unless another document has
    // become active by then.
    void enableSections();
    void chooseSection(const Uuid& id);
    void splitSection();
    // Moves the section to the place of timeline sample `target` in the order.
    void moveSection(const Uuid& id, int64_t target);
    // Moves the left (or right) edge of the section by `delta` source samples, within its source.
    void trimSection(const Uuid& id, bool left, int64_t delta);
    void duplicateSection();
    void removeSection();
    // Keeps only the selection (crop) or removes it, as sections.
    void selectionSectionEdit(bool crop);
    // Inserts the audio as a new section at the play head.
    void pasteSections(const AudioClip& clip);
    void changeSections(const QString& label, const std::function<void(SectionTimeline&)>& edit);
    // The lane's gesture in flight, made with the studio.
    SectionDragState& sectionDrag() { return *sectionDrag_; }
    // The settings form of each section a settings panel was made for, kept for the studio's life.
    const std::unordered_map<Uuid, SectionSettingsForm*>& sectionForms() const { return sectionForms_; }
    // The form of section `id`: the kept one, else a new one from that section of the active
    // arrangement (empty without one), kept from now on; its four fields are watched by the
    // settings history (once per form).
    SectionSettingsForm& sectionSettingsForm(const Uuid& id);
    // Applies the form of section `id` to that section as the edit "Section settings".
    void updateSection(const Uuid& id);

    // Navigation, zoom and small document operations. Defined in StudioNavigation.cpp.
    void seek(double time, bool extend);
    void nudge(double steps, bool extend, bool sample);
    void revealPlayhead();
    void setSelectionValue(double value, const QString& field);
    void fitSelection();
    void toggleZoom();
    void horizontalZoom(bool zoomIn, std::optional<double> anchor);
    void pinchZoom(double magnification, double anchor, bool vertical);
    void zoomY(bool zoomIn);
    // The audio an edit reads: the audio on screen, or only the selected channel of it.
    AudioClip editInput() const;
    QString formatSummary() const;
    void copyToNew();
    // The display name of a channel of the active document.
    QString channelName(int index) const;

    // The channel interpretation and the spatial operations. Defined in StudioSpatial.cpp.
    // Declares how the active document's channels are read (an undoable settings step; the samples
    // stay as they are). Ignored while busy, for a format the channel count does not fit, or for
    // the format already declared.
    void declareSpatial(SpatialFormat format);
    // "encode", "reduce", "stereo" or any other text (a conversion to `target`): computes a copy of
    // the whole audio on screen in the background (busy meanwhile) and opens it as a new tab.
    void spatialOperation(const QString& operation, SpatialFormat target);

    // The detailed analysis. Defined in StudioDetailedAnalysis.cpp.
    // The latest finished analysis: a snapshot of the region it measured, kept across edits and
    // cleared when another document is chosen or the last one closes.
    const std::optional<DetailedAnalysis>& detailedReport() const { return detailedReport_; }
    void setDetailedReport(const std::optional<DetailedAnalysis>& value);
    // Measures the selection (or the whole file) of the edited channel (or all) in the background.
    void inspectDetailed();
    // Writes detailedReport as CSV to a file chosen in a save panel.
    void exportAnalysis();

  signals:
    // Any published property changed.
    void changed();
    void sessionsChanged();
    void currentChanged();
    void selectionChanged();
    void selectedChannelChanged();
    // The rack's slots changed (rackChanged() names the live chain's update, not a signal).
    void rackSlotsChanged();
    void rackBypassedChanged();
    void rackTailChanged();

    // Selection.
    void selectedSectionChanged();
    void selectionDraggingChanged();
    void selectionGainDBChanged();
    void spectralBandChanged();
    void spectralGainChanged();
    void selectionInSamplesChanged();

    // Tools and view.
    void editorToolChanged();
    void verticalZoomChanged();
    void insertSecondsChanged();
    void viewportChanged();
    void modeChanged();

    // Appearance.
    void waveformColorChanged();
    void selectionColorChanged();
    void playheadColorChanged();
    void gridContrastChanged();
    void sourceAzimuthChanged();
    void sourceElevationChanged();

    // Window layout.
    void focusEditorChanged();
    void sidebarVisibleChanged();
    void rackDetachedChanged();
    void detachedSpectrumChanged();
    void vstBrowserVisibleChanged();
    void exportVisibleChanged();
    void quickActionsVisibleChanged();

    // Transport.
    void playingChanged();
    void auditionPlayingChanged();
    void followPlayheadChanged();
    void playbackSpeedChanged();
    void listeningVolumeChanged();
    void loopChanged();
    void loopWholeFileChanged();
    void compareChanged();
    void liveRackEnabledChanged();

    // Status and work in progress.
    void statusChanged();
    void busyChanged();
    // canCancelBusy() changed; said before the busy state it goes with begins, and after it ends.
    void busyCancellableChanged();
    void analysingChanged();
    void spectralImageChanged();
    void revisionChanged();

    // Processes, fades and envelope.
    void gainChanged();
    void lowChanged();
    void midChanged();
    void highChanged();
    void selectedEQBandChanged();
    void inspectorTabChanged();
    void fadeShapeChanged();
    void fadeDurationChanged();
    void fadeWholeSelectionChanged();
    void envelopePointsChanged();
    void envelopeSmoothChanged();
    void showEnvelopeChanged();

    // Rack and preview.
    void previewClipChanged();
    void previewEnabledChanged();
    void rackNameChanged();
    void expandedEffectChanged();
    void lastAppliedRackChanged();
    void lastProcessChanged();

    // Clipboard and snapping.
    void hasClipboardChanged();
    void snapToZeroChanged();

    // Loudness and noise.
    void protectLoudnessTruePeakChanged();
    void reportChanged();
    void detailedReportChanged();
    void reportLabelChanged();
    void loudnessModeChanged();
    void loudnessTargetChanged();
    void peakCeilingChanged();
    void limitPeaksChanged();
    void removeDCChanged();
    void noiseProfileChanged();
    void noiseReductionChanged();
    void noiseStrengthChanged();

  public slots:
    // One step of the 1/30 s timer: follows the live run, ends it at its end or on a failure.
    void tick();

  private:
    void installParameterHistory();
    // The three waveform colours: read at construction, stored at every change, watched for undo.
    void installColours();
    // Stores a published value and announces it when it differs.
    template <class T, class Signal> bool publish(T& field, const T& value, Signal signal) {
        if (sameValue(field, value)) return false;
        field = value;
        emit(this->*signal)();
        emit changed();
        return true;
    }
    void documentsEdited();
    void undoOrRedo(bool undoing);
    // Says in the status line that a commit removed older undo steps for the memory bound.
    void tellHistoryTrimmed();

    DocumentList documents_;
    SelectionState selection_;
    TransportState transport_;
    RackPreviewState rackPreview_;
    StudioSettings settings_;
    PlaybackPosition* playbackPosition_;
    ParameterTracker* parameterHistory_;
    LocalSettingsHistory* globalSettingsHistory_;
    MusicTools* musicTools_;
    QTimer* timer_;
    std::shared_ptr<DirectCancellation> loudnessCancellation_;

    // Live playback.
    struct LiveStart;
    void finishLiveStart(const std::shared_ptr<LiveStart>& start);
    void releaseStartBusy();
    // The status texts of a start under way and of a running playback (with or without the rack),
    // which a stop replaces.
    static const QString& startingStatus();
    static const QString& playingStatus(bool rack);
    std::unique_ptr<LiveRackPlayer> livePlayer_;
    // The live spectra (StudioAnalyser.cpp): made once, fed by the tick, begun by a start, idled
    // by a stop.
    void installSpectra();
    void feedSpectra();
    void beginSpectra(double rate, const QString& source);
    void idleSpectra();
    LiveSpectrumModel* liveSpectrum_ = nullptr;
    LiveSpectrumModel* repairSpectrum_ = nullptr;
    // An audition's output: whether one plays, and the ring its player's tap fills for the meters.
    void feedAudition();
    struct AuditionGate;
    struct {
        bool playing = false;
        std::shared_ptr<TqSpectrumRing> ring;
        std::shared_ptr<AuditionGate> gate;
        const QObject* owner = nullptr;
        std::function<void()> stop;
        QMetaObject::Connection ownerGone;
    } audition_;
    RepairMasterSettings* repairSettings_ = nullptr;
    std::shared_ptr<RepairAudio> repairAudio_;
    LiveVSTStore liveVSTs_;
    std::optional<AuditionPlan> auditionPlan_;
    std::unordered_map<Uuid, SelectionBookmark> selectionBookmarks_;
    // The start that set busy (and so may clear it), while it holds it.
    std::optional<Uuid> busyStart_;
    // Stops the cancellable work holding busy; empty while none runs.
    std::function<void()> busyCancel_;
    // Gives up the session being opened, if one holds busy: its result is dropped when it comes.
    std::function<void()> abandonProjectOpening_;
    void setBusyCancel(std::function<void()> cancel);

    // Project files (StudioProject.cpp): the projects opened one after another, each when the one
    // before has ended, then one load() of `audio`; and what an opened project adds to the studio.
    void openProjects(QList<QUrl> projects, QList<QUrl> audio);
    void addOpenedProject(const QUrl& url, const Project& project);

    // Rack plug-ins, recipes and per-document racks.
    VST3Manager* vstPlugins_;
    RackPluginManager* rackPlugins_;
    AudioExportModel* exportModel_;
    std::optional<ProcessRecipe> lastProcess_;
    std::unordered_map<Uuid, DocumentRackState> documentRacks_;
    std::optional<Uuid> rackOwner_;
    std::shared_ptr<RecentItems> recents_ = RecentItems::shared();
    SectionDragState* sectionDrag_ = nullptr;
    std::unordered_map<Uuid, SectionSettingsForm*> sectionForms_;
    AudioRecorder* recorder_ = nullptr;
    std::optional<DetailedAnalysis> detailedReport_;
    QuickActionModel* quickActions_ = nullptr;
    ComparisonBench* comparisonController_ = nullptr;
    RackViewUpdates* rackViewUpdates_ = nullptr;
    // The read preloadDroppedFiles() started, until a load() takes it over; its thread, and when
    // that thread has ended. The destructor stops the thread and waits a second at most for it (a
    // read stuck on a stalled file system never holds the program's exit).
    struct Preload;
    std::shared_ptr<Preload> preload_;
    std::jthread preloadThread_;
    std::shared_future<void> preloadEnded_;
    // The read preloadBeforeStudio() began, until a studio takes it over.
    struct LaunchPreload;
    static LaunchPreload& launchPreload();
    // Starts the read of `preload` on a thread of its own; `ended` is set when that thread ends.
    static std::jthread startPreload(const std::shared_ptr<Preload>& preload,
                                     std::shared_future<void>& ended);
    // Set by cancelOpening() for the load() under way, which then hands over nothing.
    std::shared_ptr<std::atomic<bool>> loadCancelled_;
};

} // namespace tq
