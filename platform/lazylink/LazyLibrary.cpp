#include "platform/lazylink/LazyLibrary.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex& bindingLock() {
    static std::mutex lock;
    return lock;
}

const char* nameAt(const TqLazyLibrary& library, std::uint64_t index) {
    const char* name = library.names;
    for (std::uint64_t i = 0; i < index; ++i) {
        name += std::strlen(name) + 1;
    }
    return name;
}

[[noreturn]] void cannotGoOn(const char* what, const char* soname, const char* detail) {
    std::fprintf(stderr, "%s %s: %s\n", what, soname, detail ? detail : "unknown reason");
    std::fflush(stderr);
    std::_Exit(127);
}

} // namespace

extern "C" void tq_lazy_bind(TqLazyLibrary* library, std::uint64_t index) {
    std::lock_guard<std::mutex> guard(bindingLock());
    if (!__atomic_load_n(&library->bound, __ATOMIC_ACQUIRE)) {
        // This reference is kept for the process's life, as a library linked at start would be.
        void* handle = dlopen(library->soname, RTLD_LAZY | RTLD_GLOBAL);
        if (!handle) {
            cannotGoOn("cannot load the shared library", library->soname, dlerror());
        }
        const char* name = library->names;
        for (std::uint64_t i = 0; i < library->count; ++i) {
            // A function this build saw in the library but the installed one lacks keeps its
            // binding stub: harmless unless called, and then reported below by name.
            if (void* function = dlsym(handle, name)) {
                __atomic_store_n(&library->table[i], function, __ATOMIC_RELEASE);
            }
            name += std::strlen(name) + 1;
        }
        __atomic_store_n(&library->bound, 1, __ATOMIC_RELEASE);
        return;
    }
    // Bound already: either this call raced the binding (its entry now holds the function) or the
    // installed library lacks the function.
    void* handle = dlopen(library->soname, RTLD_LAZY | RTLD_NOLOAD);
    const char* name = nameAt(*library, index);
    const bool present = handle && dlsym(handle, name);
    if (handle) {
        dlclose(handle);
    }
    if (!present) {
        cannotGoOn("a function the program calls is missing from", library->soname, name);
    }
}

namespace tq::lazylink {

bool isLoaded(const char* soname) {
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        return false;
    }
    dlclose(handle);
    return true;
}

} // namespace tq::lazylink
