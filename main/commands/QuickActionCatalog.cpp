// Studio's command catalogue: the fixed commands, one command per effect kind that adds it to the
// rack, and one per open document that switches to it. Rebuilt on every read from Studio's state
// in memory (no file access), so the availability flags and the repeat title are a snapshot.
#include "main/app/ToolWindows.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/musical/views/MusicalToolsPanel.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"

#include <QPointer>

namespace tq {

namespace {

// A run that calls `operation` on the studio while it exists.
std::function<void()> calling(Studio& studio, std::function<void(Studio&)> operation) {
    return [guarded = QPointer<Studio>(&studio), operation = std::move(operation)] {
        if (guarded) operation(*guarded);
    };
}

// Adds a new slot of `kind` through the effects library's adder, which opens its controls in the
// inspector and checks again what the listing promised (open, idle, a free slot, and no A/B
// compare): the palette may run a listed command long after the list was built, and a blind append
// would grow the rack past its slots or change it under a running job. The docks are then shown.
void addEffect(Studio& studio, EffectKind kind) {
    if (BuiltInEffectsPanel::add(studio, kind)) studio.setFocusEditor(false);
}

ProcessRecipe basic(const char* operation, double amount) {
    return ProcessRecipe{ProcessRecipe::Basic{operation, amount}};
}

} // namespace

std::vector<QuickAction> Studio::quickActionCatalog() {
    const bool open = hasFile();
    const bool editable = canEdit();
    const bool idle = !busy();
    const bool selected = selection().has_value();
    const bool allChannels = !selectedChannel().has_value();
    const bool noPreview = !previewEnabled();
    const auto run = [this](std::function<void(Studio&)> operation) {
        return calling(*this, std::move(operation));
    };
    // Commands whose tool this build does not have yet: listed with their availability, no run.
    const std::function<void()> missing;

    std::vector<QuickAction> list;
    list.reserve(58 + sessions().size());
    const auto add = [&list](const char* id, const QString& title, const char* category, const char* hint,
                             bool available, std::function<void()> action) {
        list.push_back(QuickAction{QString::fromUtf8(id), title, QString::fromUtf8(category),
                                   QString::fromUtf8(hint), available, std::move(action)});
    };
    const auto title = [](const char* utf8) { return QString::fromUtf8(utf8); };

    add("save-session", title("Save session…"), "File", "Audio, chains and snapshots", open && idle,
        run([](Studio& s) { s.saveProject(); }));
    add("open-session", title("Open session…"), "File", "Restore a saved project", idle,
        run([](Studio& s) { s.openProject(); }));
    add("devices", title("Recording & audio devices…"), "Capture", "Input and output setup", idle,
        run([](Studio& s) { s.showAudioDevices(); }));
    add("repair", title("Repair & mastering…"), "Tools", "Restoration and finishing", open && idle,
        run([](Studio& s) { s.showRepairMaster(); }));
    add("tempo", title("Tempo, pitch & musical grid…"), "Timing", "Musical editing", open && idle,
        run([](Studio& s) { s.showMusicalTools(); }));
    add("normalise", title("Loudness & gain workspace"), "Levels", "Measure and adjust targets", open && idle,
        run([](Studio&) {
            WorkspaceTools::shared().setTab(QStringLiteral("Loudness"));
            WorkspacePreferences::shared().update([](WorkspaceLayout& layout) { layout.libraries = true; });
        }));
    add("compare-bench", title("Compare Bench…"), "Listen", "Alternative chains and level matching",
        open && idle, run([](Studio& s) { s.showComparisonBench(); }));
    add("curve-in", title("Draw fade-in curve"), "Edit", "Drag points; Alt-drag curvature", editable && idle,
        run([](Studio& s) { s.prepareFadeCurve(true); }));
    add("curve-out", title("Draw fade-out curve"), "Edit", "Drag points; Alt-drag curvature",
        editable && idle, run([](Studio& s) { s.prepareFadeCurve(false); }));
    add("apply-curve", title("Apply envelope"), "Edit", "Commit with Undo", editable && idle,
        run([](Studio& s) { s.applyEnvelope(); }));
    // open() itself does nothing while busy.
    add("open", title("Open audio files…"), "File", "Ctrl+O", idle, run([](Studio& s) { s.open(); }));
    add("batch-export", title("Batch process & export…"), "File", "Shift+Ctrl+E", idle,
        run([](Studio& s) { s.batchExport(); }));
    add("export", title("Export audio…"), "File", "Ctrl+E", open && noPreview && idle,
        run([](Studio& s) { s.exportAudio(); }));
    add("metadata", title("Batch metadata & artwork…"), "Tools", "Templates, tags, cover images", idle,
        run([](Studio&) { ToolWindows::shared().metadataWindow(); }));
    add("loopBuilder", title("Loop Builder…"), "Tools", "Seam matching, crossfades and exact beat length",
        open && idle, run([](Studio& s) { s.showLoopBuilder(); }));
    add("analysis", title("Wave analysis…"), "Tools", "Statistics, spectrum, phase", open && idle,
        run([](Studio& s) { s.showWaveAnalysisExpanded(); }));
    add("lab", title("Loudness & noise removal…"), "Tools", "Audio laboratory · LUFS, noise print",
        open && idle, run([](Studio& s) { s.showLaboratory(); }));
    add("focus", title("Toggle Focus Editor"), "View", "Ctrl+Shift+F", idle,
        run([](Studio& s) { s.setFocusEditor(!s.focusEditor()); }));
    add("fit", title("Fit selection"), "View", "Zoom to selected audio", selected && idle,
        run([](Studio& s) { s.fitSelection(); }));
    add("fitAll", title("Fit entire file"), "View", "Ctrl+0", open && idle, run([](Studio& s) {
            s.setViewport(TimeRange{0, 1});
        }));
    add("cutPreview", title("Preview cut"), "Listen", "Ctrl+Alt+P · hear the join without editing",
        open && selected && allChannels && idle, run([](Studio& s) { s.audition(QStringLiteral("cut")); }));
    add("edgeStart", title("Audition selection start"), "Listen", "2 seconds before and after", open && idle,
        run([](Studio& s) { s.audition(QStringLiteral("start")); }));
    add("edgeEnd", title("Audition selection end"), "Listen", "2 seconds before and after", open && idle,
        run([](Studio& s) { s.audition(QStringLiteral("end")); }));
    add("remember", title("Remember selection"), "Selection", "Ctrl+Alt+S · remembers time and channel",
        selected && idle, run([](Studio& s) { s.bookmarkSelection(); }));
    add("recall", title("Recall selection"), "Selection", "Ctrl+Alt+R · same file and length",
        canRecallSelection() && idle, run([](Studio& s) { s.recallSelection(); }));
    add("in", title("Set selection In at playhead"), "Selection", "[ in waveform", open && noPreview && idle,
        run([](Studio& s) { s.markSelectionEdge(false); }));
    add("out", title("Set selection Out at playhead"), "Selection", "] in waveform",
        open && noPreview && idle, run([](Studio& s) { s.markSelectionEdge(true); }));
    add("copyNew", title("Copy selection to new file"), "Edit", "Extract a region or single channel",
        open && idle, run([](Studio& s) { s.copyToNew(); }));
    add("crop", title("Crop to selection"), "Edit", "Keep region · all channels",
        editable && selected && allChannels && idle, run([](Studio& s) { s.trim(); }));
    add("repeat",
        QStringLiteral("Repeat: ") +
            (lastProcess() ? lastProcess()->title() : QStringLiteral("no process yet")),
        "Edit", "Ctrl+R · same settings, current selection", editable && lastProcess().has_value() && idle,
        run([](Studio& s) { s.repeatLastProcess(); }));
    add("fadeIn", title("Apply fade in"), "Edit", "Uses Fade designer settings", editable && idle,
        run([](Studio& s) { s.applyFade(true); }));
    add("fadeOut", title("Apply fade out"), "Edit", "Uses Fade designer settings", editable && idle,
        run([](Studio& s) { s.applyFade(false); }));
    add("gainUp", title("Raise gain by 1 dB"), "Edit", "Current selection or whole file", editable && idle,
        run([](Studio& s) { s.applyRecipe(basic("Gain", 1.0)); }));
    add("gainDown", title("Lower gain by 1 dB"), "Edit", "Current selection or whole file", editable && idle,
        run([](Studio& s) { s.applyRecipe(basic("Gain", -1.0)); }));
    // Silence and Reverse take Studio's gain at the time they run.
    add("silence", title("Silence selection"), "Edit", "Keep timing unchanged", editable && selected && idle,
        run([](Studio& s) { s.apply(QStringLiteral("Silence")); }));
    add("reverse", title("Reverse selection"), "Edit", "Current selection or whole file", editable && idle,
        run([](Studio& s) { s.apply(QStringLiteral("Reverse")); }));
    add("restoreRack", title("Reload last applied rack"), "Rack",
        "Restore chain and settings without processing", !lastAppliedRack().empty() && idle,
        run([](Studio& s) { s.reloadAppliedRack(); }));
    add("previewRack", title("Preview effects rack"), "Rack", "Ctrl+Shift+P", open && !rack().empty() && idle,
        run([](Studio& s) { s.renderRack(false); }));

    const bool roomInRack = rack().size() < BuiltInEffectsPanel::rackSlotLimit;
    for (EffectKind kind : EffectKind::allCases()) {
        const QString name = utf8Text(kind.rawValue());
        const QString title = utf8Text(kind.title());
        // The plug-in kinds open their browsers: the plug-in library, or the LV2 rack browser.
        std::function<void()> action =
            kind == EffectKind::vst3        ? run([](Studio& s) { s.vstPlugins().browse(s); })
            : kind == EffectKind::audioUnit ? run([](Studio& s) { s.rackPlugins().browse(s); })
                                            : run([kind](Studio& s) { addEffect(s, kind); });
        list.push_back(QuickAction{QStringLiteral("effect-") + name, QStringLiteral("Add ") + title,
                                   QStringLiteral("Rack"), utf8Text(kind.detail()),
                                   open && roomInRack && idle, std::move(action)});
    }

    for (const Session& document : sessions()) {
        const Uuid id = document.id;
        list.push_back(QuickAction{QStringLiteral("file-") + QString::fromStdString(id.text()), document.name,
                                   QStringLiteral("Open files"), QStringLiteral("Switch to this file"), idle,
                                   run([id](Studio& s) {
                                       const auto& open = s.sessions();
                                       for (std::size_t i = 0; i < open.size(); ++i)
                                           if (open[i].id == id) {
                                               s.choose(int(i), true);
                                               return;
                                           }
                                   })});
    }
    return list;
}

} // namespace tq
