#pragma once

#include <string>

namespace tq::vst {

// The process-wide registry of loaded VST3 bundles: for each bundle, how many Plugin objects use
// it. The module's entry function runs for the first user and its exit function after the last
// one is gone. Bundles are keyed by their resolved path, so two spellings of one bundle (a
// trailing slash, a symbolic link) share one entry, as they share one loaded module.
// Thread-safe (one lock), main thread in practice.
class BundleRegistry {
  public:
    // The shared object inside a Linux bundle: NAME.vst3/Contents/x86_64-linux/NAME.so.
    static std::string executablePath(const std::string& bundlePath);

    // Loads the bundle's executable for one more user and runs ModuleEntry when it is the
    // first; returns the dlopen handle and sets key to the registry key to release it with.
    // Throws VSTFailure. When the entry function fails nothing is kept: the bundle leaves the
    // registry and the module is unloaded, so the next load initialises it afresh instead of
    // skipping a failed initialisation.
    static void* acquire(const std::string& bundlePath, std::string& key);

    // Gives one user back: ModuleExit runs when it was the last one. Accepts a null handle.
    static void release(const std::string& key, void* handle);

    // Number of users of a path (0 when not loaded); for diagnostics and tests.
    static int users(const std::string& bundlePath);
};

} // namespace tq::vst
