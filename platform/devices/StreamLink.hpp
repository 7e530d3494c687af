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
#include <thread>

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

    std::atomic<Owner*> owner;
    std::atomic<bool> running{false};
};

} // namespace tq
