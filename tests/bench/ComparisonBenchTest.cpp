// The compare bench controller on a real Studio with scripted documents: capture, ownership,
// restore and Undo, the build and its stale, cancelled and failing endings (stepped by hand),
// and the audition on the looping player with its mix pulled directly.
#include "main/bench/ComparisonBench.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/RackRender.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/bench/SteppedBenchExecutor.hpp"
#include "tests/support/AllocationTrap.hpp"

using namespace tq;
using racktest::tones;
using racktest::waitUntil;

namespace {

using benchtest::SteppedExecutor;

class ComparisonBenchTest : public racktest::RackFixture {
  protected:
    void SetUp() override {
        RackFixture::SetUp();
        studio->setRecents(std::make_shared<RecentItems>(nullptr));
        bench = &studio->comparisonBench();
        // No device: the tests pull the player's mix themselves.
        bench->resolveDevice = [] {};
        bench->openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
    }
    void stepped() {
        stepper = std::make_shared<SteppedExecutor>();
        bench->setExecutor(stepper);
    }
    void editRack(const std::vector<RackEffect>& rack, const QString& name = QStringLiteral("Vocal chain")) {
        studio->setRack(rack);
        studio->setRackName(name);
    }
    // Captures the rack as it stands.
    void captureRack(const std::vector<RackEffect>& rack, bool bypassed = false) {
        editRack(rack);
        studio->setRackBypassed(bypassed);
        bench->capture();
    }
    void buildAndWait() {
        bench->build();
        ASSERT_TRUE(waitUntil([&] { return !bench->workerActive(); })) << bench->message().toStdString();
    }
    std::vector<float> mix(std::uint32_t frames) {
        LoopingPlayer* player = bench->player();
        std::vector<std::vector<float>> out(player->channels(), std::vector<float>(frames));
        std::vector<float*> pointers;
        for (auto& channel : out)
            pointers.push_back(channel.data());
        player->renderMix(pointers.data(), frames);
        return out[0];
    }

    ComparisonBench* bench = nullptr;
    std::shared_ptr<SteppedExecutor> stepper;
};

TEST_F(ComparisonBenchTest, CaptureNamesLimitsAndOwnership) {
    // Documents read from files, so that nothing but their snapshots counts as work.
    for (const char* name : {"A.wav", "B.wav"}) {
        Session file = document(QString::fromLatin1(name), tones(2, 48000));
        file.sourceFormat = SourceAudioFormat{};
        open(file);
    }
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_EQ(studio->comparisonController(), bench);
    EXPECT_FALSE(studio->documentHoldsWork(studio->active().id));

    for (int i = 1; i <= 5; ++i)
        captureRack({RackEffect(EffectKind::delay)});
    ASSERT_EQ(studio->active().bench.size(), 4u);
    EXPECT_EQ(studio->active().bench[1].name, QStringLiteral("Version 2 · Vocal chain"));
    EXPECT_EQ(bench->message(),
              QStringLiteral("Captured Version 4 · Vocal chain. Save Session keeps these snapshots."));
    EXPECT_TRUE(studio->documentHoldsWork(studio->active().id));

    // Each document has its own list, kept across switches.
    ASSERT_TRUE(studio->choose(1, true));
    EXPECT_TRUE(studio->active().bench.empty());
    captureRack({});
    EXPECT_EQ(studio->active().bench.size(), 1u);
    ASSERT_TRUE(studio->choose(0, true));
    EXPECT_EQ(studio->active().bench.size(), 4u);

    // Removing keeps the others in order.
    const Uuid second = studio->active().bench[1].id;
    const Uuid third = studio->active().bench[2].id;
    bench->remove(second);
    ASSERT_EQ(studio->active().bench.size(), 3u);
    EXPECT_EQ(studio->active().bench[1].id, third);
}

TEST_F(ComparisonBenchTest, CaptureRefusalsLeaveTheListAlone) {
    open(tones(2, 48000));
    // A rack name too long for the limit gives way at a grapheme boundary instead of failing.
    QString longName;
    for (int i = 0; i < 130; ++i)
        longName += QStringLiteral("e\u0301");
    editRack({RackEffect(EffectKind::delay)}, longName);
    bench->capture();
    ASSERT_EQ(studio->active().bench.size(), 1u);
    const QString name = studio->active().bench[0].name;
    EXPECT_EQ(graphemeCount(name), 120);
    EXPECT_TRUE(name.endsWith(QStringLiteral("e\u0301…"))) << name.toStdString();

    // Thirteen effects are refused with the snapshot's own message.
    editRack(std::vector<RackEffect>(13, RackEffect(EffectKind::delay)));
    bench->capture();
    EXPECT_EQ(bench->message(), QStringLiteral("Invalid comparison snapshot"));
    EXPECT_EQ(studio->active().bench.size(), 1u);

    // A plug-in slot whose state cannot be read: the plug-in error's text, nothing saved.
    editRack({RackEffect(EffectKind::audioUnit)});
    bench->capture();
    EXPECT_EQ(bench->message(), QStringLiteral("Missing plug-in state."));
    EXPECT_EQ(studio->active().bench.size(), 1u);

    // Busy: nothing happens.
    editRack({RackEffect(EffectKind::delay)});
    studio->setBusy(true);
    bench->capture();
    studio->setBusy(false);
    EXPECT_EQ(studio->active().bench.size(), 1u);
}

TEST_F(ComparisonBenchTest, RestoreIsOneUndoStepWithFreshSlots) {
    const AudioClip audio = tones(2, 48000);
    open(audio);
    captureRack({RackEffect(EffectKind::delay), RackEffect(EffectKind::limiter)}, true);
    const BenchSnapshot snapshot = studio->active().bench[0];
    editRack({RackEffect(EffectKind::compressor)}, QStringLiteral("Other"));
    studio->setRackBypassed(false);
    const std::vector<RackEffect> before = studio->rack();
    const size_t steps = studio->active().history.size();

    bench->restore(snapshot);
    const std::vector<RackEffect> first = studio->rack();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0].id, snapshot.effects[0].id);
    EXPECT_EQ(first[0].kind, EffectKind::delay);
    EXPECT_TRUE(studio->rackBypassed());
    EXPECT_EQ(studio->rackName(), snapshot.name);
    EXPECT_EQ(studio->expandedEffect(), first[0].id);
    EXPECT_EQ(bench->message(),
              QStringLiteral("Restored ") + snapshot.name +
                  QStringLiteral(" to the live chain. Audio unchanged; Undo restores the prior chain."));
    EXPECT_EQ(studio->active().history.size(), steps + 1);

    bench->restore(snapshot);
    EXPECT_NE(studio->rack()[0].id, first[0].id);
    studio->undo();
    studio->undo();
    EXPECT_EQ(studio->rack(), before);
    EXPECT_FALSE(studio->rackBypassed());
    EXPECT_EQ(studio->rackName(), QStringLiteral("Other"));
    EXPECT_EQ(studio->active().clip.channels, audio.channels);
}

TEST_F(ComparisonBenchTest, BuildRefusalsAndPassages) {
    open(tones(1, 48000, 6), "surround.wav");
    captureRack({RackEffect(EffectKind::delay)});
    bench->build();
    EXPECT_EQ(bench->message(), QStringLiteral("Compare Bench currently supports mono and stereo files."));
    EXPECT_FALSE(studio->busy());

    open(tones(40, 48000), "long.wav");
    bench->build(); // no snapshots: silently nothing
    EXPECT_FALSE(bench->workerActive());
    captureRack({RackEffect(EffectKind::delay)}, true);
    studio->setPlayhead(studio->active().clip.duration());
    bench->build();
    EXPECT_EQ(bench->message(), QStringLiteral("Place the playhead before the end, or select a passage."));

    struct Case {
        std::optional<TimeRange> selection;
        double playhead;
        double lower;
        double upper;
    };
    const Case cases[] = {
        {std::nullopt, 12, 12, 22},
        {TimeRange{3, 6}, 0, 3, 6},
        {TimeRange{7, 7.5}, 0, 7, 7.5},
        {TimeRange{1, 39}, 0, 1, 11},
    };
    for (const Case& c : cases) {
        studio->setSelection(c.selection);
        studio->setPlayhead(c.playhead);
        bench->build();
        const QString comparing =
            QStringLiteral("Comparing ") + QString::fromStdString(AudioClip::timeString(c.lower)) +
            QStringLiteral("–") + QString::fromStdString(AudioClip::timeString(c.upper)) +
            QStringLiteral(" of edited audio.");
        EXPECT_EQ(bench->message(), comparing);
        EXPECT_TRUE(studio->busy());
        ASSERT_TRUE(waitUntil([&] { return !bench->workerActive(); }));
        EXPECT_FALSE(studio->busy());
        ASSERT_EQ(bench->renders().size(), 2u) << bench->message().toStdString();
        EXPECT_EQ(bench->renders()[0].clip.frames(), std::int64_t(std::llround((c.upper - c.lower) * 48000)));
        EXPECT_TRUE(bench->message().startsWith(QStringLiteral("Ready · same passage ")));
    }
    EXPECT_EQ(AudioClip::timeString(12), "00:12.000");
}

TEST_F(ComparisonBenchTest, RendersMatchedAndBypassedLikeDry) {
    open(tones(3, 48000));
    captureRack({RackEffect(EffectKind::eq, {{"low", 6}, {"mid", 6}, {"high", 6}})});
    captureRack({RackEffect(EffectKind::eq, {{"low", -12}})}, true);
    buildAndWait();
    ASSERT_EQ(bench->renders().size(), 3u);
    const auto& renders = bench->renders();
    EXPECT_FALSE(renders[0].snapshot);
    EXPECT_EQ(renders[1].snapshot->id, studio->active().bench[0].id);
    EXPECT_EQ(renders[2].clip.channel(0), renders[0].clip.channel(0));
    std::vector<Uuid> ids;
    for (const BenchRender& render : renders)
        ids.push_back(render.id);
    EXPECT_EQ(bench->order(), ids);

    const std::vector<double> gains = bench->gains();
    EXPECT_EQ(gains[2], gains[0]);
    for (size_t i = 0; i < renders.size(); ++i) {
        EXPECT_NEAR(renders[i].statistics.rms * gains[i], renders[0].statistics.rms * gains[0], 1e-9);
        EXPECT_LE(renders[i].statistics.peak * gains[i], 0.98 + 1e-12);
    }
    // Matching off: only what peaks above 0.98 is turned down.
    bench->setMatched(false);
    for (size_t i = 0; i < renders.size(); ++i)
        EXPECT_DOUBLE_EQ(bench->gains()[i], std::min(1.0, 0.98 / renders[i].statistics.peak));

    // A new build gets new render ids.
    buildAndWait();
    EXPECT_NE(bench->renders()[0].id, ids[0]);
}

TEST_F(ComparisonBenchTest, SteppedBuildEndings) {
    open(tones(3, 48000), "A.wav");
    open(tones(3, 48000), "B.wav");
    captureRack({RackEffect(EffectKind::delay)});
    captureRack({RackEffect(EffectKind::limiter)});
    stepped();

    // Cancel while a render runs: busy clears at once, builds wait for the worker, nothing lands.
    bench->build();
    EXPECT_TRUE(stepper->deliver());
    EXPECT_EQ(bench->message(),
              QStringLiteral("Rendering 1/2: Version 1 · Vocal chain · 00:00.000–00:03.000"));
    ASSERT_EQ(stepper->pendingWork(), 1u);
    bench->cancel();
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(bench->workerActive());
    const QString cancelled = QStringLiteral(
        "Cancelled. Current background render is finishing; new builds remain disabled until it exits.");
    EXPECT_EQ(bench->message(), cancelled);
    bench->build();
    EXPECT_EQ(stepper->pendingWork(), 1u);
    stepper->drain();
    EXPECT_FALSE(bench->workerActive());
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_EQ(bench->message(), cancelled);

    // An edit during the build: stale, nothing published, busy released.
    bench->build();
    stepper->deliver();
    stepper->runWork();
    studio->setRevision(studio->revision() + 1);
    stepper->drain();
    EXPECT_FALSE(bench->workerActive());
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(bench->renders().empty());

    // A tab switch during the build: the same.
    bench->build();
    stepper->deliver();
    studio->setCurrent(0);
    stepper->drain();
    studio->setCurrent(1);
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_FALSE(studio->busy());

    // One failing snapshot fails the whole build.
    bench->renderCall = [](const AudioClip& passage, const std::vector<RackEffect>& effects,
                           const RackUnits&) {
        if (!effects.empty() && effects[0].kind == EffectKind::limiter) throw pluginError("Limiter exploded");
        return passage;
    };
    bench->build();
    stepper->drain();
    EXPECT_EQ(bench->message(), QStringLiteral("Comparison failed: Limiter exploded"));
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_FALSE(studio->busy());

    // And a clean build publishes.
    bench->renderCall = [](const AudioClip& passage, const std::vector<RackEffect>&, const RackUnits&) {
        return passage;
    };
    bench->build();
    stepper->drain();
    EXPECT_EQ(bench->renders().size(), 3u);
}

TEST_F(ComparisonBenchTest, RendersThatChangeTheLayoutFailTheBuild) {
    open(tones(2, 48000));
    captureRack({RackEffect(EffectKind::delay)});
    stepped();
    using Change = std::function<AudioClip(const AudioClip&)>;
    const std::vector<std::pair<const char*, Change>> changes = {
        {"ragged",
         [](const AudioClip& p) {
             std::vector<Samples> rows = {*p.channels[0],
                                          Samples(p.channel(1).begin(), p.channel(1).end() - 1)};
             return AudioClip::fromSamples(std::move(rows), p.rate);
         }},
        {"rate", [](const AudioClip& p) { return AudioClip(p.channels, 44100); }},
        {"channels", [](const AudioClip& p) { return AudioClip({p.channels[0]}, p.rate); }},
        {"non-finite",
         [](const AudioClip& p) {
             std::vector<Samples> rows = {*p.channels[0], *p.channels[1]};
             rows[1][5] = std::numeric_limits<float>::infinity();
             return AudioClip::fromSamples(std::move(rows), p.rate);
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        bench->renderCall = [change = change](const AudioClip& passage, const std::vector<RackEffect>&,
                                     const RackUnits&) { return change(passage); };
        bench->build();
        stepper->drain();
        EXPECT_EQ(bench->message(),
                  std::string(name) == "non-finite"
                      ? QStringLiteral("Comparison failed: A comparison contains non-finite audio")
                      : QStringLiteral("Comparison failed: A comparison changed the audio layout"));
        EXPECT_TRUE(bench->renders().empty());
        EXPECT_FALSE(studio->busy());
    }
    // A plug-in slot without its state never reaches a render.
    studio->setBench({});
    captureRack({RackEffect(EffectKind::delay)});
    std::vector<BenchSnapshot> snapshots = studio->active().bench;
    snapshots[0].effects = {RackEffect(EffectKind::audioUnit)};
    studio->setBench(snapshots);
    bench->build();
    stepper->drain();
    EXPECT_EQ(bench->message(), QStringLiteral("Comparison failed: Missing LV2 state"));
}

TEST_F(ComparisonBenchTest, AuditionCrossfadesAtTheSamePositionAndFollowsTheVolume) {
    const double rate = 48000;
    open(tones(2, rate));
    captureRack({RackEffect(EffectKind::delay)}, true);
    buildAndWait();
    ASSERT_EQ(bench->renders().size(), 2u);
    const BenchRender dry = bench->renders()[0];
    const BenchRender bypassed = bench->renders()[1];
    const double target = bench->gains()[0] * bench->monitor();

    bench->audition(dry.id);
    ASSERT_TRUE(bench->playing());
    ASSERT_TRUE(bench->player());
    EXPECT_EQ(bench->selected(), dry.id);
    EXPECT_EQ(bench->voice()->position(), 0);
    // The gain rises linearly over 25 ms (1200 frames) and then holds.
    mix(600);
    EXPECT_NEAR(bench->voice()->gain(), target / 2, target * 0.01);
    mix(600);
    EXPECT_NEAR(bench->voice()->gain(), target, 1e-6);
    const std::vector<float> steady = mix(256);
    const size_t at = 1200;
    for (size_t i = 0; i < steady.size(); ++i)
        ASSERT_NEAR(steady[i], dry.clip.channel(0)[at + i] * target, 1e-6);

    // Switching to the bypassed render (the same audio) at this point is seamless.
    const std::int64_t position = bench->voice()->position();
    bench->audition(bypassed.id);
    EXPECT_EQ(bench->voice()->position(), position);
    const std::vector<float> across = mix(2400);
    for (size_t i = 0; i < across.size(); ++i)
        ASSERT_NEAR(across[i], dry.clip.channel(0)[size_t(position) + i] * target, 1e-5) << i;

    // The volume follows within 25 ms.
    bench->setMonitor(0.2);
    mix(1200);
    EXPECT_NEAR(bench->voice()->gain(), bench->gains()[1] * 0.2, 1e-6);

    // The callback allocates nothing.
    if (testsupport::allocationtrap::works) {
        LoopingPlayer* player = bench->player();
        std::vector<std::vector<float>> out(2, std::vector<float>(512));
        float* pointers[2] = {out[0].data(), out[1].data()};
        EXPECT_EQ(testsupport::allocationtrap::allocationsDuring([&] {
                      for (int i = 0; i < 20; ++i)
                          player->renderMix(pointers, 512);
                  }),
                  0);
    }

    // The loop wraps.
    const std::int64_t frames = dry.clip.frames();
    mix(std::uint32_t(frames - bench->voice()->position() + 10));
    EXPECT_EQ(bench->voice()->position(), 10);

    // After a stop the next audition starts at the beginning.
    bench->stop();
    EXPECT_FALSE(bench->playing());
    EXPECT_EQ(bench->selected(), bypassed.id);
    bench->audition(dry.id);
    EXPECT_EQ(bench->voice()->position(), 0);
}

TEST_F(ComparisonBenchTest, AuditionStartIsLimitedToTheRenderAndChecksItsContext) {
    open(tones(4, 48000));
    captureRack({RackEffect(EffectKind::delay)}, true);
    buildAndWait();
    const Uuid dry = bench->renders()[0].id;
    bench->audition(dry);
    // The previous position lies beyond what the next render holds: it starts 1 ms before its end.
    bench->renders(); // unchanged
    mix(std::uint32_t(bench->renders()[0].clip.frames() - 10));
    bench->audition(bench->renders()[1].id);
    EXPECT_EQ(bench->voice()->position(), bench->renders()[1].clip.frames() - 48);

    // Studio playback controls end the audition.
    studio->stop();
    EXPECT_FALSE(bench->playing());
    bench->audition(dry);
    EXPECT_TRUE(bench->playing());
    studio->togglePlay();
    EXPECT_FALSE(bench->playing());
    studio->stop();

    // Busy with another job: nothing happens, the renders stay.
    studio->setBusy(true);
    bench->audition(dry);
    studio->setBusy(false);
    EXPECT_FALSE(bench->playing());
    EXPECT_EQ(bench->renders().size(), 2u);

    // Shuffle: stopped, nothing selected, blind; revealing keeps the order.
    bench->audition(dry);
    bench->shuffle();
    EXPECT_FALSE(bench->playing());
    EXPECT_FALSE(bench->selected());
    EXPECT_TRUE(bench->blind());
    const std::vector<Uuid> shuffled = bench->order();
    EXPECT_TRUE(std::is_permutation(shuffled.begin(), shuffled.end(),
                                    std::vector<Uuid>{dry, bench->renders()[1].id}.begin()));
    bench->setBlind(false);
    EXPECT_EQ(bench->order(), shuffled);

    // An unknown render, or an edited document, drops everything.
    bench->audition(Uuid::random());
    EXPECT_TRUE(bench->renders().empty());
    buildAndWait();
    bench->contextChanged();
    EXPECT_EQ(bench->renders().size(), 2u);
    studio->setRevision(studio->revision() + 1);
    bench->audition(bench->renders()[0].id);
    EXPECT_TRUE(bench->renders().empty());
    EXPECT_FALSE(bench->playing());

    // A device that cannot be had.
    buildAndWait();
    bench->resolveDevice = [] {
        throw pluginError(
            "The output device disconnected. Choose a connected device in Audio devices & recording.");
    };
    bench->audition(bench->renders()[0].id);
    EXPECT_EQ(bench->message(),
              QStringLiteral("Audition could not start: The output device disconnected. Choose a "
                             "connected device in Audio devices & recording."));
    EXPECT_FALSE(bench->playing());
}

} // namespace
