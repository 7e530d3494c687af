// "history-branches", "long-core" and "long-edit-workflow": the bounded, exact and per-document
// undo history, undo refused while busy, and a file of just over ten minutes imported, edited
// near its end, stored in a project and edited through the background path, all exactly.
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "main/documents/Project.hpp"
#include "main/studio/Studio.hpp"

namespace tq {

namespace {

QAOutcome historyBranches(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(128, 2, 48000);
    Studio studio;
    qaFreshStudio(studio);
    qaSetDocuments(studio, {{"A", fixture}, {"B", fixture}});
    studio.setCurrent(0);
    for (int i = 0; i < 16; ++i)
        studio.commit(QStringLiteral("gain-%1").arg(i), fixture.processed(std::nullopt, "Gain", -double(i)));
    checks.check(studio.active().history.size() < 13, "audio-history-bounded");

    const AudioClip c0 = studio.clip();
    studio.undo();
    const AudioClip c1 = studio.clip();
    studio.redo();
    checks.check(qaEqual(studio.clip(), c0), "redo-exact");
    studio.undo();
    checks.check(qaEqual(studio.clip(), c1), "undo-repeat-exact");
    studio.commit(QStringLiteral("new-branch"), fixture.processed(std::nullopt, "Gain", -22));
    checks.check(studio.active().redo.empty(), "new-edit-invalidates-redo");

    const AudioClip c2 = studio.clip();
    studio.setCurrent(1);
    studio.undo();
    checks.check(qaEqual(studio.clip(), fixture), "other-document-history-isolated");
    studio.setCurrent(0);
    checks.check(qaEqual(studio.clip(), c2), "first-document-preserved");
    studio.setBusy(true);
    studio.undo();
    checks.check(qaEqual(studio.clip(), c2), "undo-ignored-while-busy");
    studio.setBusy(false);
    return QAOutcome::completed;
}

constexpr std::int64_t kLongFrames = 4808000;
constexpr double kLongRate = 8000;
constexpr size_t kEditStart = 4800000;

QAOutcome longCore(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(kLongFrames, 1, kLongRate);
    const std::filesystem::path file = run.folder / "601seconds.wav";
    fixture.writeWav(file, true, std::nullopt, AudioClip::WavWrite::inPlace);
    const AudioClip imported = AudioClip::read(file);
    checks.check(qaEqual(imported, fixture) && imported.duration() == 601.0, "601-second-import-exact");

    const AudioClip edited = imported.processed(TimeRange{600.0, 600.5}, "Silence", 0);
    hardCheck(edited.channelCount() > 0 && edited.channel(0).size() >= kEditStart);
    const Samples& before = imported.channel(0);
    const Samples& after = edited.channel(0);
    checks.check(std::equal(before.begin(), before.begin() + kEditStart, after.begin()),
                 "long-selection-prefix-isolated");

    Project project;
    project.name = QStringLiteral("long");
    project.rate = kLongRate;
    project.original = imported.channels;
    project.edited = edited.channels;
    const Project decoded = Project::decode(project.encoded());
    checks.check(qaEqual(AudioClip(decoded.edited, kLongRate), edited) &&
                     qaEqual(AudioClip(decoded.original, kLongRate), imported),
                 "601-second-project-codec");
    return QAOutcome::completed;
}

QAOutcome longEditWorkflow(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(kLongFrames, 1, kLongRate);
    Studio studio;
    qaFreshStudio(studio);
    qaSetDocuments(studio, {{"601 seconds", fixture}});
    studio.setSelection(TimeRange{600.0, 600.5});
    studio.editMore(QStringLiteral("Invert polarity"));
    qaWaitWhileBusy(studio, std::chrono::seconds(30), std::chrono::milliseconds(10));
    checks.check(!studio.busy(), "long-edit-completes");
    const AudioClip& edited = studio.clip();
    hardCheck(edited.channelCount() > 0 && edited.frames() > 4800001);
    checks.check(edited.channel(0)[4800001] == -fixture.channel(0)[4800001],
                 "long-edit-applies-production-path");
    studio.undo();
    checks.check(qaEqual(studio.clip(), fixture), "long-edit-undo-exact");
    return QAOutcome::completed;
}

} // namespace

std::vector<QASuiteEntry> qaHistorySuites() {
    return {
        {"history-branches", historyBranches},
        {"long-core", longCore},
        {"long-edit-workflow", longEditWorkflow},
    };
}

} // namespace tq
