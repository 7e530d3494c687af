// Reference matching on a real Studio: measuring the active file, cancelling a measurement, a
// profile that carries a reason, and loading the suggested cuts into the parametric EQ module
// (the exact keys, strength 0, a stale preview, a stored list without the module).
#include "main/directfx/DirectModules.hpp"
#include "tests/directfx/DirectModelFixture.hpp"

#include <random>

namespace tq {
namespace {

// White noise, plus (when `boosted`) loud tones at 250 Hz and 4 kHz: two bands well above the
// plain noise's balance.
AudioClip noise(bool boosted) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
    Samples samples(48000 * 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        double x = uniform(random);
        if (boosted)
            x += 0.3 * std::sin(2 * M_PI * 250 * double(i) / 48000) +
                 0.3 * std::sin(2 * M_PI * 4000 * double(i) / 48000);
        samples[i] = float(x);
    }
    return AudioClip::fromSamples({samples, samples}, 48000);
}

class DirectReference : public DirectModelFixture {
  protected:
    // Measures the reference (plain noise, "reference.wav"), then opens and renders the boosted
    // file; its identity.
    Uuid referenceThenTreat() {
        open(noise(false), "reference.wav");
        model().setReference(*studio);
        EXPECT_TRUE(waitIdle());
        const Uuid file = open(noise(true), "treat.wav");
        EXPECT_TRUE(renderAndWait());
        return file;
    }
};

TEST_F(DirectReference, MeasuresTheActiveFile) {
    const Uuid reference = open(noise(false), "reference.wav");
    model().setReference(*studio);
    EXPECT_TRUE(model().working());
    EXPECT_FALSE(studio->busy());
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(model().reference());
    EXPECT_FALSE(model().reference()->reason);
    EXPECT_EQ(model().referenceName(), "reference.wav");
    EXPECT_EQ(model().referenceID(), reference);
    EXPECT_EQ(model().message(),
              "Reference measured. Select a comparable file, then render its direct modules.");
    EXPECT_FALSE(model().cancellation());

    // A cancelled measurement keeps the earlier reference.
    open(noise(true), "other.wav");
    model().setReference(*studio);
    model().cancel();
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model().message(), "Reference analysis cancelled.");
    EXPECT_EQ(model().referenceName(), "reference.wav");
    EXPECT_EQ(model().referenceID(), reference);

    // Audio the analysis cannot use still becomes the reference; its reason is the message.
    const Uuid silent = open(AudioClip::fromSamples({Samples(48000 * 3, 0.0f)}, 48000), "silence.wav");
    model().setReference(*studio);
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(model().reference() && model().reference()->reason);
    EXPECT_EQ(model().message().toStdString(), *model().reference()->reason);
    EXPECT_EQ(model().referenceID(), silent);
    EXPECT_EQ(model().referenceName(), "silence.wav");
}

TEST_F(DirectReference, CorrectionsWriteExactlyTheSuggestedCuts) {
    const Uuid file = referenceThenTreat();
    ASSERT_TRUE(model().baseline() && model().reference());
    const auto cuts =
        SoundCharacter::suggestions(*model().baseline(), *model().reference(), model().strength());
    ASSERT_EQ(cuts.size(), 2u); // the fixture's premise: the two boosted bands
    // Earlier bands of the EQ are replaced, not added to.
    model().update(file, EffectKind::parametric, [](RackEffect& m) {
        m.values = {{"bands", 5}, {"b4g", 6}, {"b0f", 100}};
    });
    const std::vector<RackEffect> before = model().modules(file);
    ASSERT_TRUE(renderAndWait());
    later(2);
    model().corrections(*studio);
    EXPECT_EQ(model().message(),
              "Proposed cuts loaded into Direct Parametric EQ (replacing its previous settings). "
              "Render again and audition.");
    const RackEffect& eq = model().modules(file)[0];
    ASSERT_EQ(eq.kind, EffectKind::parametric);
    EXPECT_TRUE(eq.enabled);
    ParameterValues expected = {{"bands", 2}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string band = "b" + std::to_string(i);
        expected[band + "f"] = cuts[i].center;
        expected[band + "g"] = cuts[i].gain;
        expected[band + "q"] = 0.7;
        expected[band + "t"] = 0;
        expected[band + "e"] = 1;
        EXPECT_LT(cuts[i].gain, 0);
    }
    EXPECT_EQ(eq.values, expected);
    EXPECT_FALSE(model().output()); // the change dropped the preview
    model().restoreSettings(file, false);
    EXPECT_EQ(model().modules(file), before);
}

TEST_F(DirectReference, CorrectionsThatChangeNothing) {
    const Uuid file = referenceThenTreat();
    const std::vector<RackEffect> modules = model().modules(file);
    model().setStrength(0);
    model().corrections(*studio);
    EXPECT_EQ(model().message(), "No supported correction proposals for this comparison.");
    EXPECT_EQ(model().modules(file), modules);
    model().setStrength(0.5);

    // A stale preview: nothing at all.
    studio->setRevision(studio->revision() + 1);
    model().setMessage("unchanged");
    model().corrections(*studio);
    EXPECT_EQ(model().message(), "unchanged");
    EXPECT_EQ(model().modules(file), modules);

    // A stored list without the parametric EQ says so instead of reporting cuts it did not load.
    model().setDraft(file, {directDefaultModules()[1]});
    ASSERT_TRUE(renderAndWait());
    model().corrections(*studio);
    EXPECT_EQ(model().message(), "This file has no Direct Parametric EQ module.");
    EXPECT_EQ(model().modules(file).size(), 1u);
    EXPECT_FALSE(model().canUndoSettings(file));
}

} // namespace
} // namespace tq
