// The direct effects model on a real Studio: per-file modules and their settings history under a
// hand-moved clock, renders waited for on the event loop (output, refusals, limits, cancellation,
// stale results, non-finite results), Apply, and a Studio that goes while its job runs.
#include "main/audio/render/EffectRenderer.hpp"
#include "main/directfx/DirectModules.hpp"
#include "tests/directfx/DirectModelFixture.hpp"
#include "tests/support/TestSignals.hpp"

#include <QSignalSpy>

#include <cmath>
#include <functional>
#include <limits>

namespace tq {
namespace {

using Modules = std::vector<RackEffect>;
const QString readyMessage =
    QStringLiteral("Preview ready. Mint: before \u2022 amber: after \u2022 common amplitude and time axes.");
const QString changedMessage = QStringLiteral("Source changed; preview discarded.");

AudioClip tone(size_t channels, int64_t frames, double rate = 48000, double amplitude = 0.25) {
    std::vector<Samples> samples;
    for (size_t c = 0; c < channels; ++c)
        samples.push_back(test::sine(440 * double(c + 1), rate, frames, amplitude));
    return AudioClip::fromSamples(std::move(samples), rate);
}

bool sameSamples(const AudioClip& a, const AudioClip& b) {
    if (a.channelCount() != b.channelCount() || a.rate != b.rate) return false;
    for (size_t c = 0; c < a.channelCount(); ++c)
        if (a.channel(c) != b.channel(c)) return false;
    return true;
}

bool anyEnabled(const Modules& modules) {
    return std::any_of(modules.begin(), modules.end(), [](const RackEffect& m) { return m.enabled; });
}

class DirectSettings : public DirectModelFixture {};

TEST_F(DirectSettings, FilesShareTheDefaultsUntilTheirFirstChange) {
    const Uuid a = open(tone(1, 4800), "A"), b = open(tone(1, 4800), "B");
    EXPECT_EQ(&model().modules(a), &directDefaultModules());
    model().update(a, EffectKind::eq, [](RackEffect& m) { m.enabled = true; });
    EXPECT_TRUE(anyEnabled(model().modules(a)));
    EXPECT_FALSE(anyEnabled(model().modules(b)));
    for (size_t i = 0; i < 18; ++i)
        EXPECT_EQ(model().modules(a)[i].id, model().modules(b)[i].id);
    // A kind the list lacks, and a change that alters nothing, record nothing.
    model().setDraft(b, {directDefaultModules()[1]});
    model().update(b, EffectKind::delay, [](RackEffect& m) { m.enabled = true; });
    model().update(b, EffectKind::eq, [](RackEffect& m) { m.enabled = false; });
    EXPECT_FALSE(model().canUndoSettings(b));
}

// The merge window and the history bounds, each scenario from a fresh file.
TEST_F(DirectSettings, MergeWindowAndHistoryTable) {
    struct Scenario {
        const char* name;
        std::function<void(DirectSettings&, const Uuid&)> run;
        size_t undo;
        size_t redo;
    };
    const auto set = [](const Uuid& file, EffectKind kind, const char* key, double value) {
        model().update(file, kind, [&](RackEffect& m) { m.values[key] = value; });
    };
    const std::vector<Scenario> scenarios = {
        {"0.4 s apart join",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(0.4);
             set(f, EffectKind::eq, "mid", 2);
         },
         1, 0},
        {"0.6 s apart split",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(0.6);
             set(f, EffectKind::eq, "mid", 2);
         },
         2, 0},
        {"exactly 0.5 s joins",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(0.5);
             set(f, EffectKind::eq, "mid", 2);
         },
         1, 0},
        {"another kind between",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(0.1);
             set(f, EffectKind::delay, "mix", 20);
             later(0.1);
             set(f, EffectKind::eq, "mid", 2);
         },
         3, 0},
        {"a slow continuous drag stays one step",
         [&](auto&, const Uuid& f) {
             for (int i = 0; i < 20; ++i) {
                 set(f, EffectKind::eq, "mid", i * 0.5);
                 later(0.3);
             }
         },
         1, 0},
        {"60 changes keep 50",
         [&](auto&, const Uuid& f) {
             for (int i = 1; i <= 60; ++i) {
                 set(f, EffectKind::eq, "mid", i * 0.1);
                 later(1);
             }
         },
         50, 0},
        {"undo fills redo",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(1);
             set(f, EffectKind::eq, "mid", 2);
             model().restoreSettings(f, false);
         },
         1, 1},
        {"a change after undo clears redo",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(1);
             set(f, EffectKind::eq, "mid", 2);
             model().restoreSettings(f, false);
             later(1);
             set(f, EffectKind::eq, "low", 3);
         },
         2, 0},
        {"a change right after undo is its own step",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             later(1);
             set(f, EffectKind::eq, "mid", 2);
             later(0.1);
             model().restoreSettings(f, false);
             later(0.1);
             set(f, EffectKind::eq, "mid", 4);
         },
         2, 0},
        {"redo moves back",
         [&](auto&, const Uuid& f) {
             set(f, EffectKind::eq, "mid", 1);
             model().restoreSettings(f, false);
             model().restoreSettings(f, true);
         },
         1, 0},
        {"undo with nothing does nothing", [&](auto&, const Uuid& f) { model().restoreSettings(f, false); },
         0, 0},
    };
    for (const Scenario& scenario : scenarios) {
        const Uuid file = Uuid::random();
        later(10);
        scenario.run(*this, file);
        EXPECT_EQ(model().undoSettings(file).size(), scenario.undo) << scenario.name;
        EXPECT_EQ(model().redoSettings(file).size(), scenario.redo) << scenario.name;
    }

    // The bound drops the oldest steps: after 60 changes the first kept step is the list after ten.
    const Uuid file = Uuid::random();
    for (int i = 1; i <= 60; ++i) {
        later(1);
        set(file, EffectKind::eq, "mid", i * 0.1);
    }
    EXPECT_DOUBLE_EQ(model().undoSettings(file).front()[1].values.at("mid"), 1.0);
}

TEST_F(DirectSettings, OnAndOffIsOneStepThatUndoesToTheStart) {
    const Uuid file = open(tone(1, 4800));
    const Modules before = model().modules(file);
    enable(EffectKind::eq);
    later(0.2);
    model().update(file, EffectKind::eq, [](RackEffect& m) { m.enabled = false; });
    ASSERT_EQ(model().undoSettings(file).size(), 1u);
    EXPECT_EQ(model().undoSettings(file)[0], before);
    enable(EffectKind::limiter);
    model().restoreSettings(file, false);
    model().restoreSettings(file, false);
    EXPECT_EQ(model().modules(file), before);
    EXPECT_EQ(model().message(), "Undid direct controls; audio is unchanged.");
    model().restoreSettings(file, true);
    EXPECT_EQ(model().message(), "Redid direct controls; render a new preview.");
}

TEST_F(DirectSettings, ParameterWritesGoThroughTheRule) {
    const Uuid file = open(tone(1, 4800));
    const EffectParameter cutoff = *EffectKind(EffectKind::lowpass).parameter("cutoff");
    model().setParameter(file, EffectKind::lowpass, cutoff, 30000);
    EXPECT_DOUBLE_EQ(model().parameterValue(file, EffectKind::lowpass, cutoff), cutoff.range.upper);
    EXPECT_FALSE(model().modules(file)[3].enabled); // editing a bypassed module keeps it bypassed
    model().setParameter(file, EffectKind::lowpass, cutoff, std::nan(""));
    EXPECT_DOUBLE_EQ(model().modules(file)[3].values.at("cutoff"), cutoff.initial);
    const EffectParameter type = *EffectKind(EffectKind::parametric).parameter("b2t");
    model().setParameter(file, EffectKind::parametric, type, 1.5);
    EXPECT_DOUBLE_EQ(model().modules(file)[0].values.at("b2t"), 2);
    model().setDraft(file, {});
    EXPECT_DOUBLE_EQ(model().parameterValue(file, EffectKind::lowpass, cutoff), cutoff.initial);
}

class DirectRender : public DirectModelFixture {};

TEST_F(DirectRender, AllOffGivesTheSourceAndEnabledModulesChainExactly) {
    const AudioClip source = tone(2, 48000);
    const Uuid file = open(source);
    ASSERT_TRUE(renderAndWait());
    ASSERT_TRUE(model().output());
    EXPECT_TRUE(sameSamples(*model().output(), source));
    EXPECT_EQ(model().message(), readyMessage);
    EXPECT_TRUE(model().valid(*studio));
    EXPECT_DOUBLE_EQ(model().progress(), 1);

    // The rack and the original audio take no part: only the enabled modules over the edited audio.
    studio->setRack({RackEffect(EffectKind::delay)});
    enable(EffectKind::eq, {{"mid", -3}, {"high", 4}});
    enable(EffectKind::compressor, {{"threshold", -30}});
    enable(EffectKind::width, {{"width", 150}});
    EXPECT_FALSE(model().output()); // every module change drops the preview
    ASSERT_TRUE(renderAndWait());
    AudioClip expected = source;
    for (const RackEffect& module : model().modules(file))
        if (module.enabled) expected = effectProcessed(expected, module);
    ASSERT_TRUE(model().output());
    EXPECT_TRUE(sameSamples(*model().output(), expected));
    EXPECT_FALSE(sameSamples(expected, source));
    ASSERT_TRUE(model().input() && model().beforePeaks() && model().afterPeaks() && model().profile() &&
                model().baseline());
    EXPECT_TRUE(sameSamples(*model().input(), source));
    EXPECT_EQ(*model().afterPeaks(), DirectPeakEnvelope(expected.channels));
    EXPECT_EQ(model().sourceID(), file);
    EXPECT_EQ(model().sourceRevision(), studio->revision());
    EXPECT_TRUE(sameSamples(studio->active().clip, source));
    // A setting given its own value again keeps the preview.
    model().update(file, EffectKind::eq, [](RackEffect& m) { m.values["mid"] = -3; });
    EXPECT_TRUE(model().output());
    // The preview stops being valid with an edit, A/B compare or the rack preview.
    studio->setCompare(true);
    EXPECT_FALSE(model().valid(*studio));
    studio->setCompare(false);
    studio->setPreviewEnabled(true);
    EXPECT_FALSE(model().valid(*studio));
    studio->setPreviewEnabled(false);
    studio->setRevision(studio->revision() + 1);
    EXPECT_FALSE(model().valid(*studio));
}

TEST_F(DirectRender, SizeLimits) {
    const QString limit = QStringLiteral(
        "This review limits direct processing to 32 million samples. Streaming support is pending.");
    struct Case {
        size_t channels;
        int64_t frames;
        bool renders;
    };
    for (const Case& c : std::vector<Case>{{2, 16000000, true},
                                           {2, 16000001, false},
                                           {1, 32000000, true},
                                           {9, 1000, false},
                                           {8, 4000000, true}}) {
        std::vector<Samples> samples(c.channels, Samples(size_t(c.frames), 0.01f));
        open(AudioClip::fromSamples(std::move(samples), 48000));
        model().setMessage("before");
        ASSERT_TRUE(renderAndWait());
        if (c.renders) {
            EXPECT_TRUE(model().output()) << c.channels << " × " << c.frames;
            EXPECT_EQ(model().message(), readyMessage);
        } else {
            EXPECT_FALSE(model().working());
            EXPECT_EQ(model().message(), limit) << c.channels << " × " << c.frames;
        }
        model().clearPreview();
        studio->closeTab(studio->active().id, false);
    }
}

TEST_F(DirectRender, RefusalsSilentAndWithMessages) {
    open(tone(2, 48000));
    enable(EffectKind::eq, {{"mid", 3}});
    const auto refusedSilently = [&](const char* name) {
        model().setMessage("unchanged");
        model().render(*studio);
        EXPECT_FALSE(model().working()) << name;
        EXPECT_FALSE(studio->busy()) << name;
        EXPECT_EQ(model().message(), "unchanged") << name;
    };
    studio->setPreviewEnabled(true);
    refusedSilently("rack preview");
    studio->setPreviewEnabled(false);
    studio->setCompare(true);
    refusedSilently("A/B compare");
    studio->setCompare(false);
    studio->setSelectedChannel(1);
    refusedSilently("one channel");
    studio->setSelectedChannel(std::nullopt);
    studio->setAnalysing(true);
    refusedSilently("analysing");
    studio->setAnalysing(false);

    studio->setSelectionGainDB(std::nan(""));
    model().render(*studio);
    EXPECT_EQ(model().message(), "Apply or reset the gain preview before Direct rendering.");
    studio->setSelectionGainDB(0);

    struct Envelope {
        bool shown;
        double gain;
        bool blocks;
    };
    for (const Envelope& e :
         std::vector<Envelope>{{true, 1.0, false}, {true, 1.01, true}, {false, 0.2, false}}) {
        EnvelopePoint first, last;
        first.time = 0;
        first.gain = 1;
        last.time = 1;
        last.gain = e.gain;
        studio->setEnvelopePoints({first, last});
        studio->setShowEnvelope(e.shown);
        model().setMessage("unchanged");
        ASSERT_TRUE(renderAndWait());
        if (e.blocks)
            EXPECT_EQ(model().message(), "Apply or reset the visible fade curve before Direct rendering.");
        else
            EXPECT_EQ(model().message(), readyMessage) << e.gain;
        model().clearPreview();
    }

    // A second render while one runs is refused.
    studio->setShowEnvelope(false);
    model().render(*studio);
    const auto token = model().cancellation();
    model().render(*studio);
    EXPECT_EQ(model().cancellation(), token);
    ASSERT_TRUE(waitIdle());
}

TEST_F(DirectRender, CancelDuringTheSecondOfThreeModules) {
    const AudioClip source = tone(2, 48000 * 60);
    open(source);
    enable(EffectKind::reverb);
    enable(EffectKind::delay);
    enable(EffectKind::chorus);
    // The first module's progress arrives while the second runs.
    QObject guard;
    QObject::connect(&model(), &DirectEffectsModel::progressChanged, &guard, [] {
        if (model().progress() > 0 && model().progress() < 0.5) model().cancel();
    });
    model().render(*studio);
    EXPECT_EQ(model().message(), "Rendering direct modules\u2026");
    EXPECT_TRUE(studio->busy());
    ASSERT_TRUE(waitIdle());
    // The third module never ran. The cancel lands either while the second runs (it returns
    // early and reports) or, on a busy machine, before the second starts.
    const double progress = model().progress();
    EXPECT_TRUE(std::abs(progress - 0.7 / 3) < 1e-12 || std::abs(progress - 2 * 0.7 / 3) < 1e-12)
        << progress;
    EXPECT_EQ(model().message(), "Render cancelled; source audio unchanged.");
    EXPECT_FALSE(model().output());
    EXPECT_FALSE(model().working());
    EXPECT_FALSE(model().cancellation());
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(sameSamples(studio->active().clip, source));
}

TEST_F(DirectRender, EditsAndOtherFilesChangesDiscardTheResult) {
    const AudioClip source = tone(2, 48000 * 20);
    const Uuid other = open(source, "other");
    const Uuid file = open(source);
    enable(EffectKind::reverb);
    model().render(*studio);
    studio->commit("Gain", tone(2, 48000 * 20, 48000, 0.1));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message(), changedMessage);
    EXPECT_FALSE(model().output());

    model().render(*studio);
    model().update(other, EffectKind::eq, [](RackEffect& m) { m.enabled = true; });
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message(), changedMessage);
    EXPECT_FALSE(model().output());
    EXPECT_TRUE(anyEnabled(model().modules(file)));
}

TEST_F(DirectRender, OverflowingGainIsRejectedAsNonFinite) {
    const float big = std::numeric_limits<float>::max() * 0.9f;
    open(AudioClip::fromSamples({test::sine(1000, 48000, 48000, big)}, 48000));
    enable(EffectKind::eq, {{"mid", 12}});
    ASSERT_TRUE(renderAndWait());
    EXPECT_EQ(model().message(), "Processing produced non-finite samples; result rejected.");
    EXPECT_FALSE(model().output());
    EXPECT_FALSE(studio->busy());
}

TEST_F(DirectRender, PreviewAboveFullScaleIsKeptButWarned) {
    open(AudioClip::fromSamples({Samples(48000, 0.9f)}, 48000));
    enable(EffectKind::eq, {{"low", 6}});
    ASSERT_TRUE(renderAndWait());
    EXPECT_TRUE(model().output());
    EXPECT_EQ(model().message(), "Preview exceeds 0 dBFS. Reduce module gain before applying.");
}

class DirectApply : public DirectModelFixture {
  protected:
    // A preview of `peak` for the active file, as a render would leave it.
    void preview(float peak) {
        Samples s(4800, 0.5f);
        s[100] = peak;
        model().setOutput(AudioClip::fromSamples({s}, 48000));
        model().setSourceID(studio->active().id);
        model().setSourceRevision(studio->revision());
    }
};

TEST_F(DirectApply, PeakTableAndWhatApplyLeaves) {
    const AudioClip source = AudioClip::fromSamples({Samples(4800, 0.25f)}, 48000);
    const Uuid file = open(source);
    const std::vector<RackEffect> rack = {RackEffect(EffectKind::delay)};
    studio->setRack(rack);
    const QString withheld =
        QStringLiteral("Apply withheld: reduce gain to keep sample peaks at or below 0 dBFS.");
    for (float peak : {1.0001f, std::numeric_limits<float>::quiet_NaN(), -1.5f}) {
        preview(peak);
        model().apply(*studio);
        EXPECT_EQ(model().message(), withheld) << peak;
        EXPECT_TRUE(sameSamples(studio->active().clip, source));
    }
    // Refused silently while the rack preview is on or one channel is selected.
    preview(1.0f);
    studio->setPreviewEnabled(true);
    model().setMessage("unchanged");
    model().apply(*studio);
    studio->setPreviewEnabled(false);
    EXPECT_EQ(model().message(), "unchanged");

    enable(EffectKind::eq, {{"mid", 2}});
    later(1);
    enable(EffectKind::gate, {{"threshold", -50}});
    preview(1.0f);
    const AudioClip output = *model().output();
    model().apply(*studio);
    EXPECT_EQ(model().message(), "Applied as one undoable edit. Modules bypassed to avoid processing twice.");
    EXPECT_TRUE(sameSamples(studio->active().clip, output));
    EXPECT_EQ(studio->rack(), rack);
    EXPECT_FALSE(anyEnabled(model().modules(file)));
    EXPECT_DOUBLE_EQ(model().modules(file)[1].values.at("mid"), 2);
    EXPECT_FALSE(model().canUndoSettings(file));
    EXPECT_FALSE(model().canRedoSettings(file));
    EXPECT_FALSE(model().valid(*studio));
    EXPECT_FALSE(model().output());
    studio->undo();
    EXPECT_TRUE(sameSamples(studio->active().clip, source));
}

TEST_F(DirectApply, RenderedPreviewAppliesAndStaleOneDoesNot) {
    const AudioClip source = tone(2, 48000);
    open(source);
    enable(EffectKind::eq, {{"mid", -3}});
    ASSERT_TRUE(renderAndWait());
    const AudioClip output = *model().output();
    model().setSourceRevision(studio->revision() - 1);
    model().apply(*studio);
    EXPECT_TRUE(sameSamples(studio->active().clip, source));
    model().setSourceRevision(studio->revision());
    model().apply(*studio);
    EXPECT_TRUE(sameSamples(studio->active().clip, output));
}

// A job whose Studio is gone clears the model's job state and touches nothing else.
TEST_F(DirectRender, StudioGoneBeforeTheJobEnds) {
    open(tone(2, 48000 * 30));
    enable(EffectKind::reverb);
    model().render(*studio);
    ASSERT_TRUE(model().working());
    studio.reset();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(model().working());
    EXPECT_FALSE(model().cancellation());
    EXPECT_FALSE(model().output());

    studio = std::make_unique<Studio>();
    studio->timer()->stop();
    open(tone(2, 48000 * 30));
    model().setReference(*studio);
    ASSERT_TRUE(model().working());
    const QString name = model().referenceName();
    studio.reset();
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(model().working());
    EXPECT_EQ(model().referenceName(), name);
}

TEST_F(DirectSettings, UndoWhileWorkingDoesNothing) {
    const Uuid file = open(tone(2, 48000 * 30));
    enable(EffectKind::reverb);
    model().render(*studio);
    ASSERT_TRUE(model().working());
    model().restoreSettings(file, false);
    EXPECT_TRUE(anyEnabled(model().modules(file)));
    ASSERT_TRUE(waitIdle());
    model().restoreSettings(file, false);
    EXPECT_FALSE(anyEnabled(model().modules(file)));
}

TEST_F(DirectSettings, ClosingAFileDropsItsDraftAndHistory) {
    const Uuid file = open(tone(1, 4800));
    open(tone(1, 4800), "other");
    model().update(file, EffectKind::eq, [](RackEffect& m) { m.enabled = true; });
    ASSERT_TRUE(model().canUndoSettings(file));
    studio->closeTab(file, false);
    EXPECT_FALSE(model().drafts().contains(file));
    EXPECT_FALSE(model().canUndoSettings(file));
}

} // namespace
} // namespace tq
