#pragma once
// SampleBufferReuse: while one is alive on a thread, the large sample buffers that the loudness
// code makes there come from the buffers its earlier results gave back, instead of fresh pages
// from the system that the kernel must clear first (most of the cost of writing a long result).
// A job that makes and drops results one after another (the fixture evaluation, one per preset)
// holds one for its length; the buffers it keeps are freed with it. A buffer still in use when it
// ends is simply freed by its last user.
//
// Threads: a reuse serves the thread that made it; a buffer may be given back from any thread.
#include "main/audio/clip/AudioClip.hpp"

#include <memory>

namespace tq {

class SampleBufferReuse {
  public:
    SampleBufferReuse();
    ~SampleBufferReuse();
    SampleBufferReuse(const SampleBufferReuse&) = delete;
    SampleBufferReuse& operator=(const SampleBufferReuse&) = delete;

    // An empty buffer with room for `capacity` samples: a kept one when the calling thread has a
    // reuse that holds one large enough, else reservedSamples(capacity). Handed out as a channel
    // buffer that comes back to that reuse when its last user lets go.
    static std::shared_ptr<Samples> take(size_t capacity);

    struct Pool;

  private:
    std::shared_ptr<Pool> pool_;
    SampleBufferReuse* outer_;
};

} // namespace tq
