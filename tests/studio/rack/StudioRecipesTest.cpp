// Process recipes and their repeat, the recall of the last applied rack, the background sample
// edits and the spectral box gain.
#include "StudioRackTestSupport.hpp"

using namespace tq;
using racktest::RackFixture;
using racktest::tones;

namespace {

class StudioRecipes : public RackFixture {
  protected:
    AudioClip ramp(std::size_t channels, std::size_t frames, double rate = 1000) {
        std::vector<Samples> rows(channels, Samples(frames));
        for (std::size_t c = 0; c < channels; ++c)
            for (std::size_t i = 0; i < frames; ++i)
                rows[c][i] = float(c) + float(i) / float(frames);
        return AudioClip::fromSamples(std::move(rows), rate);
    }
};

TEST(ProcessRecipeTitle, NamesEveryCase) {
    struct Case {
        ProcessRecipe recipe;
        QString title;
    };
    const std::vector<Case> cases = {
        {{ProcessRecipe::Basic{"Gain", 3}}, "Gain +3.0 dB"},
        {{ProcessRecipe::Basic{"Gain", -1.5}}, "Gain -1.5 dB"},
        {{ProcessRecipe::Basic{"Gain", 0}}, "Gain +0.0 dB"},
        {{ProcessRecipe::Basic{"Reverse", 0}}, "Reverse"},
        {{ProcessRecipe::Fade{true, 1, FadeShape::smooth, false}}, "Smooth S fade in"},
        {{ProcessRecipe::Fade{false, 1, FadeShape::equalPower, false}}, "Equal power fade out"},
        {{ProcessRecipe::Tone{{1, 0, -1}}}, "Three-band EQ"},
        {{ProcessRecipe::Envelope{{}, true}}, "Gain envelope"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.recipe.title(), c.title);
}

TEST_F(StudioRecipes, RecipesCommitRepeatAndMirrorMarkersOfAReverse) {
    open(ramp(2, 5000));
    Cue inside, edge;
    inside.time = 1.5;
    edge.time = 3.0;
    studio->setMarkersOf(studio->active().id, {inside, edge});
    studio->setSelection(TimeRange{1, 3});
    studio->applyRecipe(ProcessRecipe{ProcessRecipe::Basic{"Reverse", 0}});
    EXPECT_TRUE(studio->busy());
    EXPECT_EQ(studio->status(), "Processing Reverse…");
    settle();
    EXPECT_EQ(studio->status(), "Reverse applied. Compare A/B or undo to go back.");
    ASSERT_TRUE(studio->lastProcess());
    EXPECT_EQ(studio->markers()[0].time, 2.499);
    EXPECT_EQ(studio->markers()[1].time, 3.0);

    // With one channel picked the samples of that channel turn, but no marker moves.
    studio->setSelectedChannel(0);
    studio->setSelection(TimeRange{1, 3});
    studio->repeatLastProcess();
    settle();
    EXPECT_EQ(studio->markers()[0].time, 2.499);
    EXPECT_EQ(studio->active().clip.channel(1), studio->active().history.back().clip.channel(1));

    // A repeated gain keeps its own amount; an edit without a recipe forgets it.
    studio->setSelectedChannel(std::nullopt);
    studio->setSelection(std::nullopt);
    studio->setGain(6);
    studio->apply("Gain");
    settle();
    EXPECT_EQ(studio->status(), "Gain +6.0 dB applied. Compare A/B or undo to go back.");
    studio->setGain(-20);
    const float before = studio->active().clip.channel(1)[10];
    studio->repeatLastProcess();
    settle();
    EXPECT_NEAR(studio->active().clip.channel(1)[10], before * std::pow(10.0, 6.0 / 20), 1e-5);
    studio->editMore("Invert polarity");
    settle();
    EXPECT_FALSE(studio->lastProcess());

    // Nothing happens during compare or a preview.
    studio->setCompare(true);
    studio->applyFade(true);
    EXPECT_FALSE(studio->busy());
    studio->setCompare(false);
}

TEST_F(StudioRecipes, FadesAndTheEnvelopeGoThroughRecipes) {
    open(clip(1, 4000, 1.0f));
    studio->setSelection(TimeRange{1, 3});
    studio->setFadeDuration(0.5);
    studio->setFadeWholeSelection(true);
    studio->setFadeShape(FadeShape::linear);
    studio->applyFade(true);
    settle();
    EXPECT_EQ(studio->status(), "Linear fade in applied. Compare A/B or undo to go back.");
    // The whole 2 s selection fades, not the 0.5 s of the setting.
    EXPECT_NEAR(studio->active().clip.channel(0)[2000], 0.5, 0.01);

    studio->setStatus("x");
    studio->applyEnvelope();
    EXPECT_EQ(studio->status(), "No pending gain curve to apply.");
    std::vector<EnvelopePoint> points = studio->envelopePoints();
    points[0].gain = 0.5;
    points[1].gain = 0.5;
    studio->setEnvelopePoints(points);
    studio->setShowEnvelope(true);
    studio->setEditorTool(EditorTool::envelope);
    studio->setSelection(std::nullopt);
    studio->applyEnvelope();
    settle();
    EXPECT_EQ(studio->status(),
              "Gain curve applied to the selected scope and cleared. Undo restores the audio.");
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
    EXPECT_EQ(studio->envelopePoints()[0].gain, 1);
    EXPECT_EQ(studio->envelopePoints()[1].time, 1);
    EXPECT_NE(studio->envelopePoints()[0].id, points[0].id);
    EXPECT_FALSE(studio->showEnvelope());
    EXPECT_EQ(studio->editorTool(), EditorTool::pointer);
    EXPECT_EQ(studio->active().history.back().label, "Gain envelope");
}

TEST_F(StudioRecipes, ReloadingTheAppliedRackGivesFreshIdentities) {
    open(tones(0.5));
    studio->reloadAppliedRack();
    EXPECT_TRUE(studio->rack().empty());
    const std::vector<RackEffect> applied = {RackEffect(EffectKind::eq, {{"low", 3}}),
                                             RackEffect(EffectKind::limiter)};
    studio->setLastAppliedRack(applied);
    studio->setRackBypassed(true);
    studio->reloadAppliedRack();
    const std::vector<RackEffect> first = studio->rack();
    studio->reloadAppliedRack();
    const std::vector<RackEffect> second = studio->rack();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(first[i].values, applied[i].values);
        EXPECT_EQ(second[i].kind, applied[i].kind);
        EXPECT_NE(first[i].id, second[i].id);
        EXPECT_NE(first[i].id, applied[i].id);
    }
    EXPECT_EQ(studio->rackName(), "Last applied rack");
    EXPECT_FALSE(studio->rackBypassed());
    EXPECT_EQ(studio->inspectorTab(), "Effects");
    EXPECT_EQ(studio->status(), "Previous chain restored with its settings. Audio is unchanged.");
}

TEST_F(StudioRecipes, SampleEditsOverMonoStereoAndOneChannel) {
    // Left 1.0 and right 0.0 over 1000 frames at 1000 Hz; the selection 0.2 ... 0.4 s.
    const auto stereo = [] {
        return AudioClip::fromSamples({Samples(1000, 1.0f), Samples(1000, 0.0f)}, 1000);
    };
    struct Case {
        QString name;
        std::size_t channels;
        std::optional<int> picked;
        // Expected samples at 300 (inside) and 100 (outside) of both channels; frames after.
        std::vector<float> inside, outside;
        std::int64_t frames;
    };
    const std::vector<Case> cases = {
        {"Invert polarity", 2, std::nullopt, {-1, -0}, {1, 0}, 1000},
        {"Invert polarity", 1, std::nullopt, {-1}, {1}, 1000},
        {"Invert polarity", 2, 1, {1, -0}, {1, 0}, 1000},
        {"Swap channels", 2, std::nullopt, {0, 1}, {1, 0}, 1000},
        {"Swap channels", 1, std::nullopt, {1}, {1}, 1000},
        {"Swap channels", 2, 0, {1, 0}, {1, 0}, 1000},
        {"Mono mix", 2, std::nullopt, {0.5, 0.5}, {1, 0}, 1000},
        {"Mono mix", 2, 1, {1, 0}, {1, 0}, 1000},
        {"Remove DC", 2, std::nullopt, {0, 0}, {1, 0}, 1000},
        {"Remove DC", 2, 0, {0, 0}, {1, 0}, 1000},
        {"Duplicate selection", 2, std::nullopt, {1, 0}, {1, 0}, 1200},
        {"Insert silence", 1, std::nullopt, {1}, {1}, 1001},
    };
    for (const Case& c : cases) {
        studio->setSessions({});
        AudioClip audio = stereo();
        if (c.channels == 1) audio.channels.resize(1);
        open(audio);
        studio->setInsertSeconds(0);
        studio->setSelectedChannel(c.picked);
        studio->setSelection(TimeRange{0.2, 0.4});
        studio->editMore(c.name);
        settle();
        const std::string label = c.name.toStdString() + " on " + std::to_string(c.channels) +
                                  (c.picked ? " channel " + std::to_string(*c.picked) : "");
        ASSERT_EQ(studio->active().history.size(), 1u) << label;
        EXPECT_EQ(studio->active().history.back().label, c.name) << label;
        EXPECT_EQ(studio->status(), c.name + " applied. Compare A/B or undo to go back.") << label;
        const AudioClip& edited = studio->active().clip;
        ASSERT_EQ(edited.frames(), c.frames) << label;
        for (std::size_t ch = 0; ch < c.channels; ++ch) {
            EXPECT_EQ(edited.channel(ch)[300], c.inside[ch]) << label << " channel " << ch;
            EXPECT_EQ(edited.channel(ch)[100], c.outside[ch]) << label << " channel " << ch;
        }
        if (c.frames != 1000) {
            EXPECT_FALSE(studio->selection()) << label;
        }
    }
}

TEST_F(StudioRecipes, SampleEditRefusals) {
    const std::string failure =
        "Edit could not be applied: check clipboard format and available audio memory "
        "(half this computer’s RAM).";
    open(clip(2, 1000, 0.5f));
    // Length changes refuse one channel before anything runs.
    studio->setSelectedChannel(0);
    studio->editMore("Insert silence");
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(studio->active().history.empty());
    studio->setSelectedChannel(std::nullopt);

    studio->setStatus("x");
    studio->editMore("Duplicate selection");
    settle();
    EXPECT_EQ(studio->status(), "x");
    for (const QString& name : {QStringLiteral("Replace selection"), QStringLiteral("Reverse everything")}) {
        studio->setClipboard(clip(1, 10, 0.1f));
        studio->setSelection(TimeRange{0.1, 0.2});
        studio->editMore(name);
        settle();
        EXPECT_EQ(studio->status().toStdString(), failure) << name.toStdString();
    }
    // Insert silence past the budget: 60 s at a rate whose frame count no memory holds.
    studio->setSessions({});
    open(AudioClip::fromSamples({Samples(10, 0.0f)}, 1e12));
    studio->setInsertSeconds(120);
    studio->editMore("Insert silence");
    settle();
    EXPECT_EQ(studio->status().toStdString(), failure);
    EXPECT_TRUE(studio->active().history.empty());

    // Replace selection with a matching clipboard joins it in without a crossfade.
    studio->setSessions({});
    open(clip(2, 1000, 0.5f));
    studio->setClipboard(clip(2, 50, -1.0f));
    studio->setSelection(TimeRange{0.1, 0.2});
    studio->editMore("Replace selection");
    settle();
    EXPECT_EQ(studio->active().clip.frames(), 950);
    EXPECT_EQ(studio->active().clip.channel(1)[100], 0.0f);
    EXPECT_EQ(studio->active().clip.channel(0)[150], 0.5f);
}

TEST_F(StudioRecipes, SpectralGainChangesOneChannelAndClearsTheBox) {
    open(tones(1, 8000));
    studio->setSelection(TimeRange{0.2, 0.6});
    studio->setSpectralBand(TimeRange{100, 2000});
    studio->setSpectralGain(-30);
    studio->setEditorTool(EditorTool::spectral);
    studio->setSelectedChannel(1);
    const Channel untouched = studio->active().clip.channels[0];
    studio->applySpectralGain();
    settle();
    EXPECT_EQ(studio->active().history.back().label, "Spectral gain");
    EXPECT_EQ(studio->active().clip.channels[0], untouched);
    EXPECT_NE(studio->active().clip.channel(1), studio->active().history.back().clip.channel(1));
    EXPECT_FALSE(studio->spectralBand());
    EXPECT_TRUE(studio->selection());
    EXPECT_EQ(studio->editorTool(), EditorTool::pointer);

    // No box, compare, or a preview: nothing.
    studio->applySpectralGain();
    EXPECT_FALSE(studio->busy());
}

} // namespace
