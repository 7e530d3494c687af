// The loop builder's state: its commands, background jobs and their tokens, "Create loop in new
// tab" on a real Studio, and the audition with the looping player pulled by the test (no device).
#include "main/loops/LoopBuilderState.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/loops/LoopConstruction.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSignals.hpp"

#include <QSignalSpy>
#include <QThreadPool>

#include <cmath>
#include <limits>

namespace tq {
namespace {

using test::waitUntil;

AudioClip tone(double seconds, double rate = 48000, std::size_t channels = 1, double hz = 400) {
    std::vector<Samples> samples(channels, test::sine(hz, rate, std::int64_t(seconds * rate), 0.5));
    return AudioClip::fromSamples(std::move(samples), rate);
}

LoopRecipe with(LoopRecipe recipe, const std::function<void(LoopRecipe&)>& change) {
    change(recipe);
    return recipe;
}

// A state whose audition plays on a player the test pulls itself.
std::unique_ptr<LoopBuilderState> pulledState(AudioClip source, Studio* studio = nullptr) {
    auto state = std::make_unique<LoopBuilderState>(std::move(source), "take", std::nullopt, studio);
    state->resolveDevice = [] {};
    state->openStream = [](LoopingPlayer&) { return std::unique_ptr<OutputStream>(); };
    return state;
}

// `frames` frames of the audition's mix, channel 0.
std::vector<float> pull(LoopBuilderState& state, std::uint32_t frames) {
    std::vector<std::vector<float>> out(state.output()->channels(), std::vector<float>(frames));
    std::vector<float*> pointers;
    for (auto& channel : out)
        pointers.push_back(channel.data());
    state.output()->renderMix(pointers.data(), frames);
    return out[0];
}

class LoopBuilderStateTest : public StudioFixture {};

TEST_F(LoopBuilderStateTest, DefaultsAndCommands) {
    LoopBuilderState state(tone(3), "take", std::nullopt);
    const LoopRecipe& r = state.recipe();
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 3);
    EXPECT_EQ(r.crossfadeMS, 20);
    EXPECT_FALSE(r.equalPower);
    EXPECT_TRUE(r.removeDC);
    EXPECT_TRUE(r.preventClipping);
    EXPECT_FALSE(r.fitBeats);
    EXPECT_EQ(r.bpm, 120);
    EXPECT_EQ(r.beats, 4);
    EXPECT_EQ(state.searchMS(), 100);
    EXPECT_EQ(state.viewStart(), 0);
    EXPECT_EQ(state.viewEnd(), 3);
    EXPECT_EQ(state.message(), "Set the boundaries, match the seam, then audition the loop.");
    ASSERT_EQ(state.waveform().size(), 1u);
    EXPECT_EQ(state.waveform()[0].size(), 2029u); // blocks of 71 samples
    EXPECT_FLOAT_EQ(state.waveform()[0][100], 0.5f);
    LoopBuilderState small(tone(0.01), "s", std::nullopt);
    EXPECT_EQ(small.waveform()[0].size(), 480u);

    state.dragStart(2.99999);
    EXPECT_DOUBLE_EQ(state.recipe().start, 3 - 32 / 48000.0);
    state.dragStart(-1);
    EXPECT_EQ(state.recipe().start, 0);
    const LoopRecipe before = state.recipe();
    state.dragStart(std::nan(""));
    state.dragEnd(std::numeric_limits<double>::infinity());
    state.dragFade(std::nan(""));
    EXPECT_EQ(state.recipe(), before);
    state.dragEnd(0.0001);
    EXPECT_DOUBLE_EQ(state.recipe().end, 32 / 48000.0);
    state.dragEnd(10);
    EXPECT_EQ(state.recipe().end, 3);

    struct Fade {
        double start, end, bpm, beats;
        bool fit;
        double expected;
    } fades[] = {{0, 1, 120, 4, false, 0.25}, {0, 3, 120, 4, false, 0.5}, {0, 0.5, 120, 1, true, 0.125},
                 {0, 3, 120, 1, true, 0.125}, {0, 3, 10, 1, true, 0.5},   {1, 1, 120, 4, false, 0}};
    for (const Fade& f : fades) {
        state.setRecipe(with(state.recipe(), [&](LoopRecipe& r) {
            r.start = f.start;
            r.end = f.end;
            r.bpm = f.bpm;
            r.beats = f.beats;
            r.fitBeats = f.fit;
        }));
        EXPECT_DOUBLE_EQ(state.maxFade(), f.expected) << f.start << "…" << f.end << " " << f.bpm;
    }
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) {
        r.start = 0;
        r.end = 1;
        r.fitBeats = false;
    }));
    state.dragFade(0.3); // held at a quarter of the loop
    EXPECT_EQ(state.recipe().crossfadeMS, 250);
    state.dragFade(0.1);
    EXPECT_DOUBLE_EQ(state.recipe().crossfadeMS, 100);
    state.dragFade(-2);
    EXPECT_EQ(state.recipe().crossfadeMS, 0);

    struct Zoom {
        double start, end, viewStart, viewEnd;
    } zooms[] = {{1, 2, 0.92, 2.08}, {1, 1.005, 0.999, 1.006}, {0.05, 2.99, 0, 3}};
    for (const Zoom& z : zooms) {
        state.setRecipe(with(state.recipe(), [&](LoopRecipe& r) {
            r.start = z.start;
            r.end = z.end;
        }));
        state.zoomToLoop();
        EXPECT_NEAR(state.viewStart(), z.viewStart, 1e-12);
        EXPECT_NEAR(state.viewEnd(), z.viewEnd, 1e-12);
    }
    state.fitView();
    EXPECT_EQ(state.viewStart(), 0);
    EXPECT_EQ(state.viewEnd(), 3);
}

TEST_F(LoopBuilderStateTest, MatchAndPrepare) {
    LoopBuilderState state(tone(1, 48000, 2, 480), "take", std::nullopt);
    for (double range : {4.0, 1001.0, std::nan("")}) {
        state.setSearchMS(range);
        state.match();
        EXPECT_EQ(state.message(), "Enter valid boundaries and a search range from 5 to 1000 ms.");
        EXPECT_FALSE(state.working());
    }
    state.setSearchMS(100);
    state.dragEnd(0.99);
    state.match();
    EXPECT_TRUE(state.working());
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    EXPECT_EQ(state.message(), "Matched the ending phase across all channels. Audition to compare the join.");
    const std::int64_t end = std::int64_t(std::llround(state.recipe().end * 48000));
    EXPECT_EQ(end, matchedLoopEnd(state.source(), 0, 47520, 0.1));
    EXPECT_EQ(end % 100, 0); // whole periods of 480 Hz

    // A region too short to search reports the search's own message.
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) { r.end = 60 / 48000.0; }));
    state.match();
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    EXPECT_EQ(state.message(), "Select a longer region to match its loop seam.");

    // prepare builds once; the second call hands the cached loop over at once.
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) { r.end = 0.5; }));
    int calls = 0;
    std::optional<AudioClip> handed;
    state.prepare([&](const AudioClip& loop) {
        ++calls;
        handed = loop;
    });
    ASSERT_TRUE(waitUntil([&] { return calls == 1; }));
    const AudioClip expected = builtLoop(state.source(), state.recipe());
    EXPECT_EQ(handed->channel(0), expected.channel(0));
    EXPECT_EQ(state.message(),
              QString::asprintf("Ready \u00B7 0.480 s \u00B7 23040 samples \u00B7 boundary step %.5f",
                                loopBoundaryStep(expected)));
    const Channel first = state.result()->channels[0];
    state.prepare([&](const AudioClip& loop) {
        ++calls;
        EXPECT_EQ(loop.channels[0], first);
    });
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(state.working());

    // A build failure leaves the recipe and shows the builder's message.
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) { r.end = 31 / 48000.0; }));
    state.prepare([&](const AudioClip&) { ++calls; });
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    EXPECT_EQ(state.message(), "A loop needs at least 32 samples.");
    EXPECT_EQ(calls, 2);
}

TEST_F(LoopBuilderStateTest, StaleOutcomesAndWorking) {
    // A recipe change during a build drops its outcome, and working returns to false.
    LoopBuilderState state(tone(3, 48000, 2), "take", std::nullopt);
    const QString message = state.message();
    bool called = false;
    state.prepare([&](const AudioClip&) { called = true; });
    ASSERT_TRUE(state.working());
    state.dragEnd(2.5);
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_FALSE(state.result().has_value());
    EXPECT_EQ(state.message(), message);

    // The same for a seam search: the dragged end stays.
    state.match();
    ASSERT_TRUE(state.working());
    state.dragEnd(2.25);
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    EXPECT_EQ(state.recipe().end, 2.25);
    EXPECT_EQ(state.message(), message);

    // The view goes and comes back: the old job's late outcome leaves the new job working. The old
    // job is quick, the new one (beat fitting) slow.
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) { r.end = 0.01; }));
    state.prepare([&](const AudioClip&) { called = true; });
    state.detach();
    EXPECT_FALSE(state.working());
    state.setRecipe(with(state.recipe(), [](LoopRecipe& r) {
        r.end = 3;
        r.fitBeats = true;
        r.beats = 8;
    }));
    state.prepare([&](const AudioClip&) { called = true; });
    ASSERT_TRUE(waitUntil([] { return QThreadPool::globalInstance()->activeThreadCount() <= 1; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 1) << "the slow job ended too soon";
    EXPECT_TRUE(state.working());
    EXPECT_FALSE(called);
    ASSERT_TRUE(waitUntil([&] { return called; }, 60));
    EXPECT_FALSE(state.working());
    EXPECT_EQ(state.result()->frames(), 192000);
}

TEST_F(LoopBuilderStateTest, SettingsHistory) {
    LoopBuilderState state(tone(3), "take", std::nullopt);
    LocalSettingsHistory& history = state.settingsHistory();
    input(InputEventType::keyDown, [&] { state.dragEnd(2); });
    wait(1000);
    input(InputEventType::keyDown, [&] { state.setSearchMS(50); });
    ASSERT_EQ(history.past().size(), 2u);
    // The initial values were not recorded; each change was, under its label.
    EXPECT_EQ(history.past()[0]->label, "Loop boundaries / crossfade");
    EXPECT_EQ(history.past()[1]->label, "Loop seam search");

    // Refused while a job runs.
    state.prepare([](const AudioClip&) {});
    ASSERT_TRUE(state.working());
    history.undo();
    EXPECT_EQ(state.searchMS(), 50);
    ASSERT_TRUE(waitUntil([&] { return !state.working(); }));
    ASSERT_TRUE(state.result().has_value());
    history.undo();
    EXPECT_EQ(state.searchMS(), 100);
    history.undo();
    EXPECT_EQ(state.recipe().end, 3);
    // Undo of the recipe is a recipe change: the cached loop goes.
    EXPECT_FALSE(state.result().has_value());
}

TEST_F(LoopBuilderStateTest, CreateLoopInNewTab) {
    struct Case {
        const char* name;
        bool fit;
        std::optional<SpatialFormat> spatial;
        bool busy;
    } cases[] = {
        {"plain", false, std::nullopt, false},
        {"beat fitting at 96 BPM", true, std::nullopt, false},
        {"ambisonic source", false, SpatialFormat::sn3d, false},
        {"studio busy", false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        const std::size_t channels = c.spatial ? 4 : 2;
        open(document("drums.wav", tone(3, 48000, channels)));
        const Session source = studio->active();
        LoopBuilderState state(source.clip, "drums", c.spatial, studio.get());
        state.setRecipe(with(state.recipe(), [&](LoopRecipe& r) {
            r.fitBeats = c.fit;
            r.bpm = 96;
        }));
        if (c.busy) studio->setBusy(true);
        state.createLoop();
        ASSERT_TRUE(waitUntil([&] { return studio->sessions().size() == 2; }));
        const Session& made = studio->sessions().back();
        EXPECT_EQ(made.name, "drums-loop.wav");
        EXPECT_EQ(made.clip.channels, made.original.channels);
        EXPECT_EQ(made.clip.frames(), c.fit ? 120000 : 144000 - 960);
        EXPECT_EQ(made.clip.channelCount(), channels);
        EXPECT_TRUE(made.history.empty());
        EXPECT_FALSE(made.demo);
        EXPECT_FALSE(made.sourceFormat.has_value());
        EXPECT_EQ(made.spatialFormat, c.spatial);
        EXPECT_TRUE(made.markers.empty());
        ASSERT_EQ(made.music.has_value(), c.fit);
        if (c.fit) {
            MusicalGrid grid;
            grid.bpm = 96;
            grid.enabled = true;
            EXPECT_TRUE(*made.music == grid);
        }
        EXPECT_EQ(state.message(), "Created drums-loop.wav. The original audio is unchanged.");
        // The source document is untouched.
        EXPECT_EQ(studio->sessions().front().clip.channels, source.clip.channels);
        if (c.busy) {
            EXPECT_EQ(studio->current(), 0);
            EXPECT_FALSE(studio->loop());
            EXPECT_FALSE(studio->loopWholeFile());
            EXPECT_EQ(studio->status(),
                      "Created seamless-loop candidate in a background tab. Source unchanged. "
                      "Export as WAV or FLAC for reliable loop boundaries.");
            studio->setBusy(false);
        } else {
            EXPECT_EQ(studio->current(), 1);
            EXPECT_TRUE(studio->loop());
            EXPECT_TRUE(studio->loopWholeFile());
            EXPECT_EQ(studio->status(), "Created seamless-loop candidate in a new tab. Source unchanged. "
                                        "Export as WAV or FLAC for reliable loop boundaries.");
        }
    }
}

// The audition, with the player's callback pulled by the test.

TEST_F(LoopBuilderStateTest, AuditionStartsBeforeTheJoin) {
    struct Case {
        double seconds, startTime;
    } cases[] = {{2, 1.75}, {0.3, 0.15}};
    for (const Case& c : cases) {
        auto state = pulledState(tone(c.seconds, 48000, 2));
        state->setRecipe(with(state->recipe(), [](LoopRecipe& r) { r.crossfadeMS = 0; }));
        state->audition(0.5);
        ASSERT_TRUE(waitUntil([&] { return state->auditioning(); }));
        EXPECT_EQ(state->message(), "LIVE \u00B7 drag boundaries or the crossfade while listening");
        ASSERT_TRUE(state->player());
        EXPECT_EQ(state->player()->position(), std::int64_t(c.startTime * 48000));
        EXPECT_EQ(state->volume(), 0.5);
        const std::vector<float> out = pull(*state, 16);
        const Samples& loop = state->result()->channel(0);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], loop[std::size_t(c.startTime * 48000) + i] * 0.5f);
        // Audition again with the loop unchanged: a crossfaded restart before the join.
        pull(*state, 4800);
        const VoiceHandle first = state->player();
        state->audition(0.5);
        ASSERT_NE(state->player(), first);
        EXPECT_EQ(state->player()->position(), std::int64_t(c.startTime * 48000));
        ASSERT_EQ(state->retiring().size(), 1u);
        ASSERT_TRUE(waitUntil([&] { return state->retiring().empty(); }));
        EXPECT_EQ(state->output()->voiceCount(), 1u);
    }

    // A recipe that cannot be built plays nothing.
    auto state = pulledState(tone(1));
    state->setRecipe(with(state->recipe(), [](LoopRecipe& r) { r.end = 20 / 48000.0; }));
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return !state->working(); }));
    EXPECT_EQ(state->message(), "A loop needs at least 32 samples.");
    EXPECT_FALSE(state->auditioning());
    EXPECT_EQ(state->output(), nullptr);

    // A device that cannot be resolved: its message, nothing plays.
    state = pulledState(tone(1));
    state->resolveDevice = [] {
        throw pluginError(
            "The output device disconnected. Choose a connected device in Audio devices & recording.");
    };
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return !state->working(); }));
    EXPECT_EQ(state->message(),
              "The output device disconnected. Choose a connected device in Audio devices & recording.");
    EXPECT_FALSE(state->auditioning());
}

TEST_F(LoopBuilderStateTest, SwapKeepsRelativePositionAndCrossfades) {
    auto state = pulledState(tone(2, 48000, 1, 300));
    state->setRecipe(with(state->recipe(), [](LoopRecipe& r) { r.crossfadeMS = 0; }));
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return state->auditioning(); }));
    const VoiceHandle old = state->player();
    const AudioClip playing = *state->result();
    old->setPosition(std::int64_t(0.4 * 96000));
    pull(*state, 2);
    // A loop half as long, taken over 40 % of the way through.
    LoopRecipe shorter = with(state->recipe(), [](LoopRecipe& r) { r.end = 1; });
    const AudioClip next = builtLoop(state->source(), shorter);
    state->install(next, false);
    const VoiceHandle incoming = state->player();
    EXPECT_EQ(incoming->position(), 19201); // 38402 / 96000 of 48000
    const std::int64_t oldAt = old->position(), newAt = incoming->position();
    const std::vector<float> out = pull(*state, 1400);
    const Samples& a = playing.channel(0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double g = std::min(1.0, double(i + 1) / 1200);
        ASSERT_NEAR(out[i], a[std::size_t(oldAt) + i] * (1 - g) + next.channel(0)[std::size_t(newAt) + i] * g,
                    2e-6)
            << i;
    }
    EXPECT_EQ(state->retiring().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return state->retiring().empty(); }));
}

TEST_F(LoopBuilderStateTest, LiveRendersFollowTheRecipe) {
    auto state = pulledState(tone(10, 48000, 2));
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return state->auditioning(); }));
    QSignalSpy updating(state.get(), &LoopBuilderState::liveUpdatingChanged);
    const auto renders = [&] {
        int started = 0;
        for (int i = 0; i < updating.count(); ++i)
            started += i % 2 == 0;
        return started;
    };

    // Three changes within 0.06 s: one render.
    state->dragEnd(9.9);
    state->dragEnd(9.8);
    state->dragEnd(9.7);
    EXPECT_TRUE(state->liveUpdating());
    ASSERT_TRUE(waitUntil([&] { return !state->liveUpdating(); }));
    EXPECT_EQ(renders(), 1);
    EXPECT_EQ(state->result()->frames(), 465600 - 960);
    EXPECT_EQ(state->player()->frames(), 465600 - 960);
    EXPECT_EQ(state->message(), "LIVE \u00B7 9.680 s \u00B7 drag boundaries or the crossfade to adjust");

    // Beat fitting makes renders slow enough to change the recipe while one runs: that render is
    // installed when it arrives, then one more follows with the newest recipe.
    state->setRecipe(with(state->recipe(), [](LoopRecipe& r) {
        r.fitBeats = true;
        r.beats = 16;
    }));
    ASSERT_TRUE(waitUntil([&] { return !state->liveUpdating(); }, 60));
    updating.clear();
    state->dragEnd(9.5);
    ASSERT_TRUE(waitUntil([&] { return state->liveRendering(); }));
    const VoiceHandle before = state->player();
    state->dragEnd(9);
    ASSERT_TRUE(waitUntil([&] { return state->liveRendering() && state->player() != before; }, 60));
    const VoiceHandle staleRender = state->player();
    EXPECT_FALSE(state->result().has_value()); // installed, but not the current recipe's loop
    ASSERT_TRUE(waitUntil([&] { return !state->liveUpdating() && !state->liveRendering(); }, 60));
    EXPECT_EQ(renders(), 2);
    EXPECT_NE(state->player(), staleRender);
    ASSERT_TRUE(state->result().has_value());
    EXPECT_EQ(state->result()->channel(0), builtLoop(state->source(), state->recipe()).channel(0));

    // stop during a render: nothing plays, and the outcome changes neither players nor result
    // nor message.
    state->dragEnd(8.5);
    ASSERT_TRUE(waitUntil([&] { return state->liveRendering(); }));
    const QString message = state->message();
    state->stop();
    EXPECT_FALSE(state->auditioning());
    EXPECT_EQ(state->output(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state->liveRendering(); }, 60));
    EXPECT_FALSE(state->player());
    EXPECT_FALSE(state->result().has_value());
    EXPECT_EQ(state->message(), message);
    EXPECT_FALSE(state->liveWorkPending());
}

TEST_F(LoopBuilderStateTest, ReleaseDuringPendingAndRunningRenders) {
    auto state = pulledState(tone(3, 48000, 2));
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return state->auditioning(); }));
    state->dragEnd(2.5);
    ASSERT_TRUE(state->liveWorkPending());
    state.reset(); // pending: nothing fires afterwards
    test::waitUntil([] { return false; }, 0.1);

    state = pulledState(tone(3, 48000, 2));
    state->audition(1);
    ASSERT_TRUE(waitUntil([&] { return state->auditioning(); }));
    state->dragEnd(2.5);
    ASSERT_TRUE(waitUntil([&] { return state->liveRendering(); }));
    state.reset(); // running: its outcome finds no state
    test::waitUntil([] { return false; }, 0.1);
}

} // namespace
} // namespace tq
