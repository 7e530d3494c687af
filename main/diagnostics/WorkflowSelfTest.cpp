// The eighteenth member of "--self-test": the editing workflow around a selection. The cut preview
// and its mapping back to file time, start and end previews clamped at the file's edges, a
// remembered selection with its channel (refused once the length changed), repeating the last
// process with its stored settings on one channel, undo of the repeat, In and Out at the play head,
// the command search, and restoring the last applied rack.
//
// Every check is hard: a failure names itself on standard error and ends the process. Nothing is
// written to disk or to the settings.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/commands/QuickAction.hpp"
#include "main/commands/QuickActionModel.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/studio/AuditionPlan.hpp"
#include "main/studio/PlaybackPosition.hpp"
#include "main/studio/ProcessRecipe.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>

namespace tq {

namespace {

AudioClip workflowClip() {
    Samples ramp(10000), level(10000, 0.1f);
    for (int i = 0; i < 10000; ++i)
        ramp[size_t(i)] = float(i) / 10000.0f;
    return AudioClip::fromSamples({std::move(ramp), std::move(level)}, 1000);
}

// Samples [from, to) of `samples`.
Samples slice(const Samples& samples, size_t from, size_t to) {
    return Samples(samples.begin() + std::ptrdiff_t(from), samples.begin() + std::ptrdiff_t(to));
}

void wait(Studio& studio) {
    awaitIdle(studio, std::chrono::seconds(10), std::chrono::milliseconds(10));
    hardCheck(!studio.busy(), "background process finished");
}

std::vector<Samples> editedChannels(const Studio& studio) {
    std::vector<Samples> out;
    for (const Channel& channel : studio.active().clip.channels)
        out.push_back(*channel);
    return out;
}

void cutPreview(const AudioClip& clip) {
    const auto cut = AuditionPlan::make(clip, {3, 6}, "cut");
    Samples expected = slice(clip.channel(0), 1000, 3000);
    const Samples after = slice(clip.channel(0), 6000, 8000);
    expected.insert(expected.end(), after.begin(), after.end());
    hardCheck(cut && cut->audio.channelCount() == 2 && cut->audio.channel(0) == expected,
              "cut preview samples");
    hardCheck(cut->sourceTime(1) == 2 && cut->sourceTime(2) == 6 && cut->sourceTime(3) == 7,
              "cut preview time mapping");
    hardCheck(!AuditionPlan::make(clip, {0, 10}, "cut"), "cut of the whole file");
    const auto start = AuditionPlan::make(clip, {0, 1}, "start");
    const auto end = AuditionPlan::make(clip, {8, 10}, "end");
    hardCheck(start && start->audio.channel(0).size() == 2000 && end && end->audio.channel(0).size() == 2000,
              "edge clamping");
}

} // namespace

void workflowSelfTest() {
    const AudioClip clip = workflowClip();
    cutPreview(clip);

    Studio studio;
    if (QTimer* timer = studio.timer()) timer->stop();
    Session document;
    document.name = QStringLiteral("Workflow");
    document.original = clip;
    document.clip = clip;
    studio.setSessions({document});
    studio.setCurrent(0);

    studio.setSelectedChannel(1);
    studio.setSelection(TimeRange{2, 4});
    studio.bookmarkSelection();
    studio.setSelection(std::nullopt);
    studio.setSelectedChannel(std::nullopt);
    studio.recallSelection();
    hardCheck(studio.selection() && studio.selection()->lower == 2 && studio.selection()->upper == 4 &&
                  studio.selectedChannel() == 1,
              "channel-aware selection recall");

    std::vector<Session> shortened = studio.sessions();
    std::vector<Samples> shorter;
    for (const Channel& channel : shortened[0].clip.channels)
        shorter.push_back(slice(*channel, 0, channel->size() - 1));
    shortened[0].clip = AudioClip::fromSamples(std::move(shorter), clip.rate);
    studio.setSessions(shortened);
    hardCheck(!studio.canRecallSelection(), "recall refused after a length change");
    shortened[0].clip = clip;
    studio.setSessions(shortened);

    studio.setSelectedChannel(0);
    studio.setSelection(TimeRange{1, 2});
    studio.applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Gain", -6}});
    wait(studio);
    const std::vector<Samples> before = editedChannels(studio);

    studio.setGain(12);
    studio.setSelection(TimeRange{3, 4});
    studio.repeatLastProcess();
    wait(studio);
    const std::vector<Samples> repeated = editedChannels(studio);
    const Samples& ramp = clip.channel(0);
    hardCheck(repeated.size() >= 2 && repeated[1] == clip.channel(1) &&
                  repeated[0][1500] == before[0][1500] && repeated[0][2500] == ramp[2500] &&
                  std::fabs(repeated[0][3500] - 0.5011872 * ramp[3500]) <= 0.00001,
              "repeat settings and selection isolation");

    studio.undo();
    hardCheck(editedChannels(studio) == before, "undo of the repeat");

    studio.setSelection(std::nullopt);
    studio.setPlayhead(2);
    studio.markSelectionEdge(false);
    studio.setPlayhead(5);
    studio.markSelectionEdge(true);
    hardCheck(studio.selection() && studio.selection()->lower == 2 && studio.selection()->upper == 5,
              "In and Out");

    QuickActionModel commands;
    commands.setQuery(QStringLiteral("gain lower"));
    commands.setSelected(0);
    const std::vector<QuickAction> gainLower = commands.filter(studio.quickActionCatalog());
    hardCheck(gainLower.size() == 1 && gainLower[0].id == "gainDown", "command search");
    commands.setQuery(QStringLiteral("Workflow"));
    commands.setSelected(0);
    bool openFile = false;
    for (const QuickAction& action : commands.filter(studio.quickActionCatalog()))
        openFile = openFile || action.category == "Open files";
    hardCheck(openFile, "open document found by name");

    const RackEffect stored(EffectKind::parametric, {{"b0g", 3}});
    studio.setLastAppliedRack({stored});
    studio.reloadAppliedRack();
    hardCheck(studio.rack().size() == 1 && !(studio.rack()[0].id == stored.id) &&
                  studio.rack()[0].value("b0g") == 3,
              "rack recall");

    printLine("PASS: cut preview samples/time mapping, edge clamping, channel-aware selection recall, repeat "
              "settings and selection isolation, Undo, In/Out, command search and rack recall.");
}

} // namespace tq
