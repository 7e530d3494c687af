#pragma once
// RackPluginManager: the model through which the user finds installed LV2 effects and adds one to
// the rack, and through which the running units of the rack's LV2 slots are kept in step with the
// rack. It owns those units by slot identity (the live rack start and rack Apply reuse and
// register them, so an editor and a render work on one unit), the editor state of opened slots,
// and the slots whose editors were hidden for a render. Its capture() is the one entry through
// which saving, per-document racks and Apply write every live plug-in's state (live VST3
// instances, VST3 editor sessions, then LV2 units) into the rack.
//
// Main thread: every method and field; add() makes its unit on the global thread pool and
// returns in one queued call.
#include "platform/lv2/LV2World.hpp"

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "platform/lv2/EffectUnit.hpp"
#endif

#include <map>
#include <memory>
#include <vector>

namespace tq {

class Studio;

// The editor state of one opened slot editor (its window comes with the editor views).
struct RackPluginEditorModel {
    double width = 760;
    double height = 500;
    QString message = QStringLiteral("Opening plug-in editor…");
};

class RackPluginManager : public QObject {
    Q_OBJECT
  public:
    explicit RackPluginManager(QObject* parent = nullptr);
    ~RackPluginManager() override;

    // Published.
    std::vector<LV2PluginInfo> components;
    int selected = 0;
    QString message = QStringLiteral("Choose an installed LV2 effect to add to the rack.");
    // Not published.
    std::map<Uuid, std::shared_ptr<EffectUnit>> units;
    std::map<Uuid, RackPluginEditorModel> editors;
    std::vector<Uuid> hidden;

    // Reloads the installed LV2 effects, sorted by name.
    void scan();
    // By name, case-insensitive in the user's locale; equal names keep their order.
    static std::vector<LV2PluginInfo> sortedByName(std::vector<LV2PluginInfo> components);
    // Adds the selected component as a new slot; returns at once.
    void add(Studio& studio);
    // The slot's running unit: the registered one, else a new one with the slot's stored state
    // restored and registered. Throws.
    std::shared_ptr<EffectUnit> ready(const RackEffect& effect, Studio& studio);
    void registerUnit(std::shared_ptr<EffectUnit> unit, const Uuid& id);
    // Writes the state of every live plug-in into the rack; throws (the rack then stays as it was
    // before the LV2 slots were looked at).
    void capture(Studio& studio);
    // Forgets units and editor state of slots that are no longer LV2 slots of `rack`.
    void reconcile(const std::vector<RackEffect>& rack);

  signals:
    void changed();
};

} // namespace tq
