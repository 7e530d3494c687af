#pragma once

#include <stdexcept>
#include <string>

namespace tq::vst {

// A failure of the hosting core. Its text is the one-line message that the library stores for
// tq_vst_error and that the host helper prints.
class VSTFailure : public std::runtime_error {
  public:
    explicit VSTFailure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace tq::vst
