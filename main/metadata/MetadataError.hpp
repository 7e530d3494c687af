#pragma once
// Errors of the tagging tools that carry a message of their own: domain "Metadata" (a broadcast
// field that is too long or not ASCII) and domain "Artwork" (an ID3 tag that cannot be edited).
// The other failures are the platform's file errors (FileError), which carry only a code.
#include "main/audio/clip/PluginError.hpp"

#include <string>

namespace tq {

class MetadataError : public PluginError {
  public:
    MetadataError(std::string domain, int code, const std::string& message)
        : PluginError(message), domain_(std::move(domain)), code_(code) {}
    const char* domain() const noexcept override { return domain_.c_str(); }
    int code() const noexcept override { return code_; }

  private:
    std::string domain_;
    int code_;
};

} // namespace tq
