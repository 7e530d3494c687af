#pragma once
// Uuid: a 128-bit identity. New ones are random (version 4); the text form is the standard 36
// characters 8-4-4-4-12 in upper-case hexadecimal, and parsing accepts either case.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tq {

class Uuid {
  public:
    std::array<uint8_t, 16> bytes{};

    // The all-zero identity; use random() for a new one.
    constexpr Uuid() = default;
    constexpr explicit Uuid(const std::array<uint8_t, 16>& bytes) : bytes(bytes) {}

    // A fresh random version-4 identity. Thread-safe.
    static Uuid random();
    // Parses 8-4-4-4-12 hexadecimal text of either case; anything else gives nothing.
    static std::optional<Uuid> parse(std::string_view text);

    // Upper-case 8-4-4-4-12 text.
    std::string text() const;

    bool isNil() const;
    auto operator<=>(const Uuid&) const = default;
    bool operator==(const Uuid&) const = default;
};

} // namespace tq

template <> struct std::hash<tq::Uuid> { size_t operator()(const tq::Uuid& id) const noexcept; };
