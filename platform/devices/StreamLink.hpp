#pragma once
// StreamLink: what a PortAudio callback holds instead of its stream object. The sound thread may
// close a stream after its owner gave up waiting and went (its server stalled), and until then
// PortAudio may still call back; so the owner cuts the link before it goes, and a callback that
// finds it cut touches nothing of the owner's. Cutting waits for a callback that is running (at
// most one period), which keeps the callback free of locks: both sides store their flag, then load
// the other's, in one sequentially consistent order.
//
// Threads: cut() on the owner's thread; enter()/leave() on the render thread.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tq {

template <class Owner> struct StreamLink {
    explicit StreamLink(Owner* attached) : owner(attached) {}

    // The owner while it is attached, else nullptr; always followed by leave().
    Owner* enter() {
        running.store(true);
        return owner.load();
    }
    void leave() { running.store(false); }
    void cut() {
        owner.store(nullptr);
        while (running.load())
            std::this_thread::yield();
    }
    // The same, waiting at most `limit` for a running callback; false when it is still running.
    bool cut(std::chrono::milliseconds limit) {
        owner.store(nullptr);
        const auto until = std::chrono::steady_clock::now() + limit;
        while (running.load()) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::atomic<Owner*> owner;
    std::atomic<bool> running{false};
};

// Keeps a link alive for as long as the process runs: a stream stranded by a dead server may still
// be called back, so its link must never go. Held in a list that is never destroyed (rather than
// dropped on the floor) so that the memory stays reachable and no exit handler touches it.
inline void keepForever(std::shared_ptr<void> link) {
    static std::mutex guard;
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    const std::lock_guard lock(guard);
    kept->push_back(std::move(link));
}

} // namespace tq
