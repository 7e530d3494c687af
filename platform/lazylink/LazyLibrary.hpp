#pragma once
// Shared libraries loaded the first time one of their functions is called, instead of by the
// dynamic loader before main().
//
// cmake/TqLazyLibraries.cmake writes, for each such library, one assembly file with a small
// stub under the name of every function the library exports. A stub jumps through a table whose
// entries first lead to `tq_lazy_bind`: that loads the library, fills the whole table from it and
// returns, and the stub's call goes on to the real function with its arguments untouched. From
// then on a call costs one indirect jump. Code calls the library's functions as declared in its
// own headers and never knows.
//
// The sound, plug-in, codec and signal-processing libraries (some twenty with what they bring
// along) cost the window several milliseconds before main() when linked; loaded this way they load
// on the thread that first needs them, mostly a worker's after the window is up.

#include <cstdint>

extern "C" {

// What a library's stubs hand to the binding: laid out by the generated assembly, so the field
// order and sizes are fixed.
struct TqLazyLibrary {
    const char* soname;      // what dlopen loads
    const char* names;       // the functions' names, each ended by a NUL, in table order
    void** table;            // where each stub jumps
    std::uint64_t count;     // entries of `table`
    std::uint64_t bound;     // set once the table holds the library's own functions
};

// Loads `library` (once, whatever the number of threads asking) and fills its table. A library
// that cannot be loaded, or a called function it lacks, ends the process with the reason, as the
// dynamic loader does for a missing library at start.
__attribute__((visibility("hidden"))) void tq_lazy_bind(TqLazyLibrary* library, std::uint64_t index);
}

namespace tq::lazylink {

// True when `soname` is loaded in this process (by a stub's first call or otherwise).
bool isLoaded(const char* soname);

} // namespace tq::lazylink
