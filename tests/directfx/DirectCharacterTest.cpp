// The character panel after a real render and a measured reference: bars, the distance line and
// the suggestions, Replace loading exactly the listed cuts, the strength slider, and a reference of
// other band centres.
#include "main/directfx/views/CharacterPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "main/workspace/views/ValueSlider.hpp"
#include "tests/directfx/DirectViewFixture.hpp"

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <random>

namespace tq {
namespace {

using namespace directviews;

// Noise, with a 250 Hz and a 4 kHz boost when `boosted`.
AudioClip noise(bool boosted, double rate = 48000) {
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0, 0.1);
    Samples samples(size_t(rate * 8));
    for (size_t i = 0; i < samples.size(); ++i) {
        double x = gauss(random);
        if (boosted)
            x += 0.3 * std::sin(2 * M_PI * 250 * double(i) / rate) +
                 0.3 * std::sin(2 * M_PI * 4000 * double(i) / rate);
        samples[i] = float(x);
    }
    return AudioClip::fromSamples({samples, samples}, rate);
}

class DirectCharacter : public DirectDockFixture {
  protected:
    CharacterPanel* characterPanel() {
        click(dock->characterSwitch());
        EXPECT_TRUE(model().character());
        return dock->characterPanel();
    }
};

TEST_F(DirectCharacter, BarsDistanceSuggestionsAndReplace) {
    load(noise(false), "reference.wav");
    makeDock({1406, 460});
    CharacterPanel* panel = characterPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->emptyText()->isVisible());
    EXPECT_FALSE(panel->bars()->isVisible());
    click(panel->referenceButton());
    ASSERT_TRUE(waitIdle());
    load(noise(true), "treat.wav");
    // Without a render the bars give way to the hint.
    EXPECT_TRUE(panel->emptyText()->isVisible());
    enable(EffectKind::compressor);
    click(dock->button("Render"));
    ASSERT_TRUE(waitIdle());
    QCoreApplication::processEvents();
    ASSERT_TRUE(model().valid(*studio));

    ASSERT_FALSE(panel->emptyText()->isVisible());
    ASSERT_EQ(panel->bars()->bands().size(), model().profile()->centers.size());
    for (const CharacterBars::Band& band : panel->bars()->bands())
        EXPECT_TRUE(band.reference.has_value());
    EXPECT_EQ(panel->bars()->bands()[4].label, "500");
    EXPECT_EQ(panel->bars()->barRects(0).size(), 3u);
    EXPECT_TRUE(panel->distance()->isVisible());
    EXPECT_TRUE(panel->distance()->text().startsWith("Distance to reference: before "))
        << panel->distance()->text().toStdString();
    EXPECT_FALSE(panel->withheld()->isVisible());
    review(*dock, "direct-character-panel");

    // The listed suggestions are what Replace loads.
    const auto listed =
        SoundCharacter::suggestions(*model().baseline(), *model().reference(), model().strength());
    ASSERT_FALSE(listed.empty());
    ASSERT_EQ(panel->suggestionLabels().size(), listed.size());
    EXPECT_EQ(panel->suggestionLabels()[0]->text(), characterSuggestionText(listed[0]));

    // The slider changes the list at once and keeps the preview.
    const QString first = panel->suggestionLabels()[0]->text();
    ValueSlider* strength = panel->strength();
    strength->setFocus();
    QTest::keyClick(strength, Qt::Key_End);
    QCoreApplication::processEvents();
    EXPECT_GT(model().strength(), 0.9);
    EXPECT_TRUE(model().valid(*studio));
    const auto stronger =
        SoundCharacter::suggestions(*model().baseline(), *model().reference(), model().strength());
    ASSERT_EQ(panel->suggestionLabels().size(), stronger.size());
    for (size_t i = 0; i < stronger.size(); ++i)
        EXPECT_EQ(panel->suggestionLabels()[i]->text(), characterSuggestionText(stronger[i]));

    click(panel->replaceButton());
    QCoreApplication::processEvents();
    const auto& modules = model().modules(studio->active().id);
    const auto eq = std::find_if(modules.begin(), modules.end(),
                                 [](const RackEffect& m) { return m.kind == EffectKind::parametric; });
    ASSERT_NE(eq, modules.end());
    EXPECT_EQ(eq->value("bands"), double(stronger.size()));
    for (size_t i = 0; i < stronger.size(); ++i) {
        const std::string b = "b" + std::to_string(i);
        EXPECT_NEAR(eq->value(b + "f"), stronger[i].center, 1e-9);
        EXPECT_NEAR(eq->value(b + "g"), stronger[i].gain, 1e-9);
    }
    // Settings changed: the preview is gone and the bars with it.
    EXPECT_FALSE(model().valid(*studio));
    EXPECT_TRUE(panel->emptyText()->isVisible());
}

TEST_F(DirectCharacter, ReferenceOfOtherBandCentresWithholdsCorrection) {
    // At 22.05 kHz the highest octave band lies above the file's bandwidth.
    load(noise(false, 22050), "narrow.wav");
    makeDock({1420, 600});
    CharacterPanel* panel = characterPanel();
    click(panel->referenceButton());
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(model().reference());
    load(noise(true), "treat.wav");
    enable(EffectKind::compressor);
    ASSERT_TRUE(renderAndWait());
    QCoreApplication::processEvents();
    ASSERT_TRUE(model().baseline());
    if (model().reference()->centers == model().baseline()->centers)
        GTEST_SKIP() << "same bands at 22.05 kHz";
    EXPECT_TRUE(panel->withheld()->isVisible());
    EXPECT_EQ(panel->withheld()->text(), "Different analysis bandwidths: correction withheld.");
    EXPECT_TRUE(panel->suggestionLabels().empty());
    for (const CharacterBars::Band& band : panel->bars()->bands())
        EXPECT_FALSE(band.reference.has_value());
    EXPECT_FALSE(panel->distance()->isVisible());
}

} // namespace
} // namespace tq
