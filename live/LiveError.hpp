// The live library's per-thread error text: the message of the latest failure on the calling
// thread. It starts empty, a successful call leaves it alone, and the pointer that liveErrorText
// returns stays valid until the next failure on the same thread. Only main-thread calls set it
// (setting may allocate), never the render path.
#pragma once

namespace tq::live {

// Replaces the calling thread's message; never throws (an unstorable message leaves it empty).
void setLiveError(const char* message) noexcept;

// The calling thread's message as NUL-terminated UTF-8, owned by the library; never null.
const char* liveErrorText() noexcept;

} // namespace tq::live
