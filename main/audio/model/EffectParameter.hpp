#pragma once
// EffectParameter: one row of an effect kind's parameter table. A rack slot stores raw numbers by
// key; every reader makes them legal through the row (normalized), so damaged or out-of-range
// settings still render. Rows are plain immutable data, shared by every thread.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace tq {

// A slot's settings by parameter key. Ordered, so that coding and comparison are deterministic;
// transparent, so that look-ups take a string_view.
using ParameterValues = std::map<std::string, double, std::less<>>;

// A closed range of doubles: lowest and highest allowed value.
struct ParameterRange {
    double lower = 0;
    double upper = 0;

    bool contains(double value) const { return value >= lower && value <= upper; }
    bool operator==(const ParameterRange&) const = default;
};

struct EffectParameter {
    // The key under which a slot stores the value; also the row's identity.
    std::string id;
    // Label shown next to the control.
    std::string title;
    ParameterRange range;
    // The default, used when a slot holds no value for the key.
    double initial = 0;
    // Unit text shown after the value; empty for none.
    std::string unit;

    // Whether the row only takes whole numbers. Decided from the key alone (see integralKey).
    bool integral() const { return integralKey(id); }

    // The legal value for a raw one: non-finite becomes the default, then the value is limited
    // to the range, and integral rows round half away from zero.
    double normalized(double value) const;

    // "detector", "slope", "bands", "harmonics", keys ending in "bypass" or "solo", and keys
    // starting with "b" and ending in "t" or "e" (the parametric band type and switch keys).
    static bool integralKey(std::string_view key);

    bool operator==(const EffectParameter&) const = default;
};

} // namespace tq
