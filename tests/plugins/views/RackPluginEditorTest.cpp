// The LV2 slot editor under Xvfb: the band EQ's own X11 UI (and an installed third-party
// one) in the editor window; reopening reuses window, model and UI at the user's size; a click
// (xdotool) writes the gain port, so the unit's value changes and a held preview drops, but not
// while busy; the editor stays above the main window; removing the slot closes the window; hide and restore
// around Apply; a 1200 × 900 UI scrolls both ways.
#include "platform/lv2/LV2Unit.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/views/LV2EditorController.hpp"
#include "main/plugins/views/RackPluginViews.hpp"
#include "main/studio/Studio.hpp"
#include "platform/lv2/LV2Fixtures.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/PluginCalls.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace tq;
using racktest::waitUntil;

namespace {

class RackPluginEditorTest : public ::testing::Test {
  protected:
    std::unique_ptr<Studio> studio;

    void SetUp() override {
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        Session document;
        document.name = "Tone.wav";
        document.original = document.clip = racktest::tones(0.5);
        studio->setSessions({document});
        studio->choose(0, true);
        manager().scan();
    }
    void TearDown() override {
        studio->setRack({});
        studio.reset();
        unsetenv("TQ_BAND_EQ_UI_SIZE");
    }
    RackPluginManager& manager() { return studio->rackPlugins(); }
    // Adds an LV2 effect through the manager, which opens its editor; waits for the editor's UI.
    Uuid add(const std::string& uri) {
        const auto& list = manager().components;
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.uri == uri; });
        EXPECT_NE(found, list.end());
        manager().selected = int(found - list.begin());
        const std::size_t before = studio->rack().size();
        manager().add(*studio);
        EXPECT_TRUE(waitUntil([&] { return !studio->busy() && studio->rack().size() > before; }));
        const Uuid id = studio->rack().back().id;
        EXPECT_TRUE(waitUntil([&] {
            auto editor = manager().editors.find(id);
            return editor != manager().editors.end() && editor->second.message != "Opening plug-in editor…";
        }));
        return id;
    }
    QWidget* window(const Uuid& id) {
        return ToolWindows::shared().window(RackPluginManager::editorTitle(id));
    }
    LV2EditorController* controller(const Uuid& id) {
        return dynamic_cast<LV2EditorController*>(manager().editors.at(id).controller.get());
    }
    float gain(const Uuid& id) {
        for (const UnitParameter& parameter : manager().units.at(id)->parameters())
            if (parameter.address == tq::testing::kEqGain) return parameter.value;
        return NAN;
    }
    // A click into the UI's own X11 window at (x, y), through the X server.
    void click(const Uuid& id, int x, int y) {
        const std::string target = std::to_string(controller(id)->window());
        const auto moved = testsupport::runProcess(
            {"xdotool", "mousemove", "--window", target, std::to_string(x), std::to_string(y), "click", "1"});
        ASSERT_EQ(moved.exitCode, 0) << moved.error;
    }
    void holdPreview() {
        studio->renderRack(false);
        ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
        ASSERT_TRUE(studio->previewEnabled());
    }
};

TEST_F(RackPluginEditorTest, OpenShowsTheUIAndReopeningReusesWindowModelAndUI) {
    const Uuid id = add(tq::testing::kBandEq);
    ASSERT_TRUE(controller(id)) << manager().editors.at(id).message.toStdString();
    const RackPluginEditorModel& model = manager().editors.at(id);
    EXPECT_EQ(model.message, RackPluginManager::readyMessage);
    EXPECT_EQ(QSizeF(model.width, model.height), QSizeF(320, 140));
    QWidget* shown = window(id);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->size(), QSize(500, 320)); // the editor area's 200 points and the lines under it
    EXPECT_EQ(shown->windowTitle(), "Lorvane Brindlewick · Brindlewick Band EQ");
    // The editor area keeps its 200 points even for an editor smaller than that.
    auto* view = shown->findChild<RackPluginEditor*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->scrollArea()->minimumHeight(), 200);
    EXPECT_FALSE(ToolWindows::shared().window(RackPluginManager::browserTitle));
    QTest::qWait(200);
    std::filesystem::create_directories(tq::testsupport::reviewDir());
    // From the X server: the UI is a foreign window that a widget grab cannot see.
    shown->screen()
        ->grabWindow(shown->winId())
        .save(QString::fromStdString(tq::testsupport::reviewDir() + "/rack-plugin-editor-band-eq.png"));

    // The user's size stays; window, model and UI are the same ones.
    shown->resize(700, 420);
    const LV2EditorController* first = controller(id);
    shown->close();
    manager().open(studio->rack().back(), *studio);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && window(id)->isVisible(); }));
    QTest::qWait(50);
    EXPECT_EQ(window(id), shown);
    EXPECT_EQ(controller(id), first);
    EXPECT_EQ(window(id)->size(), QSize(700, 420));
    EXPECT_EQ(manager().units.size(), 1u);

    // Removing the slot closes the window and forgets the editor.
    studio->setRack({});
    studio->rackChanged();
    EXPECT_TRUE(manager().editors.empty());
    EXPECT_FALSE(window(id));
}

TEST_F(RackPluginEditorTest, AClickWritesThePortAndDropsAHeldPreviewUnlessBusy) {
    const Uuid id = add(tq::testing::kBandEq);
    ASSERT_TRUE(controller(id));
    QTest::qWait(200);
    holdPreview();
    const float before = gain(id);
    click(id, 300, 70); // near the right edge: about +21 dB
    ASSERT_TRUE(waitUntil([&] { return gain(id) != before; }, 10));
    EXPECT_GT(gain(id), 15.0f);
    ASSERT_TRUE(waitUntil([&] { return !studio->previewEnabled(); }, 10));

    holdPreview();
    studio->setBusy(true);
    const float held = gain(id);
    click(id, 20, 70); // near the left edge: about -21 dB
    ASSERT_TRUE(waitUntil([&] { return gain(id) != held; }, 10));
    QTest::qWait(100);
    EXPECT_TRUE(studio->previewEnabled());
    studio->setBusy(false);
}

// The look for the plug-in's UI reads its description under the LV2 world's lock, which a plug-in
// call elsewhere may hold for as long as that plug-in takes: it runs off the main thread, so the
// window goes on answering, and past its deadline the editor says so; the late answer is dropped.
TEST_F(RackPluginEditorTest, ALookForTheUIThatDoesNotAnswerIsGivenUpWhileTheWindowAnswers) {
    const Uuid id = add(tq::testing::kBandEq);
    ASSERT_TRUE(controller(id));
    window(id)->close();
    // The editor as it is before its first UI: no controller yet.
    manager().editors.at(id).controller.reset();
    manager().editors.at(id).message = QStringLiteral("Opening plug-in editor…");
    const double load = pluginDeadlines().load;
    pluginDeadlines().load = 0.5;
    std::mutex& lock = LV2World::shared().mutex();
    lock.lock();
    std::atomic<bool> release = false;
    std::thread holder([&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lock.unlock();
    });
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, Clock::now() - last);
        last = Clock::now();
    });
    beat.start(10);
    manager().open(studio->rack().back(), *studio);
    const bool given = waitUntil(
        [&] { return manager().editors.at(id).message.contains(QStringLiteral("did not answer within")); }, 10);
    beat.stop();
    release = true;
    holder.join();
    pluginDeadlines().load = load;
    ASSERT_TRUE(given) << manager().editors.at(id).message.toStdString();
    EXPECT_TRUE(manager().editors.at(id).message.startsWith(QStringLiteral("Brindlewick Band EQ: ")))
        << manager().editors.at(id).message.toStdString();
    EXPECT_LT(std::chrono::duration<double>(longest).count(), 0.2);
    ASSERT_TRUE(waitForPluginThreads(std::chrono::seconds(10)));
    QTest::qWait(50);
    EXPECT_FALSE(controller(id));
}

// A click in the main window (its Play, say) must not bury the editor: it is a utility window
// that the X server is told to keep above, as the detached rack is, whether or not the rack floats.
TEST_F(RackPluginEditorTest, TheEditorStaysAboveTheMainWindow) {
    QMainWindow main;
    main.resize(900, 600);
    main.show();
    main.activateWindow();
    ASSERT_FALSE(studio->rackDetached());
    const Uuid id = add(tq::testing::kBandEq);
    QWidget* shown = window(id);
    ASSERT_TRUE(shown && shown->isVisible());
    const auto above = [&] {
        EXPECT_EQ(shown->windowFlags() & (Qt::Tool | Qt::WindowStaysOnTopHint),
                  Qt::Tool | Qt::WindowStaysOnTopHint);
        const auto state = testsupport::runProcess(
            {"xprop", "-id", std::to_string(shown->winId()), "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE"});
        ASSERT_EQ(state.exitCode, 0) << state.error;
        EXPECT_NE(state.output.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state.output;
        EXPECT_NE(state.output.find("_NET_WM_WINDOW_TYPE_UTILITY"), std::string::npos) << state.output;
    };
    above();
    // The main window comes forward and takes the keys; the editor stays as it was.
    main.raise();
    main.activateWindow();
    QTest::qWait(100);
    EXPECT_TRUE(shown->isVisible());
    above();
    // Opened again, it is the same window, still above.
    shown->close();
    manager().open(studio->rack().back(), *studio);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && window(id)->isVisible(); }));
    EXPECT_EQ(window(id), shown);
    QTest::qWait(50);
    above();
}

TEST_F(RackPluginEditorTest, HideAndRestoreShowExactlyTheVisibleEditors) {
    const Uuid shown = add(tq::testing::kBandEq);
    const Uuid closed = add(tq::testing::kBandEq);
    window(closed)->close();
    ASSERT_TRUE(window(shown)->isVisible());
    manager().hideEditors();
    EXPECT_EQ(manager().hidden, std::vector<Uuid>{shown});
    EXPECT_FALSE(window(shown)->isVisible());
    manager().restoreEditors();
    EXPECT_TRUE(window(shown)->isVisible());
    EXPECT_FALSE(window(closed)->isVisible());
    EXPECT_TRUE(manager().hidden.empty());
}

TEST_F(RackPluginEditorTest, ALargeUIScrollsBothWays) {
    setenv("TQ_BAND_EQ_UI_SIZE", "1200x900", 1);
    const Uuid id = add(tq::testing::kBandEq);
    ASSERT_TRUE(controller(id));
    QWidget* shown = window(id);
    // Clamped by the 1280 × 1024 screen less 60 × 80 (and whatever a window manager keeps).
    EXPECT_LE(shown->width(), 1220);
    EXPECT_LE(shown->height(), 944);
    auto* view = shown->findChild<RackPluginEditor*>();
    ASSERT_TRUE(view);
    QTest::qWait(50);
    EXPECT_GT(view->scrollArea()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(view->scrollArea()->verticalScrollBar()->maximum(), 0);
}

TEST_F(RackPluginEditorTest, AnInstalledThirdPartyUIOpens) {
    // x42's balance control, a small X11 UI.
    const std::string balance = "http://gareus.org/oss/lv2/balance";
    const auto& list = manager().components;
    if (std::none_of(list.begin(), list.end(), [&](const auto& c) { return c.uri == balance; }))
        GTEST_SKIP() << "x42-plugins is not installed";
    const Uuid id = add(balance);
    const RackPluginEditorModel& model = manager().editors.at(id);
    ASSERT_TRUE(controller(id)) << model.message.toStdString();
    QTest::qWait(500);
    std::filesystem::create_directories(tq::testsupport::reviewDir());
    window(id)
        ->screen()
        ->grabWindow(window(id)->winId())
        .save(QString::fromStdString(tq::testsupport::reviewDir() + "/rack-plugin-editor-x42.png"));
}

} // namespace
