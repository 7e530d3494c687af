// The allocation and lock trap of the render-thread tests. The source file of a test program that
// includes this header replaces malloc and its relatives (and so every operator new, which calls
// them) and pthread_mutex_lock with versions that count the calls made on a thread that has armed
// the trap, while counting is on. Include it in exactly one source file of a program.
//
// The same replacement can make memory run out: while `failingFrom` is set, every allocation of
// at least that many bytes, on any thread, fails (malloc gives null, operator new throws
// std::bad_alloc).
//
// AddressSanitizer owns the allocator, so a sanitized build gets no replacement: the tests that
// use the trap skip there, and are named ...AllocationTrap so that tools/run-sanitized-tests
// leaves them out.
#pragma once

#include <gtest/gtest.h>

#include "tests/support/Sanitized.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>

#define TQ_ALLOCATION_TRAP_WORKS (!TQ_ADDRESS_SANITIZED)

namespace tq::testsupport::allocationtrap {

constexpr bool works = TQ_ALLOCATION_TRAP_WORKS;
// Set on the thread whose calls count. Eight-byte aligned, as a lone single-byte thread-local can
// be laid out by mold outside the writable segment's pages (see LiveVSTTests.cpp).
alignas(8) inline thread_local bool armed = false;
// Cleared to stop counting on every thread (a render thread's own exit is no callback).
inline std::atomic<bool> counting{true};
inline std::atomic<int> allocations{0};
inline std::atomic<int> locks{0};
// 0: allocations succeed; otherwise the size from which they fail.
inline std::atomic<size_t> failingFrom{0};

inline bool counts() {
    return armed && counting.load(std::memory_order_relaxed);
}

inline bool fails(size_t bytes) {
    const size_t from = failingFrom.load(std::memory_order_relaxed);
    return from != 0 && bytes >= from;
}

// Makes allocations of `bytes` or more fail for as long as it lives.
class MemoryRunsOut {
  public:
    explicit MemoryRunsOut(size_t bytes) { failingFrom = bytes; }
    ~MemoryRunsOut() { failingFrom = 0; }
    MemoryRunsOut(const MemoryRunsOut&) = delete;
    MemoryRunsOut& operator=(const MemoryRunsOut&) = delete;
};

// The allocations and frees made by `body` on this thread.
template <typename Body> int allocationsDuring(Body&& body) {
    const int before = allocations.load();
    armed = true;
    body();
    armed = false;
    return allocations.load() - before;
}

} // namespace tq::testsupport::allocationtrap

namespace tq::testsupport {

// The fixture of the tests that use the trap: they skip in a sanitized build.
class AllocationTrapTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!allocationtrap::works) GTEST_SKIP() << "the allocator belongs to the sanitizer";
    }
};

} // namespace tq::testsupport

#if TQ_ALLOCATION_TRAP_WORKS
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

namespace {
inline void noteAllocation() {
    if (tq::testsupport::allocationtrap::counts())
        tq::testsupport::allocationtrap::allocations.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

void* malloc(size_t n) {
    noteAllocation();
    if (tq::testsupport::allocationtrap::fails(n)) return nullptr;
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    noteAllocation();
    if (size != 0 && tq::testsupport::allocationtrap::fails(n > SIZE_MAX / size ? SIZE_MAX : n * size))
        return nullptr;
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    noteAllocation();
    if (tq::testsupport::allocationtrap::fails(n)) return nullptr;
    return __libc_realloc(p, n);
}
void free(void* p) {
    noteAllocation();
    __libc_free(p);
}
void* aligned_alloc(size_t alignment, size_t n) {
    noteAllocation();
    if (tq::testsupport::allocationtrap::fails(n)) return nullptr;
    return __libc_memalign(alignment, n);
}
void* memalign(size_t alignment, size_t n) {
    noteAllocation();
    if (tq::testsupport::allocationtrap::fails(n)) return nullptr;
    return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    noteAllocation();
    *out = tq::testsupport::allocationtrap::fails(n) ? nullptr : __libc_memalign(alignment, n);
    return *out != nullptr ? 0 : 12; // ENOMEM
}
int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const Lock real = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    if (tq::testsupport::allocationtrap::counts())
        tq::testsupport::allocationtrap::locks.fetch_add(1, std::memory_order_relaxed);
    return real(mutex);
}
}
#endif
