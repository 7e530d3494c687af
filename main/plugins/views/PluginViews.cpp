// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "main/plugins/views/PluginViews.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/plugins/views/LV2EditorController.hpp"
#include "main/plugins/views/PluginLibraryPanel.hpp"
#include "main/plugins/views/RackPluginViews.hpp"
#include "main/rackwindows/controls/SingleEffectPresets.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/BuiltInEffectsPanel.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace tq {

namespace {

ToolWindows& windows() {
    return ToolWindows::shared();
}

// Above the detached rack while it floats, an ordinary window otherwise; then key and in front.
void bringForward(QWidget* window, bool onTop) {
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
        window->show();
    }
    window->raise();
    window->activateWindow();
}

// The editor model of slot `id` while the unit it was opened for is still the slot's and no
// controller has been made for it yet; otherwise none.
RackPluginEditorModel* waitingEditor(RackPluginManager& manager, const Uuid& id,
                                     const std::weak_ptr<EffectUnit>& asked) {
    auto unit = manager.units.find(id);
    if (unit == manager.units.end() || unit->second != asked.lock()) return nullptr;
    auto editor = manager.editors.find(id);
    if (editor == manager.editors.end() || editor->second.controller) return nullptr;
    return &editor->second;
}

void refreshEditor(RackPluginManager& manager, const Uuid& id) {
    QWidget* window = windows().window(RackPluginManager::editorTitle(id));
    if (auto* view = window ? window->findChild<RackPluginEditor*>() : nullptr) view->refresh();
    emit manager.changed();
}

// The unit's own editor for an opened slot, with the UI chooseUI found for it. Nothing when the
// slot's unit is no longer the one the editor was opened for, or the model already has a
// controller.
void makeController(QPointer<RackPluginManager> manager, QPointer<Studio> studio, Uuid id,
                    std::weak_ptr<EffectUnit> asked, const std::optional<LV2EditorController::UIChoice>& ui) {
    if (!manager || !studio) return;
    RackPluginEditorModel* editor = waitingEditor(*manager, id, asked);
    if (!editor) return;
    RackPluginEditorModel& model = *editor;
    LV2EditorController::Made made =
        LV2EditorController::make(*manager, id, *manager->units.at(id), *studio, ui);
    QWidget* window = windows().window(RackPluginManager::editorTitle(id));
    if (!made.controller) {
        model.message = made.message;
    } else {
        const QSizeF size =
            RackPluginManager::editorSize(made.controller->preferred(), made.controller->frame());
        model.width = size.width();
        model.height = size.height();
        model.controller = std::move(made.controller);
        model.message = QString::fromUtf8(RackPluginManager::readyMessage);
    }
    if (model.controller && window) {
        std::optional<QSize> visible;
        if (QScreen* screen = window->screen()) visible = screen->availableGeometry().size();
        window->resize(RackPluginManager::editorWindowSize({model.width, model.height}, visible));
        centreOnScreen(window);
    }
    refreshEditor(*manager, id);
}

// Looks for the plug-in's UI on a plug-in thread (reading its description may load its bundle,
// which must not hold the window), then makes the editor on the main thread. A look past its
// deadline leaves the editor saying so.
void chooseThenMakeController(QPointer<RackPluginManager> manager, QPointer<Studio> studio, Uuid id,
                              std::weak_ptr<EffectUnit> asked, QString name) {
    if (!manager || !studio || !waitingEditor(*manager, id, asked)) return;
    const std::string uri = LV2EditorController::pluginURI(*manager->units.at(id));
    auto chosen = std::make_shared<std::optional<LV2EditorController::UIChoice>>();
    runPluginWork(
        manager.data(),
        [uri, chosen, plugin = name.toStdString()] {
            const PluginCall call(plugin, pluginDeadlines().load);
            *chosen = LV2EditorController::chooseUI(uri);
        },
        [manager, studio, id, asked, chosen] { makeController(manager, studio, id, asked, *chosen); },
        [manager, id, asked, name](const PluginWatch::Overdue& overdue) {
            if (!manager) return;
            RackPluginEditorModel* editor = waitingEditor(*manager, id, asked);
            if (!editor) return;
            editor->message = name + QStringLiteral(": ") + QString::fromStdString(overdue.reason);
            refreshEditor(*manager, id);
        });
}

} // namespace

void installPluginViews() {
    // An LV2 slot's presets menu opens the slot's own editor for its factory presets.
    SingleEffectPresets::pluginEditorOpener() = [](Studio& studio, const RackEffect& effect) {
        studio.rackPlugins().open(effect, studio);
    };
    EffectsLibraryDock::pluginLibrary() = [](Studio& studio) -> QWidget* {
        return new PluginLibraryPanel(studio, studio.vstPlugins(), studio.rackPlugins());
    };

    RackPluginPresenter& presenter = RackPluginManager::presenter();
    presenter.showBrowser = [](RackPluginManager& manager, Studio& studio) {
        QWidget* window = windows().show(QString::fromLatin1(RackPluginManager::browserTitle),
                                         new RackPluginBrowser(manager, studio), 650, 250);
        if (window) bringForward(window, studio.rackDetached());
    };
    presenter.closeBrowser = [] {
        if (QWidget* window = windows().window(QString::fromLatin1(RackPluginManager::browserTitle)))
            window->close();
    };
    presenter.showEditor = [](RackPluginManager& manager, const RackEffect& effect, Studio& studio) {
        auto editor = manager.editors.find(effect.id);
        if (editor == manager.editors.end()) return;
        const QString name = RackPluginManager::displayName(effect);
        const QString title = RackPluginManager::editorTitle(effect.id);
        // A utility window that stays on top, as the detached rack and the built-in effects'
        // editors do: a click in the main window (its Play, say) must not bury the plug-in's
        // controls under it.
        QWidget* window =
            windows().showUtility(title, new RackPluginEditor(editor->second, studio, name), 800, 620);
        if (window) {
            window->setWindowTitle(QString::fromUtf8(ToolWindows::titlePrefix) + name);
            describeToolWindow(window, name);
            bringForward(window, true);
        }
        if (editor->second.controller) return;
        auto unit = manager.units.find(effect.id);
        if (unit == manager.units.end()) return;
        // Asked for once the window is up; the answer is dropped if the slot's unit changed.
        QTimer::singleShot(0, &manager,
                           [manager = QPointer<RackPluginManager>(&manager),
                            studio = QPointer<Studio>(&studio), id = effect.id,
                            asked = std::weak_ptr<EffectUnit>(unit->second), name] {
                               chooseThenMakeController(manager, studio, id, asked, name);
                           });
    };
    presenter.closeEditor = [](const Uuid& id) { windows().forget(RackPluginManager::editorTitle(id)); };
    presenter.hideEditor = [](const Uuid& id) {
        QWidget* window = windows().window(RackPluginManager::editorTitle(id));
        if (!window || !window->isVisible()) return false;
        window->hide();
        return true;
    };
    presenter.restoreEditor = [](const Uuid& id) {
        QWidget* window = windows().window(RackPluginManager::editorTitle(id));
        if (!window) return;
        // In front again, but the key window stays where it is.
        window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        window->show();
        window->raise();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    };
}

} // namespace tq
