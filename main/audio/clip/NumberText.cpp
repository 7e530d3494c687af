#include "main/audio/clip/NumberText.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace tq {

namespace {

// Above 2^53 not every integer is a double, so positional digits would suggest a precision the
// value does not have.
constexpr double kLargestPositional = 9007199254740992.0;

} // namespace

std::string numberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char buffer[64];
    double magnitude = std::fabs(value);
    bool positional = magnitude == 0 || (magnitude >= 1e-4 && magnitude <= kLargestPositional);
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value,
                                positional ? std::chars_format::fixed : std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    if (positional && text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string fixedText(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    decimals = std::max(decimals, 0);
    // The largest double has 309 integer digits.
    std::string buffer(size_t(320 + decimals), '\0');
    auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed,
                                decimals);
    buffer.resize(size_t(result.ptr - buffer.data()));
    return buffer;
}

} // namespace tq
