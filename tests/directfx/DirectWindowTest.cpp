// The direct effects dock in the main window: the "Direct" tab's view, the window kept usable
// while a direct render holds the studio busy (Cancel pressed by mouse), the dock fitted when the
// selection changes, and the pictures for review at both window sizes.
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/directfx/views/DirectEffectsDock.hpp"
#include "main/directfx/views/DirectModulePanel.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/PanelCheckBox.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/directfx/DirectViewFixture.hpp"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace tq {
namespace {

using namespace directviews;

DirectEffectsDock* directDock(windowtest::Window& w) {
    return w.root->findChild<DirectEffectsDock*>();
}

struct WindowReset {
    WindowReset() {
        DirectEffectsModel& model = DirectEffectsModel::shared();
        model.clearPreview();
        model.setDrafts({});
        model.setCharacter(false);
        model.setSplit(false);
        model.setSelected(EffectKind::parametric);
        WorkspacePreferences::shared().update([](WorkspaceLayout& layout) {
            layout.allDirectControls.reset();
            layout.horizontalControls.reset();
        });
    }
};

windowtest::Window& directWindow(std::unique_ptr<windowtest::Window>& holder, QSize size,
                                 double seconds = 10) {
    holder = std::make_unique<windowtest::Window>(
        std::vector<Session>{windowtest::stereoDocument("Take 1.wav", int(48000 * seconds))});
    holder->tools.setTab(QStringLiteral("Direct"));
    holder->window.resize(size);
    QCoreApplication::processEvents();
    return *holder;
}

TEST(DirectWindow, RenderKeepsTheWindowUsableAndCancelIsPressedByMouse) {
    WindowReset reset;
    std::unique_ptr<windowtest::Window> holder;
    windowtest::Window& w = directWindow(holder, {1420, 910}, 60);
    DirectEffectsDock* dock = directDock(w);
    ASSERT_TRUE(dock);
    DirectEffectsModel& model = DirectEffectsModel::shared();
    const Uuid file = w.studio->active().id;
    for (EffectKind kind : {EffectKind::reverb, EffectKind::delay, EffectKind::chorus})
        model.update(file, kind, [](RackEffect& m) { m.enabled = true; });

    click(dock->button("Render"));
    ASSERT_TRUE(model.working());
    ASSERT_TRUE(w.studio->busy());
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.root->isEnabled());
    EXPECT_TRUE(dock->isEnabled());
    QPushButton* cancel = dock->button("Cancel");
    ASSERT_TRUE(cancel->isVisible());
    EXPECT_TRUE(cancel->isEnabled());
    ASSERT_TRUE(windowtest::waitUntil([&] { return !model.working() || model.progress() > 0; }, 60));
    ASSERT_TRUE(model.working());
    click(cancel);
    ASSERT_TRUE(windowtest::waitUntil([&] { return !model.working() && !w.studio->busy(); }, 60));
    EXPECT_EQ(model.message(), "Render cancelled; source audio unchanged.");
    EXPECT_TRUE(w.root->isEnabled());

    click(dock->button("Render"));
    ASSERT_TRUE(windowtest::waitUntil([&] { return !model.working() && !w.studio->busy(); }, 120));
    EXPECT_TRUE(model.valid(*w.studio));
    EXPECT_TRUE(w.root->isEnabled());
    model.clearPreview();
}

TEST(DirectWindow, PicturesAtBothSizes) {
    WindowReset reset;
    std::unique_ptr<windowtest::Window> holder;
    windowtest::Window& w = directWindow(holder, {1080, 800});
    DirectEffectsDock* dock = directDock(w);
    ASSERT_TRUE(dock);
    // While the tab is "Direct", a change of the selection, of the character switch or of the
    // before/after switch fits the dock again; on another tab it does not.
    w.root->fitDynamicTool();
    const double fitted = w.preferences.value().libraryHeight;
    EXPECT_LE(fitted, 460);
    const auto dragged = [&] {
        w.preferences.update([fitted](WorkspaceLayout& l) { l.libraryHeight = fitted + 37; });
    };
    dragged();
    DirectEffectsModel::shared().setSelected(EffectKind::highpass);
    EXPECT_EQ(w.preferences.value().libraryHeight, fitted);
    dragged();
    DirectEffectsModel::shared().setCharacter(true);
    EXPECT_EQ(w.preferences.value().libraryHeight, fitted);
    dragged();
    DirectEffectsModel::shared().setSplit(true);
    EXPECT_EQ(w.preferences.value().libraryHeight, fitted);
    w.tools.setTab(QStringLiteral("Loudness"));
    dragged();
    DirectEffectsModel::shared().setSelected(EffectKind::parametric);
    DirectEffectsModel::shared().setCharacter(false);
    DirectEffectsModel::shared().setSplit(false);
    EXPECT_EQ(w.preferences.value().libraryHeight, fitted + 37);
    w.tools.setTab(QStringLiteral("Direct"));
    QCoreApplication::processEvents();
    // The header scrolls sideways rather than clipping its buttons.
    EXPECT_GE(dock->header()->widget()->width(), dock->header()->widget()->minimumWidth());
    EXPECT_EQ(dock->rail()->width(), 150);
    w.save("direct-window-1080-parametric.png");

    holder.reset();
    windowtest::Window& wide = directWindow(holder, {1420, 910});
    dock = directDock(wide);
    ASSERT_TRUE(dock);
    DirectEffectsModel::shared().setSelected(EffectKind::multiband);
    const Uuid file = wide.studio->active().id;
    for (EffectKind kind : {EffectKind::compressor, EffectKind::limiter, EffectKind::reverb})
        DirectEffectsModel::shared().update(file, kind, [](RackEffect& m) { m.enabled = true; });
    click(dock->allControls());
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->panels().size(), 4u);
    wide.save("direct-window-1420-multiband-all.png");
    DirectEffectsModel::shared().setSelected(EffectKind::parametric);
    click(dock->allControls());
    QCoreApplication::processEvents();
    wide.save("direct-window-1420-parametric.png");
}

} // namespace
} // namespace tq
