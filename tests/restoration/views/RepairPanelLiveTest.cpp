// The restoration panel while the document plays on the JACK server of the test run: with
// "Mono check" the width plot reads no side energy after the stage and some before it, the
// spectrum reads LIVE, and the graph follows the play head in a 50 ms slice.
#include "tests/restoration/views/RestorationViewFixture.hpp"

#include "main/restoration/RepairMasterSettings.hpp"
#include "main/restoration/RepairPreview.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/restoration/views/RepairPlots.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/workspace/views/StableReadout.hpp"
#include "platform/devices/PortAudioSystem.hpp"

#include <QEvent>
#include <QPushButton>

#include <unistd.h>

namespace tq {
namespace {

using namespace restorationviewtest;

class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

class RepairPanelLive : public ViewFixture {
  protected:
    static void SetUpTestSuite() { PortAudioSystem::setJackClientName("tq-repair-views-" + std::to_string(getpid())); }
};

TEST_F(RepairPanelLive, MonoCheckReadsNoSideAfterTheStageWhilePlaying) {
    studio->timer()->start(); // the display tick feeds the plots
    open(material(2, 48000, 20));
    RepairMasterSettings& settings = studio->repairSettings();
    settings.setTool(kStereoField);
    auto panel = std::make_unique<RepairMasterPanel>(*studio, settings, new RepairPreview, *library);
    panel->resize(960, 940);
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    ASSERT_TRUE(waitUntil([&] { return panel->preview().audio() && !studio->busy(); }, 30));
    settings.load(FinishPreset::factory(kStereoField)[3]); // "Mono check"
    studio->setLoop(true);
    click(panel->playButton());
    ASSERT_TRUE(waitUntil([&] { return studio->playing() && !studio->busy(); }, 30)) << studio->status().toStdString();
    EXPECT_EQ(panel->playButton()->text(), "Stop");

    RepairWidthPlot* width = panel->livePlots()->widthPlot();
    ASSERT_TRUE(waitUntil(
        [&] {
            return width->afterSide()->text() == "Side   0.0%" && width->beforeSide()->text().startsWith("Side") &&
                   !width->beforeSide()->text().contains(QChar(0x2014)) && width->beforeSide()->text() != "Side   0.0%";
        },
        30))
        << width->beforeSide()->text().toStdString() << " / " << width->afterSide()->text().toStdString();
    EXPECT_TRUE(waitUntil([&] { return panel->livePlots()->spectrum()->statusReadout()->text().contains("LIVE"); }, 10))
        << panel->livePlots()->spectrum()->statusReadout()->text().toStdString();

    // The graph follows the play head: its caption says so and it repaints as the head moves.
    EXPECT_TRUE(panel->graph()->captionLabel()->text().contains("50 ms following playback"));
    PaintCounter counter;
    panel->graph()->canvas()->installEventFilter(&counter);
    settle(500);
    EXPECT_GE(counter.paints, 3);
    studio->stop();
    ASSERT_TRUE(waitUntil([&] { return !studio->playing(); }, 10));
    EXPECT_TRUE(panel->graph()->captionLabel()->text().contains("selected region / full file"));
}

} // namespace
} // namespace tq
