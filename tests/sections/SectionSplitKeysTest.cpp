// Splitting at the play head from the waveform's S key and from the Edit menu's "Split at
// Playhead" (Ctrl+I) on the real views, offscreen.
#include "tests/WaveView/WaveCanvasFixture.hpp"
#include "tests/app/menus/MenusFixture.hpp"

namespace tq {
namespace {

class SplitFromTheWaveform : public WaveCanvasFixture {};

TEST_F(SplitFromTheWaveform, KeySSplitsTheSectionUnderThePlayhead) {
    const AudioClip audio = square(2, 48000, 0.5f);
    open(audio);
    studio->setPlayhead(0.25);
    QTest::keyClick(host->windowHandle(), Qt::Key_S);
    ASSERT_TRUE(MenusFixture::waitUntil([&] { return !studio->busy(); }));
    ASSERT_TRUE(studio->active().sections.has_value());
    EXPECT_EQ(studio->active().sections->sections.size(), 2u);
    EXPECT_EQ(studio->active().sections->sections[1].lower, 12000);
    EXPECT_EQ(studio->active().clip.channel(0), audio.channel(0));
}

class SplitFromTheMenu : public MenusFixture {};

TEST_F(SplitFromTheMenu, SplitAtPlayheadIsCtrlIInTheEditMenu) {
    QAction* split = action("splitAtPlayhead");
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(split->text(), "Split at Playhead");
    EXPECT_EQ(split->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    Session document;
    document.name = "take.wav";
    document.original = document.clip = AudioClip::fromSamples({Samples(8000, 0.25f)}, 8000);
    studio().setSessions({document});
    ASSERT_TRUE(studio().choose(0, true));
    studio().setPlayhead(0.5);
    QTest::keyClick(window(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return studio().active().sections && !studio().busy(); }));
    EXPECT_EQ(studio().active().sections->sections.size(), 2u);
    EXPECT_EQ(studio().status(),
              "Split section. Drag section edges to trim or restore audio. Undo is available.");
}

} // namespace
} // namespace tq
