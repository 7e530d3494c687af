// The spectral selection strip of the editor box: shown only with the spectral tool, the hint
// until a box exists, the band and signed gain texts, the slider writing the gain, Apply enabled
// as Studio can edit and running the undoable edit, and Clear box.
#include "tests/app/views/MainWindowFixture.hpp"

#include "main/app/views/EditorArea.hpp"
#include "main/app/views/FrequencySelectionControls.hpp"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace tq {
namespace {

using windowtest::waitUntil;
using windowtest::Window;

TEST(SpectralControls, TextsOfTheBandAndTheGain) {
    EXPECT_EQ(SpectralSelectionControls::bandText(200, 4000.4), "200–4000 Hz");
    struct Case {
        double dB;
        const char* text;
    };
    for (const Case& c : {Case{0, "+0.0 dB"}, Case{-0.01, "+0.0 dB"}, Case{6, "+6.0 dB"},
                          Case{-12.25, "-12.3 dB"}, Case{-60, "-60.0 dB"}})
        EXPECT_EQ(SpectralSelectionControls::gainText(c.dB), c.text) << c.dB;
}

TEST(SpectralControls, TheStripFollowsTheToolAndTheBoxAndAppliesTheGain) {
    Window w;
    EditorArea* editor = w.root->editorArea();
    SpectralSelectionControls* strip = editor->spectralControls();
    EXPECT_FALSE(strip->isVisible());
    w.studio->setEditorTool(EditorTool::spectral);
    ASSERT_TRUE(strip->isVisible());
    // Under the view-mode bar, above the overview strip.
    EXPECT_LT(strip->y(), editor->overview()->parentWidget()->y());
    EXPECT_TRUE(strip->hint()->isVisible());
    EXPECT_FALSE(strip->applyButton()->isVisible());

    w.studio->setSpectralGain(0);
    w.studio->setSelection(TimeRange{1, 2});
    w.studio->setSpectralBand(TimeRange{20, 2000});
    EXPECT_FALSE(strip->hint()->isVisible());
    EXPECT_EQ(strip->band()->text(), "20–2000 Hz");
    EXPECT_EQ(strip->gain()->text(), "+0.0 dB");
    strip->gainSlider()->setValue(-125);
    EXPECT_DOUBLE_EQ(w.studio->spectralGain(), -12.5);
    EXPECT_EQ(strip->gain()->text(), "-12.5 dB");
    w.studio->setSpectralGain(3);
    EXPECT_EQ(strip->gainSlider()->value(), 30);

    w.studio->setCompare(true);
    EXPECT_FALSE(strip->applyButton()->isEnabled());
    w.studio->setCompare(false);
    ASSERT_TRUE(strip->applyButton()->isEnabled());
    const float before = w.studio->clip().channel(0)[size_t(1.5 * 48000)];
    QTest::mouseClick(strip->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !w.studio->busy(); }));
    EXPECT_NE(w.studio->clip().channel(0)[size_t(1.5 * 48000)], before);
    EXPECT_EQ(w.studio->editorTool(), EditorTool::pointer);
    EXPECT_FALSE(w.studio->spectralBand());
    EXPECT_TRUE(w.studio->selection()) << "the time selection stays";
    EXPECT_FALSE(strip->isVisible());
}

TEST(SpectralControls, ClearBoxRemovesTheBandAndTheSelection) {
    Window w;
    w.studio->setEditorTool(EditorTool::spectral);
    w.studio->setSelection(TimeRange{1, 2});
    w.studio->setSpectralBand(TimeRange{100, 300});
    SpectralSelectionControls* strip = w.root->editorArea()->spectralControls();
    QTest::mouseClick(strip->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(w.studio->spectralBand());
    EXPECT_FALSE(w.studio->selection());
    EXPECT_TRUE(strip->hint()->isVisible());
}

} // namespace
} // namespace tq
