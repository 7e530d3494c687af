// Before Qt: the LV2 unit has a member that Qt's keyword macros would rename.
#include "platform/lv2/LV2Unit.hpp"

#include "main/plugins/views/LV2EditorController.hpp"

#include "main/studio/Studio.hpp"
#include "platform/lv2/LV2BundleCheck.hpp"
#include "platform/lv2/LV2Libraries.hpp"
#include "platform/lv2/LV2World.hpp"

#include <QGuiApplication>
#include <QTimer>

#include <suil/suil.h>

#include <mutex>
#include <optional>
#include <string>

// Last: Xlib's macros (None, Bool, Status...) would break the headers above.
#include <X11/Xlib.h>

namespace tq {

std::string LV2EditorController::pluginURI(const EffectUnit& unit) {
    const auto* lv2 = dynamic_cast<const LV2Unit*>(&unit);
    return lv2 ? lv2->uri() : std::string();
}

std::optional<LV2EditorController::UIChoice> LV2EditorController::chooseUI(const std::string& pluginURI) {
    if (pluginURI.empty()) return std::nullopt;
    LV2World& world = LV2World::shared();
    std::lock_guard lock(world.mutex());
    const LilvPlugin* plugin = world.pluginLocked(pluginURI);
    if (!plugin) return std::nullopt;
    LilvUIs* uis = lilv_plugin_get_uis(plugin);
    if (!uis) return std::nullopt;
    LilvNode* host = lilv_new_uri(world.worldLocked(), LV2_UI__X11UI);
    std::optional<UIChoice> chosen;
    LILV_FOREACH(uis, i, uis) {
        const LilvUI* ui = lilv_uis_get(uis, i);
        const LilvNode* type = nullptr;
        if (!lilv_ui_is_supported(ui, suil_ui_supported, host, &type) || !type) continue;
        char* bundle = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_bundle_uri(ui)), nullptr);
        char* binary = lilv_file_uri_parse(lilv_node_as_uri(lilv_ui_get_binary_uri(ui)), nullptr);
        // suil's dlopen would wait on a FIFO named as the UI's library.
        if (bundle && binary && isRegularFile(binary))
            chosen = UIChoice{lilv_node_as_uri(lilv_ui_get_uri(ui)), lilv_node_as_uri(type), bundle, binary};
        lilv_free(bundle);
        lilv_free(binary);
        if (chosen) break;
    }
    lilv_node_free(host);
    lilv_uis_free(uis);
    return chosen;
}

LV2EditorController::Made LV2EditorController::make(RackPluginManager& manager, const Uuid& id,
                                                    EffectUnit& unit, Studio& studio,
                                                    const std::optional<UIChoice>& ui) {
    Made made;
    made.message = QString::fromUtf8(RackPluginManager::noEditorMessage);
    const auto* lv2 = dynamic_cast<const LV2Unit*>(&unit);
    if (!lv2 || !ui) return made;
    // An X11 UI needs an X11 window to sit in: not on the offscreen platform, nor on Wayland alone.
    Display* display =
        QGuiApplication::platformName() == QLatin1String("xcb") ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        made.message = QString::fromUtf8(needsX11);
        return made;
    }

    std::unique_ptr<LV2EditorController> controller(new LV2EditorController);
    controller->manager_ = &manager;
    controller->studio_ = &studio;
    controller->id_ = id;
    controller->display_ = display;
    controller->holder_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XFlush(display);

    LV2World& world = LV2World::shared();
    LV2_Feature map{LV2_URID__map, world.map()};
    LV2_Feature unmap{LV2_URID__unmap, world.unmap()};
    LV2_Feature parent{LV2_UI__parent, reinterpret_cast<void*>(controller->holder_)};
    // The UI may keep this one: it lives in the controller.
    controller->resize_ = LV2UI_Resize{controller.get(), &LV2EditorController::resize};
    LV2_Feature resize{LV2_UI__resize, &controller->resize_};
    LV2_Feature idle{LV2_UI__idleInterface, nullptr};
    const LV2_Feature* features[] = {&map, &unmap, &parent, &resize, &idle, nullptr};

    // suil unloads the UI's library (and so the toolkit libraries it pulled in) when the instance
    // goes; those cannot be loaded a second time in one process, so they stay.
    keepLoaded(ui->binary);
    keepSuilWrapper(LV2_UI__X11UI, ui->type);
    controller->host_ = suil_host_new(&LV2EditorController::write, nullptr, nullptr, nullptr);
    controller->instance_ = suil_instance_new(controller->host_, controller.get(), LV2_UI__X11UI,
                                              lv2->uri().c_str(), ui->uri.c_str(), ui->type.c_str(),
                                              ui->bundle.c_str(), ui->binary.c_str(), features);
    if (!controller->instance_) return made;

    // The UI starts from the unit's settings.
    for (const UnitParameter& parameter : unit.parameters()) {
        const float value = parameter.value;
        suil_instance_port_event(controller->instance_, std::uint32_t(parameter.address), sizeof(float), 0,
                                 &value);
    }
    if (const auto* interface = static_cast<const LV2UI_Idle_Interface*>(
            suil_instance_extension_data(controller->instance_, LV2_UI__idleInterface)))
        controller->idleCall_ = interface->idle;
    controller->idle_ = std::make_unique<QTimer>();
    controller->idle_->setInterval(30);
    QObject::connect(controller->idle_.get(), &QTimer::timeout, [self = controller.get()] { self->idle(); });
    made.controller = std::move(controller);
    made.message.clear();
    return made;
}

LV2EditorController::~LV2EditorController() {
    if (idle_) idle_->stop();
    // The UI goes first, then the window it sat in, then the host.
    if (instance_) suil_instance_free(instance_);
    if (host_) suil_host_free(host_);
    if (display_) {
        if (holder_) XDestroyWindow(display_, holder_);
        XCloseDisplay(display_);
    }
}

void LV2EditorController::idle() {
    if (!shownIn_ || !shownIn_->isVisible() || !instance_) return;
    if (idleCall_) idleCall_(suil_instance_get_handle(instance_));
}

QSizeF LV2EditorController::frame() const {
    // The UI's own window: the first child of the holder.
    QSizeF size;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, holder_, &root, &parent, &children, &count) && count > 0) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[0], &attributes))
            size = QSizeF(attributes.width, attributes.height);
    }
    if (children) XFree(children);
    return size;
}

void LV2EditorController::attach(QWidget* host) {
    shownIn_ = host;
    const ::Window target = ::Window(host->winId());
    // The host's window was just made on Qt's own connection: until the server has it, a reparent
    // from this one fails, unseen (Qt ignores Xlib's errors), and the editor stays empty.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (Display* qt = x11->display()) XSync(qt, False);
    XResizeWindow(display_, holder_, unsigned(std::max(1, host->width())),
                  unsigned(std::max(1, host->height())));
    XReparentWindow(display_, holder_, target, 0, 0);
    XMapWindow(display_, holder_);
    XFlush(display_);
    idle_->start();
}

void LV2EditorController::detach(QWidget* host) {
    if (shownIn_ != host) return;
    shownIn_ = nullptr;
    idle_->stop();
    XUnmapWindow(display_, holder_);
    XReparentWindow(display_, holder_, DefaultRootWindow(display_), 0, 0);
    // Done before Qt (on its own connection) destroys the window the UI sat in.
    XSync(display_, False);
}

void LV2EditorController::write(void* handle, std::uint32_t port, std::uint32_t size, std::uint32_t protocol,
                                const void* buffer) {
    auto* self = static_cast<LV2EditorController*>(handle);
    // Control ports only: plain floats (protocol 0).
    if (protocol != 0 || size != sizeof(float) || !buffer) return;
    if (!self->manager_ || !self->studio_) return;
    self->manager_->portWritten(self->id_, port, *static_cast<const float*>(buffer), *self->studio_);
}

int LV2EditorController::resize(void* handle, int width, int height) {
    auto* self = static_cast<LV2EditorController*>(handle);
    if (width <= 0 || height <= 0) return 1;
    self->preferred_ = QSizeF(width, height);
    return 0;
}

} // namespace tq
