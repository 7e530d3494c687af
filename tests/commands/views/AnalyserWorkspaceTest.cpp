// The spectrum workspace: pane widths and heights, the controls row as settings steps, Reset
// peaks, the multichannel meter, the detached windows and their frames, and the dock's tabs of the
// command layer.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/commands/views/CommandButtons.hpp"
#include "main/commands/views/CommandTabs.hpp"
#include "main/commands/views/CommandWorkspace.hpp"
#include "main/commands/views/AnalyserWorkspace.hpp"
#include "main/commands/views/WorkflowConsole.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"
#include "main/spectrum/views/LevelMeterViews.hpp"
#include "main/spectrum/views/LiveAnalyserView.hpp"
#include "main/spectrum/views/StereoMeterViews.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

#include <cstdlib>

namespace {

using namespace tq::commandstest;
using W = tq::SpectrumWorkspace;

TEST(SpectrumWorkspaceSizes, WidthsAndHeights) {
    EXPECT_EQ(W::spectrumWidth(2000), 700);
    EXPECT_EQ(W::spectrumWidth(1000), 500);
    // A very low page keeps every plot at its floor.
    EXPECT_EQ(W::plotHeight(0), 100);
    EXPECT_EQ(W::historyHeight(0), 85);
    EXPECT_EQ(W::scopeHeight(0), 70);
    EXPECT_EQ(W::correlationHeight, 70);
    EXPECT_EQ(W::plotHeight(400), 285);
    EXPECT_EQ(W::historyHeight(400), 220);
    EXPECT_EQ(W::scopeHeight(400), 260);
}

TEST(PlotWindowFrames, TitleStripMustMeetAScreen) {
    const QList<QRect> one{QRect(0, 0, 1920, 1050)};
    const QList<QRect> two{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1000)};
    struct Row {
        const char* name;
        QRect frame;
        QList<QRect> screens;
        bool visible;
    };
    for (const Row& row :
         std::vector<Row>{{"on", QRect(100, 100, 660, 480), one, true},
                          {"title strip partly on", QRect(1800, -20, 660, 480), one, true},
                          {"body on but title strip above", QRect(100, -40, 660, 480), one, false},
                          {"on the second screen", QRect(2500, 100, 660, 480), two, true},
                          {"off every screen", QRect(4000, 100, 660, 480), two, false},
                          {"no screen", QRect(100, 100, 660, 480), {}, false}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tq::PlotWindows::titleStripVisible(row.frame, row.screens), row.visible);
    }
    // A saved geometry gives its frame back; other bytes give none.
    QWidget probe;
    probe.setGeometry(QRect(120, 90, 500, 400));
    const std::optional<QRect> frame = tq::PlotWindows::savedFrame(probe.saveGeometry());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->topLeft(), probe.frameGeometry().topLeft());
    EXPECT_FALSE(tq::PlotWindows::savedFrame(QByteArray("not a geometry at all, really")));
    EXPECT_FALSE(tq::PlotWindows::savedFrame(QByteArray()));
}

class SpectrumPage : public MenusFixture {
  protected:
    void SetUp() override {
        MenusFixture::SetUp();
        if (!tq::WorkspacePreferences::shared().value().libraries)
            tq::WorkspacePreferences::shared().update([](tq::WorkspaceLayout& l) { l.libraries = true; });
        tq::EmbeddedToolState::shared().clear();
        tq::WorkspaceTools::shared().setTab(QStringLiteral("Spectrum"));
        QCoreApplication::processEvents();
    }
    tq::SpectrumWorkspace* page() {
        for (tq::SpectrumWorkspace* found : window()->findChildren<tq::SpectrumWorkspace*>())
            if (found->isVisible()) return found;
        return nullptr;
    }
};

TEST_F(SpectrumPage, ControlsAreSettingsStepsAndResetPeaksClearsHoldAndClip) {
    load({wav("tone.wav", 1.0)});
    tq::SpectrumWorkspace* view = page();
    ASSERT_TRUE(view);
    tq::LiveSpectrumModel& model = studio().liveSpectrum();
    EXPECT_EQ(view->spectrumPane()->width(), W::spectrumWidth(view->width()));
    EXPECT_EQ(view->meterColumn()->width(), 270);

    struct Row {
        QWidget* control;
        const char* label;
        std::function<bool()> value;
    };
    for (const Row& row :
         std::vector<Row>{{view->beforeSwitch(), "Spectrum: showBefore", [&] { return model.showBefore(); }},
                          {view->holdSwitch(), "Spectrum: showPeaks", [&] { return model.showPeaks(); }},
                          {view->freezeButton(), "Spectrum: frozen", [&] { return model.frozen(); }}}) {
        SCOPED_TRACE(row.label);
        const bool before = row.value();
        const std::size_t steps = studio().active().history.size();
        click(row.control);
        EXPECT_EQ(row.value(), !before);
        ASSERT_EQ(studio().active().history.size(), steps + 1);
        EXPECT_EQ(studio().active().history.back().label, QString::fromLatin1(row.label));
        studio().undo();
        EXPECT_EQ(row.value(), before);
    }
    // Freeze turns into Resume and back.
    click(view->freezeButton());
    EXPECT_TRUE(model.frozen());
    EXPECT_EQ(view->freezeButton()->text(), "Resume");
    // While frozen, Reset peaks still copies the shown spectrum, and clears hold and clip.
    model.setAfter(std::vector<float>(64, -30.0f));
    model.setPeaks(std::vector<float>(64, -3.0f));
    model.meters().setClipped(true);
    model.meters().setPeakHold(0.95);
    click(view->resetPeaksButton());
    EXPECT_EQ(model.peaks(), model.after());
    EXPECT_FALSE(model.meters().clipped());
    EXPECT_LT(model.meters().peakHold(), 0.95);
    click(view->freezeButton());
    EXPECT_EQ(view->freezeButton()->text(), "Freeze");
}

TEST_F(SpectrumPage, FourChannelsGiveTheMultichannelMeter) {
    tq::SpectrumWorkspace* view = page();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->multichannelMeter());
    const std::string path = scratch.file("quad.wav");
    std::vector<std::vector<float>> channels(4, std::vector<float>(4800, 0.1f));
    tq::AudioClip::fromSamples(channels, 48000).writeWav(path, true);
    load({path});
    EXPECT_TRUE(view->multichannelMeter());
    load({wav("stereo.wav")});
    EXPECT_FALSE(view->multichannelMeter());
}

TEST_F(SpectrumPage, RendersWithAMeasuredSnapshot) {
    load({wav("tone.wav", 1.0)});
    tq::SpectrumWorkspace* view = page();
    ASSERT_TRUE(view);
    tq::LiveSpectrumModel& model = studio().liveSpectrum();
    // A measured spectrum: a tone over a falling floor, as the analysis publishes it.
    std::vector<float> after(model.size() / 2 + 1), before(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const double fall = -40 - 30.0 * double(i) / double(after.size());
        after[i] = float(fall + (i > 18 && i < 22 ? 34 : 0));
        before[i] = float(fall + 4 + (i > 18 && i < 22 ? 36 : 0));
    }
    model.setBefore(before);
    model.setAfter(after);
    model.setPeaks(after);
    tq::StereoMeterFrame frame = model.meters().frame();
    frame.points.clear();
    for (int i = 0; i < 400; ++i)
        frame.points.push_back(QPointF(0.4 * std::sin(i * 0.37), 0.3 * std::cos(i * 0.21)));
    model.meters().setFrame(frame);
    QCoreApplication::processEvents();
    review(*view, QStringLiteral("spectrum-workspace"));
}

TEST_F(SpectrumPage, DetachedWindowsAreReusedAndKeepTheirFrames) {
    tq::SpectrumWorkspace* view = page();
    ASSERT_TRUE(view);
    click(view->expandStereoButton());
    QWidget* stereo = tq::ToolWindows::shared().window(QStringLiteral("Stereo image"));
    ASSERT_TRUE(stereo);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stereo));
    EXPECT_EQ(stereo->windowTitle(), "Lorvane Brindlewick · Stereo image");
    EXPECT_GE(stereo->minimumWidth(), 420);
    EXPECT_GE(stereo->minimumHeight(), 300);
    EXPECT_TRUE(stereo->findChild<tq::MeterPlotWindow*>());
    review(*stereo, QStringLiteral("spectrum-stereo-window"));
    stereo->move(150, 120);
    const QRect moved = stereo->geometry();
    auto* firstContent = stereo->findChild<tq::MeterPlotWindow*>();

    // A second click: the same window, fresh content, the same frame.
    window()->activateWindow();
    click(view->expandStereoButton());
    EXPECT_EQ(tq::ToolWindows::shared().window(QStringLiteral("Stereo image")), stereo);
    EXPECT_EQ(stereo->geometry(), moved);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(stereo->findChild<tq::MeterPlotWindow*>(), firstContent);

    // Closing hides it; the next click shows the same window at the frame it had.
    stereo->close();
    click(view->expandStereoButton());
    EXPECT_EQ(tq::ToolWindows::shared().window(QStringLiteral("Stereo image")), stereo);
    EXPECT_TRUE(stereo->isVisible());
    EXPECT_EQ(stereo->geometry(), moved);

    // The correlation window is a separate one.
    click(view->expandCorrelationButton());
    QWidget* correlation = tq::ToolWindows::shared().window(QStringLiteral("Correlation"));
    ASSERT_TRUE(correlation);
    EXPECT_NE(correlation, stereo);
    stereo->close();
    correlation->close();
}

TEST(PlotWindowRegistry, ASecondRegistryRestoresTheFrame) {
    tq::testsupport::ScratchFolder folder("tq-plot.");
    QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
    tq::StereoMeterModel meters;
    QRect kept;
    {
        tq::ToolWindows first(&settings);
        QWidget* window = tq::PlotWindows::show(meters, false, &first, &settings);
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        window->setGeometry(60, 70, 500, 360);
        QCoreApplication::processEvents();
        kept = window->geometry();
        window->close();
        first.forget(QStringLiteral("Correlation"));
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settings.sync();
    EXPECT_TRUE(settings.contains(tq::PlotWindows::frameName(QStringLiteral("Correlation"))));
    tq::ToolWindows second(&settings);
    QWidget* window = tq::PlotWindows::show(meters, false, &second, &settings);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->geometry(), kept);
    // A saved frame smaller than the minimum opens at the minimum.
    window->setMinimumSize(0, 0);
    window->setGeometry(60, 70, 200, 150);
    window->close();
    second.forget(QStringLiteral("Correlation"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    tq::ToolWindows third(&settings);
    window = tq::PlotWindows::show(meters, false, &third, &settings);
    ASSERT_TRUE(window);
    EXPECT_GE(window->width(), 420);
    EXPECT_GE(window->height(), 300);
    third.forget(QStringLiteral("Correlation"));
}

// Under a real X server: a frame saved off every screen opens centred. The child runs there.
TEST(PlotWindowRegistry, AFrameSavedOffScreenOpensCentredUnderX) {
    if (std::getenv("TQ_PLOT_CHILD")) GTEST_SKIP() << "the child's own run";
    const pid_t server = tq::testsupport::startVirtualDisplay();
    if (server <= 0) GTEST_SKIP() << "no Xvfb";
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("TQ_PLOT_CHILD", "1", 1);
    const auto result = tq::testsupport::runProcess({"/proc/self/exe", "--gtest_filter=PlotWindowChild.*"},
                                                    tq::testsupport::ErrorStream::merged);
    unsetenv("TQ_PLOT_CHILD");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    tq::testsupport::stopVirtualDisplay(server);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
}

TEST(PlotWindowChild, OffScreenFrameOpensCentred) {
    if (!std::getenv("TQ_PLOT_CHILD")) GTEST_SKIP() << "runs inside the test under X";
    tq::testsupport::ScratchFolder folder("tq-plot-x.");
    QSettings settings(QString::fromStdString(folder.file("settings.ini")), QSettings::IniFormat);
    tq::StereoMeterModel meters;
    {
        // A frame far off every screen, as after a display was removed.
        QWidget probe;
        probe.setGeometry(QRect(9000, 7000, 660, 480));
        settings.setValue(tq::PlotWindows::frameName(QStringLiteral("Stereo image")), probe.saveGeometry());
    }
    tq::ToolWindows registry(&settings);
    QWidget* window = tq::PlotWindows::show(meters, true, &registry, &settings);
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(200);
    const QRect area = window->screen()->availableGeometry();
    const QPoint centre = window->frameGeometry().center();
    EXPECT_LE(std::abs(centre.x() - area.center().x()), 40) << centre.x();
    EXPECT_LE(std::abs(centre.y() - area.center().y()), 40) << centre.y();
    registry.forget(QStringLiteral("Stereo image"));
}

// The dock's tabs of the command layer, and an embedded tool over a console.
TEST_F(SpectrumPage, DockTabsShowTheirViews) {
    auto* dock = window()->findChild<tq::DynamicWorkspaceDock*>();
    ASSERT_TRUE(dock);
    const auto show = [&](const char* tab) {
        tq::WorkspaceTools::shared().setTab(QString::fromLatin1(tab));
        QCoreApplication::processEvents();
        return dock->content();
    };
    EXPECT_TRUE(qobject_cast<tq::CommandWorkspace*>(show("Commands")));
    EXPECT_TRUE(qobject_cast<tq::SpectrumWorkspace*>(show("Spectrum")));
    for (const char* tab : {"Edit", "Repair", "Timing", "Files"}) {
        SCOPED_TRACE(tab);
        auto* console = qobject_cast<tq::WorkflowConsole*>(show(tab));
        ASSERT_TRUE(console);
        EXPECT_EQ(console->section(), QString::fromLatin1(tab));
    }
    // The menu's quick actions bring the workspace forward.
    studio().showQuickActions();
    QCoreApplication::processEvents();
    EXPECT_TRUE(qobject_cast<tq::CommandWorkspace*>(dock->content()));
    // An embedded tool wins over the console of its tab.
    show("Files");
    click(qobject_cast<tq::WorkflowConsole*>(dock->content())->button(QStringLiteral("Layout settings")));
    EXPECT_TRUE(qobject_cast<tq::EmbeddedToolPanel*>(dock->content()));
    tq::EmbeddedToolState::shared().clear();
}

} // namespace
