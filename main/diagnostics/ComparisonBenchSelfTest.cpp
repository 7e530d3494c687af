// "--test-comparison-bench": the bench's level matching and its safety with silent and non-finite
// audio and hot peaks, a snapshot's JSON form, and on a real Studio with two documents: snapshots
// stay with their document, and a restore is undone in one step. Nothing is written.
#include "main/audio/clip/PluginError.hpp"
#include "main/bench/BenchAudio.hpp"
#include "main/bench/BenchSnapshot.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/studio/Studio.hpp"

#include <QTimer>

#include <cmath>
#include <limits>

namespace tq {

namespace {

void check(bool condition, const char* failure) {
    if (!condition) throw pluginError(failure);
}

AudioClip monoComparisonBench(Samples samples) {
    return AudioClip::fromSamples({std::move(samples)}, 48000);
}

Session document(const char* name, const AudioClip& audio) {
    Session session;
    session.name = QString::fromLatin1(name);
    session.original = audio;
    session.clip = audio;
    return session;
}

} // namespace

void comparisonBenchSelfTest() {
    const AudioClip quiet = monoComparisonBench({0.1f, -0.1f, 0.1f, -0.1f});
    const AudioClip loud = monoComparisonBench({0.4f, -0.4f, 0.4f, -0.4f});
    const AudioClip silent = monoComparisonBench({0.0f, 0.0f});
    const AudioClip broken = monoComparisonBench({std::numeric_limits<float>::quiet_NaN()});

    // 1: matching attenuates the louder one to the quieter one's level.
    const BenchStatistics quietLevel = BenchAudio::statistics(quiet);
    const BenchStatistics loudLevel = BenchAudio::statistics(loud);
    const std::vector<double> gains = BenchAudio::matchedGains({quietLevel, loudLevel});
    hardCheck(gains.size() >= 2);
    check(std::fabs(quietLevel.rms * gains[0] - loudLevel.rms * gains[1]) <= 1e-8 && gains[0] <= 1 &&
              gains[1] <= 1,
          "RMS match uses attenuation only");

    // 2: silence is muted, never amplified.
    check(BenchAudio::matchedGains({BenchAudio::statistics(silent)}) == std::vector<double>{0.0},
          "Silence safety");

    // 3: a hot peak is brought under 0.98.
    const std::vector<BenchStatistics> hot = {{0.5, 2.0}, {0.2, 0.3}};
    const std::vector<double> hotGains = BenchAudio::matchedGains(hot);
    for (size_t i = 0; i < hotGains.size() && i < hot.size(); ++i)
        check(hot[i].peak * hotGains[i] <= 0.980001, "Peak headroom");

    // 4: non-finite audio is refused.
    bool rejected = false;
    try {
        BenchAudio::statistics(broken);
    } catch (const std::exception& error) {
        rejected = std::string(error.what()) != "Non-finite samples accepted";
    }
    check(rejected, "Non-finite rejection");

    // 5: the snapshot's coded form keeps the effects and the bypass.
    BenchSnapshot snapshot;
    snapshot.name = QStringLiteral("Test");
    snapshot.effects = {RackEffect(EffectKind::eq)};
    snapshot.bypassed = true;
    const BenchSnapshot decoded =
        benchSnapshotFromJson(nlohmann::json::parse(benchSnapshotJson(snapshot).dump()));
    check(decoded.effects == snapshot.effects && decoded.bypassed, "Snapshot persistence");

    // 6-8: a capture belongs to the document it was taken on.
    Studio studio;
    studio.timer()->stop();
    studio.setRecents(std::make_shared<RecentItems>(nullptr));
    studio.setSessions({document("A", quiet), document("B", loud)});
    studio.choose(0, true);
    studio.setRack({RackEffect(EffectKind::delay)});
    studio.invalidatePreview();
    studio.rackChanged();
    ComparisonBench& bench = studio.comparisonBench();
    bench.capture();
    studio.choose(1, true);
    check(studio.active().bench.empty(), "Snapshots leaked into another file");
    studio.choose(0, true);
    check(studio.active().bench.size() == 1, "Snapshot not retained");

    // 9: a restore is one undoable step.
    const std::vector<RackEffect> before = studio.rack();
    bench.restore(snapshot);
    studio.undo();
    check(studio.rack() == before, "Restoring a snapshot must support undo");

    printLine(
        "PASS: RMS matching, silent/non-finite audio safety, peak headroom, snapshot persistence, per-file "
        "ownership and undoable restore");
}

} // namespace tq
