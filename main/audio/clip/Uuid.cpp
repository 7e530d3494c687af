#include "main/audio/clip/Uuid.hpp"

#include <cstring>
#include <mutex>
#include <random>

namespace tq {

Uuid Uuid::random() {
    // One generator seeded from the system's entropy; a mutex keeps it safe from any thread.
    static std::mutex lock;
    static std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    uint64_t high, low;
    {
        std::lock_guard guard(lock);
        high = generator();
        low = generator();
    }
    Uuid id;
    for (int i = 0; i < 8; ++i) {
        id.bytes[i] = uint8_t(high >> (56 - 8 * i));
        id.bytes[8 + i] = uint8_t(low >> (56 - 8 * i));
    }
    id.bytes[6] = uint8_t((id.bytes[6] & 0x0F) | 0x40); // version 4
    id.bytes[8] = uint8_t((id.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return id;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool isHyphenPosition(size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid id;
    size_t byte = 0;
    for (size_t i = 0; i < 36;) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            ++i;
            continue;
        }
        int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || isHyphenPosition(i + 1)) return std::nullopt;
        id.bytes[byte++] = uint8_t(high * 16 + low);
        i += 2;
    }
    return id;
}

std::string Uuid::text() const {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

bool Uuid::isNil() const {
    for (uint8_t b : bytes)
        if (b) return false;
    return true;
}

} // namespace tq

size_t std::hash<tq::Uuid>::operator()(const tq::Uuid& id) const noexcept {
    uint64_t high, low;
    std::memcpy(&high, id.bytes.data(), 8);
    std::memcpy(&low, id.bytes.data() + 8, 8);
    return size_t(high ^ (low * 0x9E3779B97F4A7C15ull));
}
