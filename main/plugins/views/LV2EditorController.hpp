#pragma once
// LV2EditorController: the own editor of an LV2 slot, an X11 UI of the plug-in hosted through
// suil. The UI sits in an X window of the controller's own (its ui:parent), which the editor view
// takes into its native child widget while it is shown and gives back when it goes, so the UI
// survives the view (Qt never reparents a foreign window). The UI's size requests (ui:resize) give
// the preferred size; while a view shows it a timer drives the UI's idle interface; its port
// writes go to RackPluginManager::portWritten. URIDs come from the LV2 world, so the UI and the
// unit speak the same numbers. Its UI is chosen off the main thread (chooseUI); made and freed on
// the main thread; the manager frees it before the
// unit it edits. Needs an X11 display (the xcb platform): make() says so otherwise.
#include "main/plugins/RackPluginManager.hpp"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <lv2/ui/ui.h>

#include <memory>
#include <optional>
#include <string>

class QTimer;
struct SuilHostImpl;
struct SuilInstanceImpl;
struct _XDisplay;

namespace tq {

class LV2EditorController final : public RackPluginEditorController {
  public:
    // The outcome of a try: a controller, or the editor's message saying why there is none.
    struct Made {
        std::unique_ptr<LV2EditorController> controller;
        QString message;
    };
    static constexpr const char* needsX11 = "The plug-in editor needs an X11 display.";

    // The X11 UI of a plug-in that suil can host in an X11 parent, with its bundle and binary.
    struct UIChoice {
        std::string uri, type, bundle, binary;
    };
    // The plug-in URI of `unit` when it is an LV2 unit (empty otherwise).
    static std::string pluginURI(const EffectUnit& unit);
    // The UI to host for the plug-in `pluginURI`, if it has one. Reads the plug-in's description
    // (which may load its bundle): run off the main thread, any thread will do.
    static std::optional<UIChoice> chooseUI(const std::string& pluginURI);
    // The UI `ui` (chosen by chooseUI) of the slot's plug-in for `unit` (an LV2 unit), its
    // controls set from the unit. Main thread.
    static Made make(RackPluginManager& manager, const Uuid& id, EffectUnit& unit, Studio& studio,
                     const std::optional<UIChoice>& ui);
    ~LV2EditorController() override;

    // The X window holding the UI.
    unsigned long window() const { return holder_; }
    QSizeF preferred() const { return preferred_; }
    // The UI window's own size.
    QSizeF frame() const;
    // Puts the UI into `host`'s native window at its size, or takes it back out.
    void attach(QWidget* host);
    void detach(QWidget* host);
    // Expires when the controller goes: a view that outlives it leaves the UI alone.
    std::weak_ptr<void> lifetime() const { return alive_; }

  private:
    LV2EditorController() = default;
    static void write(void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer);
    static int resize(void* handle, int width, int height);
    void idle();

    QPointer<RackPluginManager> manager_;
    QPointer<Studio> studio_;
    Uuid id_;
    _XDisplay* display_ = nullptr;
    unsigned long holder_ = 0;
    SuilHostImpl* host_ = nullptr;
    SuilInstanceImpl* instance_ = nullptr;
    LV2UI_Resize resize_{};
    std::unique_ptr<QTimer> idle_;
    int (*idleCall_)(void*) = nullptr;
    QPointer<QWidget> shownIn_;
    QSizeF preferred_;
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);
};

} // namespace tq
