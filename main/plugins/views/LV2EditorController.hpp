#pragma once
// LV2EditorController: the own editor of an LV2 slot, an X11 UI of the plug-in hosted through
// suil in a native child widget (the UI's ui:parent). The UI's size requests (ui:resize) give the
// preferred size; while the widget is shown a timer drives the UI's idle interface; the UI's port
// writes go to RackPluginManager::portWritten. URIDs come from the LV2 world, so the UI and the
// unit speak the same numbers. Made and freed on the main thread; the manager frees it before the
// unit it edits. Needs the xcb platform: make() reports why it made nothing.
#include "main/plugins/RackPluginManager.hpp"

#include <QPointer>
#include <QSizeF>
#include <QTimer>
#include <QWidget>

#include <memory>

struct SuilHostImpl;
struct SuilInstanceImpl;

namespace tq {

class LV2EditorController final : public RackPluginEditorController {
  public:
    // The outcome of a try: a controller, or the editor's message saying why there is none.
    struct Made {
        std::unique_ptr<LV2EditorController> controller;
        QString message;
    };
    static constexpr const char* needsX11 = "The plug-in editor needs an X11 display.";

    // A UI of the slot's plug-in for `unit` (an LV2 unit), its controls set from the unit.
    static Made make(RackPluginManager& manager, const Uuid& id, EffectUnit& unit, Studio& studio);
    ~LV2EditorController() override;

    // The native widget holding the UI; the editor view adopts it while shown.
    QWidget* widget() const { return widget_; }
    QSizeF preferred() const { return preferred_; }
    QSizeF frame() const;

  private:
    LV2EditorController() = default;
    static void write(void* controller, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                      const void* buffer);
    static int resize(void* handle, int width, int height);

    QPointer<RackPluginManager> manager_;
    QPointer<Studio> studio_;
    Uuid id_;
    SuilHostImpl* host_ = nullptr;
    SuilInstanceImpl* instance_ = nullptr;
    QPointer<QWidget> widget_;
    QTimer* idle_ = nullptr;
    QSizeF preferred_;
    int (*idleCall_)(void*) = nullptr;
    unsigned long window_ = 0;
};

} // namespace tq
