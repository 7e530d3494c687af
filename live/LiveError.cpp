#include "live/LiveError.hpp"

#include <string>

namespace tq::live {

namespace {
thread_local std::string liveError;
}

void setLiveError(const char* message) noexcept {
    try {
        liveError.assign(message != nullptr ? message : "");
    } catch (...) {
        liveError.clear();
    }
}

const char* liveErrorText() noexcept {
    return liveError.c_str();
}

} // namespace tq::live
