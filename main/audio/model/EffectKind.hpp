#pragma once
// EffectKind: the 20 kinds of rack effect, and EffectCategory, the menu groups they fall in.
//
// A kind's raw value is its display name, which is also the form stored in project files, rack
// files and presets; it is looked up by exact comparison. Each kind has a fixed, ordered table of
// EffectParameter rows. That order is binding everywhere: the live engine receives a slot's values
// as parameter words in table order, starting-point signatures follow it, and the views build
// their controls from it.
//
// The tables are built once, for all kinds together, on the first request from any thread, and
// are read-only afterwards: any thread may call everything here.
//
// Usage: EffectKind kind = EffectKind::compressor; kind.parameters(); switch (kind) { case ... }
#include "main/audio/model/EffectParameter.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tq {

class EffectCategory;
struct EffectStartingPoint;

class EffectKind {
  public:
    // Tag order: the order of allCases().
    enum Value : std::uint8_t {
        vst3,
        audioUnit,
        lowpass,
        notch,
        chorus,
        flanger,
        tremolo,
        deesser,
        parametric,
        dehum,
        gate,
        saturation,
        width,
        multiband,
        eq,
        compressor,
        limiter,
        delay,
        reverb,
        highpass,
    };
    static constexpr std::size_t count = 20;

    constexpr EffectKind(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }
    // Position in allCases().
    constexpr std::size_t tag() const { return value_; }

    // The 20 kinds in tag order.
    static const std::array<EffectKind, count>& allCases();
    // Display name to kind, by exact comparison: other spellings or case give nothing.
    static std::optional<EffectKind> fromRawValue(std::string_view text);

    // The display name, which is also the stored form.
    std::string_view rawValue() const;
    // The name a user reads: the stored name, but the plug-in kind this build hosts as LV2 says so
    // (its stored name stays, so saved racks and projects still open).
    std::string_view title() const;
    // The one-line description shown beside the name.
    std::string_view detail() const;
    EffectCategory category() const;
    // The two plug-in kinds, whose tables and starting-point lists are empty.
    bool isPlugin() const { return value_ == vst3 || value_ == audioUnit; }

    // The kind's parameter table, in its binding order (empty for the plug-in kinds).
    const std::vector<EffectParameter>& parameters() const;
    // The first row with this key, or null when the kind has none.
    const EffectParameter* parameter(std::string_view key) const;
    // Position of the first row with this key in parameters().
    std::optional<std::size_t> parameterIndex(std::string_view key) const;

    // Factory settings for the presets menu: "Default" (no values) first, then the kind's own
    // points, then extraStartingPoints(). Empty for the plug-in kinds. Built on each call.
    std::vector<EffectStartingPoint> startingPoints() const;
    // The further points alone (the last ones of startingPoints()).
    std::vector<EffectStartingPoint> extraStartingPoints() const;
    // The legal value of every row, in table order, for a slot of this kind holding `values`:
    // defaults filled in, keys of no row ignored. Equal signatures mean the same setting.
    std::vector<double> presetSignature(const ParameterValues& values) const;

    // Every kind's table, filled for all kinds together on first use; indexed by tag().
    static const std::array<std::vector<EffectParameter>, count>& parameterCache();
    // Builds a kind's table afresh (the cache holds the result).
    static std::vector<EffectParameter> makeParameters(EffectKind kind);

  private:
    Value value_;
};

class EffectCategory {
  public:
    enum Value : std::uint8_t { equalization, dynamics, restoration, modulation, space, stereo, plugins };
    static constexpr std::size_t count = 7;

    constexpr EffectCategory(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    static const std::array<EffectCategory, count>& allCases();
    static std::optional<EffectCategory> fromRawValue(std::string_view text);
    std::string_view rawValue() const;
    // The category's kinds in menu order.
    const std::vector<EffectKind>& effects() const;

  private:
    Value value_;
};

// The parameter table of the multiband kind: six global rows, then nine rows for each of the
// four bands ("mb0threshold" ... "mb3solo"), 42 in all, in the order of the engine's words.
const std::vector<EffectParameter>& masteringParameters();

} // namespace tq

template <> struct std::hash<tq::EffectKind> {
    std::size_t operator()(tq::EffectKind kind) const noexcept { return kind.tag(); }
};
