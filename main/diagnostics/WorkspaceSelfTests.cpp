// "--test-workspace-interaction" and "--test-workspace": the editing surface of a studio without a
// window (tab moves, fade handles, the gain grip, embedded tools, the effect control hierarchy),
// then the workspace layout model (job presets, saved layouts, persistence, narrow windows, the
// repair of invalid and older stored layouts, tab moves). The layout model works on a private
// settings file in a scratch folder that goes with it on every path out, so the user's stored
// workspace is never read or written.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/directfx/DirectControls.hpp"
#include "main/documents/RecentItems.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspaceLayout.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"

#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace tq {
namespace {

void checkWorkspace(bool condition, const std::string& label) {
    if (!condition) throw pluginError(label);
}

void pass(const std::string& label) {
    printLine(("PASS " + label).c_str());
}

std::vector<Uuid> documentIDs(const Studio& studio) {
    std::vector<Uuid> ids;
    for (const Session& session : studio.sessions())
        ids.push_back(session.id);
    return ids;
}

bool exactlyWorkspace(const std::optional<TimeRange>& range, double lower, double upper) {
    return range && range->lower == lower && range->upper == upper;
}

WorkspaceLayout baseLayout() {
    WorkspaceLayout layout;
    layout.leftWidth = 190, layout.rackWidth = 320, layout.libraryHeight = 280, layout.spectrumHeight = 90;
    layout.libraries = true, layout.labels = true, layout.opacity = 0.86;
    return layout;
}

void assign(WorkspacePreferences& preferences, const std::function<void(WorkspaceLayout&)>& change) {
    WorkspaceLayout layout = preferences.value();
    change(layout);
    preferences.setValue(layout);
}

size_t occurrences(const std::vector<std::string>& list, const std::string& item) {
    return static_cast<size_t>(std::count(list.begin(), list.end(), item));
}

bool containsWorkspace(const std::vector<std::string>& list, const std::string& item) {
    return occurrences(list, item) > 0;
}

} // namespace

void workspaceInteractionSelfTest() {
    const AudioClip fixture = AudioClip::fromSamples({Samples(1001, 0.5f)}, 1000);

    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>(nullptr));
    setDocuments(studio, {"A", "B", "C"}, fixture);
    studio.choose(1, true);
    const std::vector<Uuid> ids = documentIDs(studio);
    hardCheck(ids.size() == 3);
    const Uuid a = ids[0], b = ids[1], c = ids[2];
    const Uuid active = studio.active().id;

    studio.setSelection(TimeRange{0.1, 0.8});
    if (studio.playhead() != 0.3) studio.setPlayhead(0.3);
    studio.setRack({RackEffect(EffectKind::delay)});
    studio.invalidatePreview();
    studio.rackChanged();
    const std::vector<RackEffect> rack = studio.rack();

    studio.moveFileTab(b, c);
    checkWorkspace(documentIDs(studio) == std::vector<Uuid>{a, c, b} && studio.active().id == active &&
              studio.current() == 2,
          "Move active file tab right preserves identity");
    pass("Move active file tab right preserves identity");

    studio.moveFileTab(b, a);
    checkWorkspace(documentIDs(studio) == std::vector<Uuid>{b, a, c} && studio.active().id == active &&
              studio.current() == 0,
          "Move active file tab left preserves identity");
    pass("Move active file tab left preserves identity");

    checkWorkspace(exactlyWorkspace(studio.selection(), 0.1, 0.8) && studio.playhead() == 0.3 && studio.rack() == rack &&
              sameAudio(studio.clip(), fixture),
          "Tab reordering preserves selection, playhead, rack and audio");
    pass("Tab reordering preserves selection, playhead, rack and audio");

    const std::vector<Uuid> order = documentIDs(studio);
    studio.setBusy(true);
    studio.moveFileTab(a, c);
    studio.setBusy(false);
    checkWorkspace(documentIDs(studio) == order, "Busy file reorder is rejected");
    pass("Busy file reorder is rejected");

    const AudioClip faded = fixture.enveloped(std::nullopt, WaveFadeShape::points(0.2, 0.3), false);
    checkWorkspace(faded.frames() == 1001 && faded.channel(0)[0] == 0 && faded.channel(0)[1000] == 0 &&
              faded.channel(0)[500] == 0.5f,
          "Combined waveform fades render both ends with a unity centre");
    pass("Combined waveform fades render both ends with a unity centre");

    const std::vector<EnvelopePoint> overlap = WaveFadeShape::points(0.9, 0.9);
    bool increasing = true;
    for (size_t i = 1; i < overlap.size(); ++i)
        increasing = increasing && overlap[i].time > overlap[i - 1].time;
    checkWorkspace(increasing, "Overlapping fade handles keep ordered points");
    pass("Overlapping fade handles keep ordered points");

    studio.adjustWaveFade(true, 0.2);
    studio.adjustWaveFade(false, 0.3);
    const auto [fadeIn, fadeOut] = WaveFadeShape::fractions(studio.envelopePoints());
    checkWorkspace(studio.showEnvelope() && fadeIn == 0.2 && std::abs(fadeOut - 0.3) <= 0.00001 &&
              sameAudio(studio.clip(), fixture),
          "Dragging fade handles changes only the preview");
    pass("Dragging fade handles changes only the preview");

    studio.bendWaveFade(true, 2.0);
    studio.bendWaveFade(false, -2.0);
    studio.adjustWaveFade(true, 0.25);
    {
        const std::vector<EnvelopePoint>& points = studio.envelopePoints();
        checkWorkspace(points.size() >= 2 && points.front().curve == 2.0 && points[points.size() - 2].curve == -2.0,
              "Resizing fades retains both independent curve shapes");
    }
    pass("Resizing fades retains both independent curve shapes");

    studio.bendWaveFade(true, 99.0);
    checkWorkspace(!studio.envelopePoints().empty() && studio.envelopePoints().front().curve == 4.0,
          "Fade curvature clamps to supported range");
    pass("Fade curvature clamps to supported range");

    const std::set<QString>& embedded = EmbeddedToolState::names();
    checkWorkspace(embedded.count(QStringLiteral("Channels & Ambisonics")) &&
              embedded.count(QStringLiteral("Loop Builder")) &&
              !embedded.count(QStringLiteral("Live spectrum")),
          "Built-in tools embed; explicit spectrum expansion stays detached");
    pass("Built-in tools embed; explicit spectrum expansion stays detached");

    studio.resetWaveCurve();
    bool unity = true;
    for (const EnvelopePoint& point : studio.envelopePoints())
        unity = unity && point.gain == 1.0;
    checkWorkspace(!studio.showEnvelope() && unity, "Reset curve clears pending fades");
    pass("Reset curve clears pending fades");

    studio.setSelection(std::nullopt);
    studio.setWaveGain(30.0);
    checkWorkspace(exactlyWorkspace(studio.selection(), 0, double(fixture.frames()) / fixture.rate) &&
              studio.selectionGainDB() == 12.0 && sameAudio(studio.clip(), fixture),
          "Waveform gain grip selects scope and clamps without committing");
    studio.setSelectionGainDB(0);
    studio.updateSelectionGainPreview();
    pass("Waveform gain grip selects scope and clamps without committing");

    checkWorkspace(DirectHierarchy::primary(EffectKind::compressor, "threshold") &&
              !DirectHierarchy::primary(EffectKind::compressor, "release"),
          "Parent and secondary effect controls have distinct hierarchy");
    pass("Parent and secondary effect controls have distinct hierarchy");
}

void workspacePreferencesSelfTest() {
    // The private suite: one settings file in a scratch folder, both removed on every path out.
    ScratchFolder folder;
    const QString suite =
        QStringLiteral("Brindlewick.test.layout.") + QString::fromStdString(Uuid::random().text());
    QSettings settings(QString::fromStdString(folder.file(suite.toStdString() + ".ini")),
                       QSettings::IniFormat);
    hardCheck(settings.isWritable());
    WorkspaceTools tools(&settings);

    WorkspacePreferences first(&settings, &tools);
    assign(first, [](WorkspaceLayout& layout) { layout.leftWidth = 245; });
    first.save("Custom");
    first.preset("Editing");
    checkWorkspace(!first.value().libraries, "Editing preset");
    first.preset("Custom");
    checkWorkspace(first.value().leftWidth == 245, "Saved layout recall");

    WorkspacePreferences second(&settings, &tools);
    checkWorkspace(second.value() == first.value() && second.saved().count("Custom") &&
              second.saved().at("Custom") == first.value(),
          "Layout persistence");

    assign(second, [](WorkspaceLayout& layout) { layout.leftWidth = 340; });
    assign(second, [](WorkspaceLayout& layout) { layout.rackWidth = 470; });
    second.fit(1080);
    checkWorkspace(second.value().leftWidth + second.value().rackWidth <= 625, "Narrow window preserves editor area");

    WorkspaceLayout corrupt = baseLayout();
    corrupt.leftWidth = std::numeric_limits<double>::quiet_NaN();
    corrupt.opacity = 10;
    corrupt.validate();
    checkWorkspace(corrupt.leftWidth == 190 && corrupt.opacity == 1, "Corrupt settings clamp");

    const std::optional<WorkspaceLayout> legacy = WorkspaceLayout::decode(
        R"({"leftWidth":190,"rackWidth":320,"libraryHeight":280,"spectrumHeight":90,"libraries":true,"labels":true,"opacity":0.86})");
    if (!legacy) throw pluginError("The stored workspace layout could not be read.");
    checkWorkspace(legacy->visibleTabs().size() == 11 && !legacy->showRack.has_value(), "Legacy workspace migration");

    WorkspaceLayout reorder = baseLayout();
    reorder.moveTab("Direct", "Spectrum");
    {
        const std::vector<std::string> tabs = reorder.orderedTabs();
        checkWorkspace(tabs.size() >= 3 && tabs[0] == "Effects" && tabs[1] == "Spectrum" && tabs[2] == "Direct",
              "Tool tabs move right");
    }
    reorder.moveTab("Direct", "Effects");
    checkWorkspace(!reorder.orderedTabs().empty() && reorder.orderedTabs().front() == "Direct", "Tool tabs move left");

    reorder.tabOrder = std::vector<std::string>{"Direct", "Direct", "Unknown"};
    reorder.hiddenTabs =
        std::vector<std::string>(WorkspaceLayout::toolTabs().begin(), WorkspaceLayout::toolTabs().end());
    checkWorkspace(reorder.orderedTabs().size() == 11 && reorder.visibleTabs() == std::vector<std::string>{"Direct"},
          "Invalid tab orders and all-hidden layouts recover");

    WorkspaceLayout stereo = baseLayout();
    stereo.toolTab = "Stereo";
    stereo.tabOrder = std::vector<std::string>{"Stereo", "Spectrum", "Effects"};
    stereo.hiddenTabs = std::vector<std::string>{"Spectrum"};
    stereo.validate();
    checkWorkspace(stereo.toolTab == std::optional<std::string>("Spectrum") &&
              containsWorkspace(stereo.visibleTabs(), "Spectrum") &&
              occurrences(stereo.orderedTabs(), "Spectrum") == 1 && !containsWorkspace(stereo.orderedTabs(), "Stereo"),
          "Legacy Stereo consolidates into visible Spectrum without duplicates");

    for (const std::string& job : WorkspacePreferences::jobs()) {
        first.preset(job);
        const std::string selected = first.value().toolTab.value_or("Direct");
        checkWorkspace(containsWorkspace(first.value().visibleTabs(), selected), "Job exposes its selected tools: " + job);
    }

    assign(first, [](WorkspaceLayout& layout) { layout.hiddenTabs = std::vector<std::string>{"Files"}; });
    assign(first, [](WorkspaceLayout& layout) { layout.showRack = false; });
    assign(first, [](WorkspaceLayout& layout) { layout.libraryHeight = 460; });
    assign(first, [](WorkspaceLayout& layout) { layout.moveTab("Metadata", "Direct"); });
    first.save("Complete");
    WorkspacePreferences third(&settings, &tools);
    third.preset("Complete");
    checkWorkspace(third.value() == first.value() && third.value().libraryHeight == 460 &&
              third.value().showRack == std::optional<bool>(false),
          "Complete workspace save/recall");

    std::map<std::string, WorkspaceLayout> saved = third.saved();
    saved.erase("Complete");
    third.setSaved(saved);
    third.persistSaved();
    WorkspacePreferences fourth(&settings, &tools);
    checkWorkspace(!fourth.saved().count("Complete"), "Saved workspace deletion persists");

    workspaceInteractionSelfTest();
    printLine("PASS: layout presets, save/recall/persistence, narrow-window fit and invalid-setting bounds");
}

} // namespace tq
