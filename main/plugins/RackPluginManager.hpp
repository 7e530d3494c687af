#pragma once
// RackPluginManager: the model through which the user finds installed LV2 effects and adds one to
// the rack, and through which the running units of the rack's LV2 slots are kept in step with the
// rack. It owns those units by slot identity (the live rack start and rack Apply reuse and
// register them, so an editor and a render work on one unit), the editor state of opened slots,
// and the slots whose editors were hidden for a render. Its capture() is the one entry through
// which saving, per-document racks and Apply write every live plug-in's state (live VST3
// instances, VST3 editor sessions, then LV2 units) into the rack.
//
// Main thread: every method and field; add() and open() make their unit on a plug-in thread and
// return in one queued call, or give the plug-in up once a call of it is past its deadline
// (PluginCalls).
#include "platform/lv2/LV2World.hpp"

#include <QObject>
#include <QSize>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "platform/lv2/EffectUnit.hpp"
#include "platform/lv2/PluginCalls.hpp"
#endif

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <vector>

namespace tq {

class Studio;

// A unit's own editor once made (an LV2 UI, made by the plug-in views). Freed on the main thread,
// always before the unit it edits.
class RackPluginEditorController {
  public:
    virtual ~RackPluginEditorController() = default;
};

// The editor state of one opened slot editor; it outlives the editor's window, so reopening shows
// the same controller at the same size with the same status line.
struct RackPluginEditorModel {
    std::unique_ptr<RackPluginEditorController> controller;
    double width = 760;
    double height = 500;
    QString message = QStringLiteral("Opening plug-in editor…");
};

class RackPluginManager;

// What the caller of runPluginWork may keep of the work under way. Main thread.
class PluginWork {
  public:
    // True once `finish` or `late` was called, or the work was given up.
    bool settled() const;
    // Gives the work up unless it settled: neither `finish` nor `late` is called, the thread is
    // left to the plug-in and its outcome dropped (a render stops at its next block). True when
    // this call gave it up.
    bool giveUp();

  private:
    struct Job;
    explicit PluginWork(std::shared_ptr<Job> job) : job_(std::move(job)) {}
    std::shared_ptr<Job> job_;
    friend PluginWork runPluginWork(QObject*, std::function<void()>, std::function<void()>,
                                    std::function<void(const PluginWatch::Overdue&)>);
};

// Runs `work` (which calls into a plug-in) on a plug-in thread and then `finish` on the main
// thread; when a plug-in call of `work` runs past its deadline, `late` gets that call on the main
// thread instead and the thread is left to the plug-in. `context` going away drops both.
PluginWork runPluginWork(QObject* context, std::function<void()> work, std::function<void()> finish,
                         std::function<void(const PluginWatch::Overdue&)> late);

// What the plug-in views do for the manager: the tool windows of the browser and of the slot
// editors. Set once by the views; while unset (the models alone, command-line modes) nothing is
// shown and the operations do only their model steps.
struct RackPluginPresenter {
    // Shows (or brings forward) the "Add rack plug-in" tool.
    std::function<void(RackPluginManager&, Studio&)> showBrowser;
    std::function<void()> closeBrowser;
    // Shows the slot's editor tool around editors[id] and asks for the unit's own editor.
    std::function<void(RackPluginManager&, const RackEffect&, Studio&)> showEditor;
    // Closes the slot's editor window and forgets it.
    std::function<void(const Uuid&)> closeEditor;
    // Orders a slot's editor window out; true when it was visible.
    std::function<bool(const Uuid&)> hideEditor;
    std::function<void(const Uuid&)> restoreEditor;
};

class RackPluginManager : public QObject {
    Q_OBJECT
  public:
    explicit RackPluginManager(QObject* parent = nullptr);
    ~RackPluginManager() override;

    // Published.
    std::vector<LV2PluginInfo> components;
    // Installed but not offered: damaged bundles with their folders, plug-ins that need a host
    // feature this program lacks (LV2World::unavailable()).
    std::vector<QString> unavailable;
    int selected = 0;
    QString message = QString::fromUtf8(idleMessage);
    // Not published.
    std::map<Uuid, std::shared_ptr<EffectUnit>> units;
    std::map<Uuid, RackPluginEditorModel> editors;
    std::vector<Uuid> hidden;
    // Plug-in slots (LV2 and VST3) refused after a failure of their plug-in (a call past its
    // deadline, a crash in the helper), with the reason: not played live nor rendered until the
    // user turns the slot on again (clearFailure()).
    std::map<Uuid, std::string> failed;
    void clearFailure(const Uuid& id);

    // Looks at the installed LV2 effects afresh and publishes them, sorted by name. Blocks for
    // the look (the trial of new bundles takes seconds): never on the main thread of the window.
    void scan();
    // The first look, on the global thread pool: the list is published in one queued call, unless
    // a scan() came first. Several calls while one is under way start one look.
    void scanInBackground();
    // A fresh look on the global thread pool (Rescan), finding bundles installed since the last;
    // asked for during a look, it follows that one.
    void rescan();
    // True from scanInBackground() or rescan() until its list was published or dropped.
    bool scanningInBackground() const { return backgroundScan_; }
    // By name, case-insensitive in the user's locale; equal names keep their order.
    static std::vector<LV2PluginInfo> sortedByName(std::vector<LV2PluginInfo> components);
    // Adds the selected component as a new slot; returns at once.
    void add(Studio& studio);
    // The slot's running unit: the registered one, else a new one with the slot's stored state
    // restored and registered. Throws.
    std::shared_ptr<EffectUnit> ready(const RackEffect& effect, Studio& studio);
    void registerUnit(std::shared_ptr<EffectUnit> unit, const Uuid& id);
    // Shows the "Add rack plug-in" tool, starting the first look when nothing is listed; not while
    // busy.
    void browse(Studio& studio);
    // Opens (or brings forward) the editor of an LV2 slot: busy while its unit is made and
    // restored, "Could not open …" in the status when that fails. Returns at once.
    void open(const RackEffect& effect, Studio& studio);
    // The same, after the studio's current work when it is busy: adding a slot while the rack
    // plays restarts the live rack, which holds the studio busy for a moment.
    void openWhenIdle(const RackEffect& effect, Studio& studio);
    // A write of the slot's own editor to a control port: the unit's parameter changes, and a held
    // preview is dropped later on the main thread when the studio still exists and is idle.
    void portWritten(const Uuid& id, std::uint32_t port, float value, Studio& studio);
    // Around rack Apply: the visible editor windows of live units go out and come back.
    void hideEditors();
    void restoreEditors();

    static RackPluginPresenter& presenter();

    // The editor's size for a UI: per side the preferred size when above 100, else the frame's
    // when above 100, else 760 × 500.
    static QSizeF editorSize(QSizeF preferred, QSizeF frame);
    // The editor window's content size for an editor of `size`: width max(size + 36, 500) and
    // height size + 120, both within the screen's visible area less 60 × 80 (1380 × 820 without
    // a screen).
    static QSize editorWindowSize(QSizeF size, std::optional<QSize> visibleArea);
    // The tool title of a slot's editor: "Rack plug-in · " and the upper-case UUID.
    static QString editorTitle(const Uuid& id);
    // The slot's display name: its VST3 or LV2 descriptor's name, else its kind's.
    static QString displayName(const RackEffect& effect);
    // "Slot N, NAME: its saved state is invalid." for the first LV2 slot of `rack` whose stored
    // state its plug-in would refuse (savedStateProblem), so that opening a file tells it.
    static std::optional<QString> savedStateProblem(const std::vector<RackEffect>& rack);
    // "Slot N, NAME" for the slot at `index` (from 0) of the rack, as failures name it.
    static QString slotLabel(std::size_t index, const RackEffect& effect);
    static constexpr const char* browserTitle = "Add rack plug-in";
    static constexpr const char* idleMessage = "Choose an installed LV2 effect to add to the rack.";
    // Whether `message` tells of a load or an add (it is neither the idle line nor the count of
    // the last scan), which the plug-in library panel shows.
    bool messageIsNews() const;
    static constexpr const char* noEditorMessage =
        "This effect does not supply a graphical editor. You can still load a rack preset containing its "
        "settings.";
    static constexpr const char* readyMessage = "Play to hear changes immediately. Apply commits the rack.";
    // Writes the state of every live plug-in into the rack; throws (the rack then stays as it was
    // before the LV2 slots were looked at).
    void capture(Studio& studio);
    // Forgets units and editor state of slots that are no longer LV2 slots of `rack`.
    void reconcile(const std::vector<RackEffect>& rack);

  signals:
    void changed();

  private:
    void publishComponents(std::vector<LV2PluginInfo> found, std::vector<std::string> refused);
    void startLook(bool fresh);
    bool backgroundScan_ = false;
    bool rescanPending_ = false;
    QString listing_;
};

} // namespace tq
