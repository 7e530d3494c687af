#include "live/VSTHost/EditorServices.hpp"

#include "live/VSTHost/EditorRunLoop.hpp"

#include <dlfcn.h>

#include <string>

namespace tq::vst {

namespace {

const char* const editorLibrary = "libTonquillLiveEditor.so";

void* openBesideThisLibrary() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&editorServices), &info) == 0 || info.dli_fname == nullptr) {
        return nullptr;
    }
    std::string path = info.dli_fname;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return nullptr;
    }
    path = path.substr(0, slash + 1) + editorLibrary;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

const TqEditorServices* load() {
    void* library = openBesideThisLibrary();
    if (library == nullptr) {
        // The search path of the program (its run path) finds it in a build tree.
        library = dlopen(editorLibrary, RTLD_NOW | RTLD_LOCAL);
    }
    if (library == nullptr) {
        return nullptr;
    }
    auto entry = reinterpret_cast<TqEditorServicesEntry>(dlsym(library, "tqLiveEditorServices"));
    const TqEditorServices* services = entry != nullptr ? entry() : nullptr;
    if (services == nullptr || services->version != TQ_EDITOR_SERVICES_VERSION) {
        return nullptr;
    }
    // Kept loaded for the life of the process: Qt objects made by it may outlive any editor.
    return services;
}

} // namespace

const TqEditorServices* editorServices() {
    static const TqEditorServices* services = load();
    return services;
}

void* EditorRunLoop::watchFd(int fd, void (*ready)(void*, int), void* context) {
    const TqEditorServices* services = editorServices();
    return services != nullptr ? services->watchFd(fd, ready, context) : nullptr;
}

void* EditorRunLoop::startTimer(int milliseconds, void (*fire)(void*), void* context) {
    const TqEditorServices* services = editorServices();
    return services != nullptr ? services->startTimer(milliseconds, fire, context) : nullptr;
}

void EditorRunLoop::cancel(void* token) {
    if (const TqEditorServices* services = editorServices()) {
        services->cancel(token);
    }
}

} // namespace tq::vst
