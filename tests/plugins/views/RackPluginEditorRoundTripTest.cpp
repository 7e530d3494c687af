// Installed plug-ins' own editors under Xvfb, opened, closed and opened again as a user does: x42's
// parametric equaliser (and its balance control beside it) added, shown with its own interface
// drawn, closed, reopened from the slot, removed and added again, three times over, the event loop
// answering after every step; and the sequence add → Apply → reload the applied rack → "Add to
// rack" in the browser → open the reloaded slot's editor, which must end with the editor shown; and
// a UI that cannot be made, which leaves the notice and a working program.
#include "platform/lv2/LV2Unit.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/views/LV2EditorController.hpp"
#include "main/plugins/views/RackPluginViews.hpp"
#include "main/studio/Studio.hpp"
#include "tests/studio/rack/StudioRackTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace tq;
using racktest::waitUntil;

namespace {

const std::string kX42Eq = "http://gareus.org/oss/lv2/fil4#stereo";
const std::string kX42Balance = "http://gareus.org/oss/lv2/balance";
// Given a UI that cannot load by the test program's main.
const std::string kBrokenUIPlugin = "http://drobilla.net/plugins/mda/Delay";

class EditorRoundTrip : public ::testing::Test {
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
        if (index(kX42Eq) < 0) GTEST_SKIP() << "x42-plugins is not installed";
    }
    void TearDown() override {
        ToolWindows::shared().forget(QString::fromLatin1(RackPluginManager::browserTitle));
        studio->setRack({});
        studio.reset();
    }
    RackPluginManager& manager() { return studio->rackPlugins(); }
    int index(const std::string& uri) {
        const auto& list = manager().components;
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& c) { return c.uri == uri; });
        return found == list.end() ? -1 : int(found - list.begin());
    }
    QWidget* window(const Uuid& id) {
        return ToolWindows::shared().window(RackPluginManager::editorTitle(id));
    }

    // The main thread still runs its event loop: a queued call comes through in time.
    bool answers() {
        bool came = false;
        QTimer::singleShot(0, studio.get(), [&] { came = true; });
        return waitUntil([&] { return came; }, 10);
    }
    // Waits until the slot's editor model has left "Opening plug-in editor…".
    bool delivered(const Uuid& id) {
        return waitUntil([&] {
            auto editor = manager().editors.find(id);
            return editor != manager().editors.end() && editor->second.message != "Opening plug-in editor…";
        });
    }
    // Adds the plug-in as the browser's "Add to rack" does; the new slot's editor opens.
    Uuid add(const std::string& uri) {
        manager().selected = index(uri);
        const std::size_t before = studio->rack().size();
        manager().add(*studio);
        EXPECT_TRUE(waitUntil([&] { return !studio->busy() && studio->rack().size() > before; }));
        const Uuid id = studio->rack().back().id;
        EXPECT_TRUE(delivered(id));
        return id;
    }
    // The plug-in's own interface is drawn in the slot's editor window: the editor area, read back
    // from the X server (a widget grab cannot see a foreign window), holds many colours. An empty
    // native window is one flat colour.
    void expectDrawn(const Uuid& id, const std::string& name) {
        auto* controller = dynamic_cast<LV2EditorController*>(manager().editors.at(id).controller.get());
        ASSERT_TRUE(controller) << manager().editors.at(id).message.toStdString();
        EXPECT_EQ(manager().editors.at(id).message, RackPluginManager::readyMessage);
        QWidget* shown = window(id);
        ASSERT_TRUE(shown && shown->isVisible());
        auto* view = shown->findChild<NativePluginEditor*>();
        ASSERT_TRUE(view);
        // In front of the other editors, whose windows would cover it in the screen's pixels.
        shown->raise();
        QImage image;
        std::size_t colours = 0;
        // The UI draws on its own timer: give it a moment, on a busy machine a few.
        waitUntil(
            [&] {
                QTest::qWait(100);
                const QRect area(view->mapTo(shown, QPoint(0, 0)), view->size());
                image = shown->screen()->grabWindow(shown->winId()).toImage().copy(area);
                std::set<QRgb> seen;
                for (int y = 0; y < image.height(); y += 4)
                    for (int x = 0; x < image.width(); x += 4)
                        seen.insert(image.pixel(x, y));
                colours = seen.size();
                return colours >= 16;
            },
            15);
        EXPECT_GE(colours, 16u) << name << ": the editor area is empty";
        std::filesystem::create_directories(tq::testsupport::reviewDir());
        image.save(
            QString::fromStdString(tq::testsupport::reviewDir() + "/editor-round-trip-" + name + ".png"));
    }
    void reopen(const Uuid& id) {
        const auto slot = std::find_if(studio->rack().begin(), studio->rack().end(),
                                       [&](const RackEffect& effect) { return effect.id == id; });
        ASSERT_NE(slot, studio->rack().end());
        manager().open(*slot, *studio);
        ASSERT_TRUE(waitUntil([&] { return !studio->busy() && window(id) && window(id)->isVisible(); }));
        ASSERT_TRUE(delivered(id));
    }
};

TEST_F(EditorRoundTrip, AddShowCloseReopenRemoveThreeTimes) {
    // The balance control too, when there: a second UI library in the same process.
    std::vector<std::string> plugins = {kX42Eq};
    if (index(kX42Balance) >= 0) plugins.push_back(kX42Balance);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<Uuid> opened;
        for (const std::string& uri : plugins) {
            opened.push_back(add(uri));
            ASSERT_TRUE(answers());
        }
        for (std::size_t k = 0; k < opened.size(); ++k) {
            const std::string name = "p" + std::to_string(k) + "-r" + std::to_string(round);
            expectDrawn(opened[k], name + "-added");
            window(opened[k])->close();
            ASSERT_TRUE(answers());
            reopen(opened[k]);
            ASSERT_TRUE(answers());
            expectDrawn(opened[k], name + "-reopened");
        }
        // Removing the slots closes their editors and frees their UIs.
        studio->setRack({});
        EXPECT_TRUE(manager().editors.empty());
        for (const Uuid& id : opened)
            EXPECT_FALSE(window(id));
        ASSERT_TRUE(answers());
    }
}

TEST_F(EditorRoundTrip, ApplyReloadAddFromTheBrowserThenOpenTheReloadedSlot) {
    add(kX42Eq);
    studio->renderRack(true);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); })) << studio->status().toStdString();
    ASSERT_TRUE(studio->rack().empty()) << studio->status().toStdString();
    ASSERT_TRUE(answers());

    studio->reloadAppliedRack();
    ASSERT_EQ(studio->rack().size(), 1u);
    const RackEffect reloaded = studio->rack().front();
    ASSERT_TRUE(answers());

    // "Add to rack" in the browser adds a second slot and opens its editor.
    manager().browse(*studio);
    QWidget* browserWindow =
        ToolWindows::shared().window(QString::fromLatin1(RackPluginManager::browserTitle));
    ASSERT_TRUE(browserWindow);
    auto* browser = browserWindow->findChild<RackPluginBrowser*>();
    ASSERT_TRUE(browser);
    browser->picker()->setCurrentIndex(index(kX42Eq));
    emit browser->picker()->activated(index(kX42Eq));
    ASSERT_EQ(manager().selected, index(kX42Eq));
    QTest::mouseClick(browser->addButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && studio->rack().size() == 2; }));
    const Uuid added = studio->rack().back().id;
    ASSERT_TRUE(delivered(added));
    expectDrawn(added, "browser-added");
    ASSERT_TRUE(answers());

    // "Open … controls" of the reloaded slot.
    reopen(reloaded.id);
    ASSERT_TRUE(answers());
    expectDrawn(reloaded.id, "reloaded");
    EXPECT_EQ(manager().units.size(), 2u);
}

// mda's Delay with a UI whose library does not load (the test program's own bundle): the editor
// shows the notice, every time it opens, and the program goes on.
TEST_F(EditorRoundTrip, AUIThatCannotBeMadeGivesTheNoticeEveryTime) {
    if (index(kBrokenUIPlugin) < 0) GTEST_SKIP() << "mda-lv2 is not installed";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Uuid id = add(kBrokenUIPlugin);
        ASSERT_TRUE(window(id) && window(id)->isVisible());
        EXPECT_FALSE(manager().editors.at(id).controller);
        EXPECT_EQ(manager().editors.at(id).message, RackPluginManager::noEditorMessage);
        window(id)->close();
        reopen(id);
        EXPECT_EQ(manager().editors.at(id).message, RackPluginManager::noEditorMessage);
        ASSERT_TRUE(answers());
        studio->setRack({});
        EXPECT_FALSE(window(id));
    }
}

} // namespace
