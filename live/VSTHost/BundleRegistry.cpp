#include "live/VSTHost/BundleRegistry.hpp"

#include "live/VSTHost/VSTFailure.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <mutex>

namespace tq::vst {

namespace {

std::mutex registryLock;
std::map<std::string, int>& registry() {
    static std::map<std::string, int> counts;
    return counts;
}

const char* const architectureMessage =
    "Cannot load plug-in. Its architecture must match the running app (x86_64 Linux).";

using EntryFunction = bool (*)(void*);

std::string resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return path;
    }
    std::string result = real;
    std::free(real);
    return result;
}
using ExitFunction = bool (*)();

} // namespace

std::string BundleRegistry::executablePath(const std::string& bundlePath) {
    std::string folder = bundlePath;
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    std::string name = folder.substr(folder.find_last_of('/') + 1);
    const std::string extension = ".vst3";
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
        name.erase(name.size() - extension.size());
    }
    return folder + "/Contents/x86_64-linux/" + name + ".so";
}

void* BundleRegistry::acquire(const std::string& bundlePath, std::string& key) {
    struct stat info {};
    if (bundlePath.empty() || stat(bundlePath.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        throw VSTFailure(architectureMessage);
    }
    key = resolved(bundlePath);
    void* handle = dlopen(executablePath(key).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        throw VSTFailure(architectureMessage);
    }
    std::lock_guard<std::mutex> guard(registryLock);
    int& count = registry()[key];
    if (count++ == 0) {
        auto entry = reinterpret_cast<EntryFunction>(dlsym(handle, "ModuleEntry"));
        if (entry != nullptr && !entry(handle)) {
            registry().erase(key);
            dlclose(handle);
            throw VSTFailure("Plug-in bundle initialization failed.");
        }
    }
    return handle;
}

void BundleRegistry::release(const std::string& key, void* handle) {
    if (handle == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(registryLock);
        auto found = registry().find(key);
        if (found != registry().end() && --found->second <= 0) {
            registry().erase(found);
            if (auto exitFunction = reinterpret_cast<ExitFunction>(dlsym(handle, "ModuleExit"))) {
                exitFunction();
            }
        }
    }
    dlclose(handle);
}

int BundleRegistry::users(const std::string& bundlePath) {
    const std::string key = resolved(bundlePath);
    std::lock_guard<std::mutex> guard(registryLock);
    auto found = registry().find(key);
    return found == registry().end() ? 0 : found->second;
}

} // namespace tq::vst
