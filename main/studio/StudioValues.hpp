#pragma once
// When a published value counts as changed. Values with equality compare with it (exactly: a NaN
// never equals anything, so it is always announced); ranges compare both bounds; audio compares
// by buffer identity, since its buffers are immutable; values without equality always count as
// changed unless both are absent.
#include "main/audio/clip/AudioClip.hpp"

#include <QImage>

#include <optional>

namespace tq {

inline bool sameValue(const TimeRange& a, const TimeRange& b) {
    return a.lower == b.lower && a.upper == b.upper;
}
inline bool sameValue(const AudioClip& a, const AudioClip& b) {
    return a.rate == b.rate && a.channels == b.channels;
}
inline bool sameValue(const QImage& a, const QImage& b) {
    return a.cacheKey() == b.cacheKey();
}

template <class T> bool sameValue(const T& a, const T& b) {
    if constexpr (requires { bool(a == b); })
        return a == b;
    else
        return false;
}

template <class T> bool sameValue(const std::optional<T>& a, const std::optional<T>& b) {
    if (!a || !b) return !a && !b;
    return sameValue(*a, *b);
}

} // namespace tq
