#include "platform/lv2/LV2Libraries.hpp"

#include "platform/lv2/LV2BundleCheck.hpp"

#include <lv2/ui/ui.h>

#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <set>

namespace tq {

namespace {

std::mutex& keptMutex() {
    static std::mutex mutex;
    return mutex;
}

// The short toolkit names suil builds its module names from (libsuil_<ui>_in_<container>.so).
const char* suilToolkit(const std::string& type) {
    if (type == LV2_UI__GtkUI) return "gtk2";
    if (type == LV2_UI__Gtk3UI) return "gtk3";
    if (type == LV2_UI__Qt5UI) return "qt5";
    if (type == LV2_UI__X11UI) return "x11";
    if (type == LV2_UI__CocoaUI) return "cocoa";
    if (type == LV2_UI__WindowsUI) return "win";
    return nullptr;
}

} // namespace

bool keepLoaded(const std::string& path) {
    if (path.empty()) return false;
    // Never destroyed: a plug-in thread may still load a library while the process ends.
    static auto& kept = *new std::set<std::string>;
    {
        std::lock_guard lock(keptMutex());
        if (kept.count(path)) return true;
    }
    // dlopen would wait on a FIFO named as a plug-in's binary.
    if (!isRegularFile(path)) return false;
    // Outside the lock: a library whose constructors take long holds up only its own caller. The
    // handle is never closed: the library stays for the process in any case.
    if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return false;
    std::lock_guard lock(keptMutex());
    kept.insert(path);
    return true;
}

std::string suilWrapperPath(const std::string& containerType, const std::string& uiType) {
    if (containerType == uiType) return {};
    const char* ui = suilToolkit(uiType);
    const char* container = suilToolkit(containerType);
    if (!ui || !container) return {};
    const char* folder = std::getenv("SUIL_MODULE_DIR");
    const std::string base = folder && *folder ? folder : TQ_SUIL_MODULE_DIR;
    return base + "/libsuil_" + ui + "_in_" + container + ".so";
}

void keepSuilWrapper(const std::string& containerType, const std::string& uiType) {
    const std::string path = suilWrapperPath(containerType, uiType);
    if (!path.empty()) keepLoaded(path);
}

} // namespace tq
