#include "main/audio/model/SharedBytes.hpp"

namespace tq {

// Out of line: inlined into callers that build the bytes in place, g++ 12 warns about freeing the
// moved-from vector (a false -Wfree-nonheap-object).
SharedBytes::SharedBytes(Bytes bytes)
    : buffer_(bytes.empty() ? nullptr : std::make_shared<const Bytes>(std::move(bytes))) {}

} // namespace tq
