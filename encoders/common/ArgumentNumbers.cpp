#include "encoders/common/ArgumentNumbers.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tq {

int integerArgument(const char* text) {
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

double decimalArgument(const char* text) {
    // The helpers never call setlocale, so strtod reads the "C" decimal point.
    return std::strtod(text, nullptr);
}

} // namespace tq
