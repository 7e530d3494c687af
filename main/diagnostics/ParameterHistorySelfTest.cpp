// "--test-parameters": the settings history end to end on real models without a window. Every
// built-in effect parameter undoes and redoes exactly; a drag is one step, another control a second;
// a new edit drops the redo branch; the musical, repair, spectrum, grid and selection-gain settings
// undo with the document; batch tagging and the loop builder keep their own histories; settings
// steps and audio edits share one order; playback and analysis add no step. Nothing is written.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterTracker.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/loops/LoopBuilderState.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <memory>
#include <string>

namespace tq {
namespace {

void check(bool condition, const std::string& label) {
    if (!condition) throw pluginError("Parameter history: " + label);
}

// One simulated user action: a fresh input event with recording open, the previous state put back.
template <class Change> void inputEvent(Change&& change) {
    const bool saved = ParameterUndoContext::active;
    ParameterUndoContext::event = Uuid::random();
    ParameterUndoContext::active = true;
    change();
    ParameterUndoContext::active = saved;
}

// So that the next change cannot join an earlier step.
void endGroup(Studio& studio) {
    studio.parameterHistory().activeGroup = nullptr;
}

// As the rack panel changes the rack.
void editRack(Studio& studio, const std::vector<RackEffect>& rack) {
    studio.setRack(rack);
    studio.invalidatePreview();
    studio.rackChanged();
}

void emptyHistories(Studio& studio) {
    std::vector<Session> sessions = studio.sessions();
    hardCheck(studio.current() >= 0 && size_t(studio.current()) < sessions.size());
    sessions[size_t(studio.current())].history.clear();
    sessions[size_t(studio.current())].redo.clear();
    studio.setSessions(std::move(sessions));
}

bool exactly(const std::optional<TimeRange>& range, double lower, double upper) {
    return range && range->lower == lower && range->upper == upper;
}

std::unique_ptr<Studio> quietStudio() {
    auto studio = std::make_unique<Studio>();
    studio->timer()->stop();
    studio->setRecents(std::make_shared<RecentItems>(nullptr));
    return studio;
}

} // namespace

void parameterHistorySelfTest() {
    const AudioClip fixture = AudioClip::fromSamples({Samples(4800, 0.25f)}, 48000);
    std::unique_ptr<Studio> owner = quietStudio();
    Studio& studio = *owner;
    Session document;
    document.name = QStringLiteral("Parameters");
    document.original = fixture;
    document.clip = fixture;
    studio.setSessions({document});
    studio.choose(0, true);

    // 1. Every parameter of every built-in kind.
    int count = 0;
    for (const EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin() || kind.parameters().empty()) continue;
        editRack(studio, {RackEffect(kind)});
        for (const EffectParameter& parameter : kind.parameters()) {
            emptyHistories(studio);
            endGroup(studio);
            const std::vector<RackEffect> before = studio.rack();
            const double target =
                parameter.initial == parameter.range.upper ? parameter.range.lower : parameter.range.upper;
            inputEvent([&] {
                std::vector<RackEffect> rack = studio.rack();
                rack.front().values[parameter.id] = target;
                editRack(studio, rack);
            });
            const std::vector<RackEffect> after = studio.rack();
            const std::string name = std::string(kind.rawValue()) + " / " + parameter.title;
            check(studio.canUndo(), name + " has Undo");
            studio.undo();
            check(studio.rack() == before, name + " restores exactly");
            studio.redo();
            check(studio.rack() == after, name + " Redo");
        }
        count += int(kind.parameters().size());
    }

    // 2–5. A slider drag, a separate control, undo order and the redo branch.
    editRack(studio, {RackEffect(EffectKind::compressor)});
    emptyHistories(studio);
    endGroup(studio);
    const std::vector<RackEffect> dragStart = studio.rack();
    for (const double threshold : {-20.0, -21.0, -22.0, -23.0})
        inputEvent([&] {
            std::vector<RackEffect> rack = studio.rack();
            rack.front().values["threshold"] = threshold;
            editRack(studio, rack);
        });
    check(studio.active().history.size() == 1, "Slider movement is a single undo step");
    inputEvent([&] {
        std::vector<RackEffect> rack = studio.rack();
        rack.front().values["ratio"] = 8;
        editRack(studio, rack);
    });
    check(studio.active().history.size() == 2, "Different rack parameters are separate undo steps");
    studio.undo();
    check(!studio.rack().empty() && studio.rack().front().value("threshold") == -23 &&
              studio.rack().front().value("ratio") == dragStart.front().value("ratio"),
          "Undo ratio retains threshold");
    studio.undo();
    check(studio.rack() == dragStart, "Undo threshold returns to drag start");
    studio.redo();
    endGroup(studio);
    inputEvent([&] {
        std::vector<RackEffect> rack = studio.rack();
        rack.front().enabled = false;
        editRack(studio, rack);
    });
    check(!studio.canRedo(), "New parameter edit clears redo branch");
    studio.undo();
    check(!studio.rack().empty() && studio.rack().front().enabled, "Bypass undo");

    // 6. Two controls changed by one action.
    endGroup(studio);
    const double semitones = studio.musicTools().semitones(), cents = studio.musicTools().cents();
    inputEvent([&] {
        studio.musicTools().setSemitones(7);
        studio.musicTools().setCents(25);
    });
    studio.undo();
    check(studio.musicTools().semitones() == semitones && studio.musicTools().cents() == cents,
          "Multi-control action undone together");
    studio.redo();
    check(studio.musicTools().semitones() == 7 && studio.musicTools().cents() == 25, "Multi-control redo");

    // 7. Repair controls.
    endGroup(studio);
    inputEvent([&] {
        studio.repairSettings().setWidths({0, 110, 140});
        studio.repairSettings().setMix(55);
    });
    studio.undo();
    check(studio.repairSettings().widths() == std::vector<double>{100, 100, 100} &&
              studio.repairSettings().mix() == 30,
          "Repair controls Undo");
    studio.redo();
    check(studio.repairSettings().widths() == std::vector<double>{0, 110, 140}, "Repair controls Redo");

    // 8. The analyser's size.
    const int size = studio.repairSpectrum().size();
    endGroup(studio);
    inputEvent([&] { studio.repairSpectrum().setSize(8192); });
    studio.undo();
    check(studio.repairSpectrum().size() == size, "FFT settings Undo");

    // 9. The document's grid.
    const MusicalGrid grid = studio.active().music.value_or(MusicalGrid{});
    endGroup(studio);
    inputEvent([&] {
        studio.updateMusicGrid([](MusicalGrid& change) {
            change.bpm = 170;
            change.swing = 0.3;
        });
    });
    studio.undo();
    check(studio.active().music.value_or(MusicalGrid{}) == grid, "Musical grid Undo");

    // 10. The selection gain keeps the selection it was set on.
    studio.setSelection(TimeRange{0.01, 0.03});
    endGroup(studio);
    inputEvent([&] {
        studio.setSelectionGainDB(-8);
        studio.updateSelectionGainPreview();
    });
    studio.setSelection(TimeRange{0.04, 0.06});
    studio.undo();
    studio.redo();
    check(exactly(studio.selection(), 0.01, 0.03) && studio.selectionGainDB() == -8,
          "Gain history restores its own selection scope");

    // 11. A settings step then an audio edit, undone and redone in order.
    endGroup(studio);
    const double gain = studio.gain();
    inputEvent([&] { studio.setGain(-6); });
    const AudioClip processed = fixture.processed(std::nullopt, "Gain", -6);
    inputEvent([&] { studio.commit(QStringLiteral("Apply gain"), processed); });
    studio.undo();
    check(sameSamples(studio.active().clip, fixture) && studio.gain() == -6,
          "Undo Apply restores audio before parameter edits");
    studio.undo();
    check(studio.gain() == gain, "Next Undo restores gain setting");
    studio.redo();
    studio.redo();
    check(sameSamples(studio.active().clip, processed), "Redo settings then audio");

    // 12. Playback and analysis.
    const size_t length = studio.active().history.size();
    studio.liveSpectrum().setBefore({-20.0f});
    if (studio.playhead() != 0.04) studio.setPlayhead(0.04);
    studio.setMeter(0.2f);
    studio.setStatus(QStringLiteral("Meter tick"));
    check(studio.active().history.size() == length, "Playback and analysis do not pollute history");

    // 13. Batch tagging keeps its own history.
    {
        MetadataModel metadata;
        inputEvent([&] {
            metadata.setValues({{"INAM", "Title"}});
            metadata.setEnabled({"INAM"});
            metadata.setIncludeArtwork(true);
        });
        metadata.settingsHistory().undo();
        check(metadata.values().empty() && metadata.enabled().empty() && !metadata.includeArtwork(),
              "Batch metadata draft undo");
        metadata.settingsHistory().redo();
        check(metadata.values().count("INAM") && metadata.values().at("INAM") == "Title",
              "Batch metadata redo");
    }

    // 14. So does the loop builder.
    {
        LoopBuilderState loops(fixture, QStringLiteral("Loop"), std::nullopt);
        const LoopRecipe noted = loops.recipe();
        inputEvent([&] {
            LoopRecipe recipe = loops.recipe();
            recipe.start = 0.01;
            loops.setRecipe(recipe);
            recipe = loops.recipe();
            recipe.crossfadeMS = 3;
            loops.setRecipe(recipe);
        });
        loops.settingsHistory().undo();
        check(loops.recipe() == noted, "Loop recipe undo");
        loops.settingsHistory().redo();
        check(loops.recipe().start == 0.01 && loops.recipe().crossfadeMS == 3, "Loop recipe redo");
    }

    // 15. Without an open file the global history still undoes settings.
    {
        std::unique_ptr<Studio> empty = quietStudio();
        inputEvent([&] { empty->setListeningVolume(0.3); });
        empty->undo();
        check(empty->listeningVolume() == 1, "Settings undo without an open file");
    }

    printLine(
        ("PASS: " + std::to_string(count) +
         " built-in effect parameters Undo/Redo, slider grouping, independent controls, bypass, music, "
         "repair, FFT, grid, selection scope, Apply ordering, metadata, loops and empty-editor settings.")
            .c_str());
}

} // namespace tq
