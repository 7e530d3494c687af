#include "main/loudness/SampleBufferReuse.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

namespace tq {

namespace {

// Buffers below this size come from the allocator's own free lists anyway.
constexpr size_t kWorthKeeping = size_t(1) << 20;

// The innermost reuse alive on this thread.
thread_local SampleBufferReuse* active = nullptr;

} // namespace

struct SampleBufferReuse::Pool {
    std::mutex lock;
    bool open = true;
    std::vector<Samples> kept;

    void giveBack(Samples* buffer) {
        {
            std::lock_guard guard(lock);
            if (open && buffer->capacity() >= kWorthKeeping) {
                buffer->clear();
                kept.push_back(std::move(*buffer));
            }
        }
        delete buffer;
    }
};

SampleBufferReuse::SampleBufferReuse() : pool_(std::make_shared<Pool>()), outer_(active) {
    active = this;
}

SampleBufferReuse::~SampleBufferReuse() {
    {
        std::lock_guard guard(pool_->lock);
        pool_->open = false;
        pool_->kept.clear();
    }
    active = outer_;
}

std::shared_ptr<Samples> SampleBufferReuse::take(size_t capacity) {
    if (!active) return std::make_shared<Samples>(reservedSamples(capacity));
    const std::shared_ptr<Pool> pool = active->pool_;
    Samples buffer;
    {
        std::lock_guard guard(pool->lock);
        // The smallest kept buffer that is large enough.
        auto best = pool->kept.end();
        for (auto it = pool->kept.begin(); it != pool->kept.end(); ++it)
            if (it->capacity() >= capacity && (best == pool->kept.end() || it->capacity() < best->capacity()))
                best = it;
        if (best != pool->kept.end()) {
            buffer = std::move(*best);
            pool->kept.erase(best);
        }
    }
    if (buffer.capacity() < capacity) buffer = reservedSamples(capacity);
    return std::shared_ptr<Samples>(new Samples(std::move(buffer)),
                                    [pool](Samples* samples) { pool->giveBack(samples); });
}

} // namespace tq
