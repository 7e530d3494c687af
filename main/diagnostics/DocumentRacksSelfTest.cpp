// "--test-document-racks": every open file keeps its own effects rack (effects, order, parameters,
// bypass, tail and name) across switches; a new file starts empty; rack changes undo and redo per
// file; closing an inactive, the current or the last file leaves the right rack or none; and a
// project written before per-file racks existed still decodes. In memory only: no file is written
// and the recent items live in a store of their own.
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

namespace tq {

namespace {

void checkDocumentRacks(bool condition, const char* failure) {
    if (!condition) throw pluginError(failure);
}

// As the rack views do: the new rack, then the preview dropped and the live chain told.
void editRack(Studio& studio, const std::vector<RackEffect>& rack) {
    studio.setRack(rack);
    studio.invalidatePreview();
    studio.rackChanged();
}

std::vector<Uuid> slotIDs(const std::vector<RackEffect>& rack) {
    std::vector<Uuid> ids;
    for (const RackEffect& effect : rack)
        ids.push_back(effect.id);
    return ids;
}

const RackEffect& firstSlot(const Studio& studio) {
    hardCheck(!studio.rack().empty());
    return studio.rack().front();
}

} // namespace

void documentRacksSelfTest() {
    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>(nullptr));

    const AudioClip audio = AudioClip::fromSamples({Samples(4096, 0.1f)}, 48000);
    setDocuments(studio, {"A.wav", "B.wav", "C.wav"}, audio);

    // 1-2: A's rack.
    studio.choose(0, true);
    editRack(studio, {RackEffect(EffectKind::eq), RackEffect(EffectKind::delay)});
    std::vector<RackEffect> rack = studio.rack();
    rack[0].values["low"] = 4;
    editRack(studio, rack);
    rack[1].enabled = false;
    editRack(studio, rack);
    studio.setRackName(QStringLiteral("A chain"));
    studio.setRackBypassed(true);
    studio.invalidatePreview();
    studio.rackChanged();
    studio.setRackTail(true);
    studio.invalidatePreview();
    const std::vector<Uuid> aSlots = slotIDs(studio.rack());

    // 3: no switch while a plug-in loads.
    studio.setBusy(true);
    checkDocumentRacks(!studio.choose(1, true) && studio.current() == 0, "Switch allowed during plug-in loading");

    // 4: B starts with an empty rack.
    studio.setBusy(false);
    studio.choose(1, true);
    checkDocumentRacks(studio.rack().empty() && !studio.rackBypassed() && !studio.rackTail(),
          "New file inherited another file's rack");

    // 5-6: B's rack, then back to A.
    editRack(studio, {RackEffect(EffectKind::reverb)});
    studio.setRackName(QStringLiteral("B chain"));
    studio.choose(0, true);
    hardCheck(studio.rack().size() >= 2);
    checkDocumentRacks(slotIDs(studio.rack()) == aSlots && studio.rack()[0].value("low") == 4 &&
              !studio.rack()[1].enabled && studio.rackBypassed() && studio.rackTail() &&
              studio.rackName() == QStringLiteral("A chain"),
          "A rack state not restored");

    // 7: B as it was left.
    studio.choose(1, true);
    checkDocumentRacks(studio.rack().size() == 1 && firstSlot(studio).kind == EffectKind::reverb &&
              studio.rackName() == QStringLiteral("B chain"),
          "B state was overwritten");

    // 8: one input event of the user changes B's reverb mix.
    {
        ParameterUndoContext::OneStep event(&studio.parameterHistory());
        std::vector<RackEffect> changed = studio.rack();
        changed[0].values["mix"] = 51;
        editRack(studio, changed);
    }

    // 9-10: the change undoes and redoes on B after switching away and back.
    studio.choose(0, true);
    studio.choose(1, true);
    studio.undo();
    checkDocumentRacks(firstSlot(studio).value("mix") != 51, "Per-file rack undo failed");
    studio.redo();
    checkDocumentRacks(firstSlot(studio).value("mix") == 51, "Per-file rack redo failed");

    // 11: closing A, which is not current, leaves B's rack alone.
    hardCheck(!studio.sessions().empty());
    studio.closeTab(studio.sessions().front().id, false);
    checkDocumentRacks(studio.active().name == QStringLiteral("B.wav") && firstSlot(studio).value("mix") == 51,
          "Closing earlier inactive tab changed active rack");

    // 12: C, now second of two, never had a rack.
    studio.choose(1, true);
    checkDocumentRacks(studio.rack().empty(), "C inherited B rack");

    // 13: closing C brings back B's rack.
    studio.closeTab(studio.active().id, false);
    checkDocumentRacks(studio.active().name == QStringLiteral("B.wav") && !studio.rack().empty() &&
              firstSlot(studio).value("mix") == 51,
          "Closing active tab did not restore remaining rack");

    // 14: closing the last file leaves nothing behind.
    studio.closeTab(studio.active().id, false);
    checkDocumentRacks(studio.rack().empty() && studio.documentRacks().empty() && !studio.rackOwner(),
          "Closing last file leaked rack");

    // 15: a project from before per-file racks.
    Project legacy;
    legacy.name = QStringLiteral("legacy");
    legacy.rate = 48000;
    legacy.original = audio.channels;
    legacy.edited = audio.channels;
    const Project decoded = Project::decode(legacy.encoded());
    checkDocumentRacks(!decoded.rackBypassed, "Legacy project compatibility");

    printLine("PASS: independent racks, parameters, order, bypass, tail, names, undo/redo across switching, "
              "close inactive/current/last, legacy project decoding");
}

} // namespace tq
