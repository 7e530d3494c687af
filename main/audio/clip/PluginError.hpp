#pragma once
// The application's one error value: every failure it reports in its own words is thrown as a
// PluginError made by pluginError(). The message is what panels and the status line show.
#include <new>
#include <stdexcept>
#include <string>

namespace tq {

inline constexpr const char* kErrorDomain = "audio.lorvane.brindlewick";

class PluginError : public std::runtime_error {
public:
    explicit PluginError(const std::string& message) : std::runtime_error(message) {}
    // Virtual: a file error seen through a PluginError still names its own domain and code.
    virtual const char* domain() const noexcept { return kErrorDomain; }
    virtual int code() const noexcept { return 1; }
    // The user-facing text (what the platform calls the localized description).
    std::string localizedDescription() const { return what(); }
};

inline PluginError pluginError(const std::string& message) { return PluginError(message); }

// What a job that ran out of memory says: it stopped, and changed nothing.
inline constexpr const char* kMemoryRanOutMessage =
    "Memory ran out: the work was stopped and nothing was changed. Close other documents or work on a "
    "shorter section.";

// The text a failure shows: its own message, or kMemoryRanOutMessage for an allocation that failed.
inline std::string failureMessage(const std::exception& error) {
    if (dynamic_cast<const std::bad_alloc*>(&error)) return kMemoryRanOutMessage;
    return error.what();
}

} // namespace tq
