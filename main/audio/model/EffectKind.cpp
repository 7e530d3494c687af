#include "main/audio/model/EffectKind.hpp"

#include <cmath>
#include <string>
#include <unordered_map>

namespace tq {

namespace {

struct KindText {
    std::string_view name;
    std::string_view detail;
};

// Indexed by tag. The plug-in names end in the ellipsis character, not three full stops.
constexpr std::array<KindText, EffectKind::count> kindTexts{{
    {"VST3 plug-in…", "VST3 · open its graphical editor"},
    {"Audio Unit plug-in…", "LV2 · open its graphical editor"},
    {"Low-pass filter", "Resonant 12 / 24 / 48 dB/octave high-cut"},
    {"Notch filter", "Narrow frequency rejection"},
    {"Chorus", "Interpolated stereo modulation delay"},
    {"Flanger", "Short modulated delay with feedback"},
    {"Tremolo", "Amplitude modulation"},
    {"De-esser", "Stereo-linked high-band attenuation"},
    {"Parametric EQ", "Up to 20 bands · bell, shelves, notch, HPF and LPF"},
    {"De-hum", "Harmonic notch filters for mains hum"},
    {"Noise gate", "Stereo-linked noise attenuation between passages"},
    {"Saturation", "Soft harmonic drive · dry/wet"},
    {"Stereo width", "Mid/side stereo adjustment"},
    {"Multiband mastering compressor", "Four phase-aligned bands · soft knee · parallel mix"},
    {"Tone EQ", "Three broad tone bands"},
    {"Compressor", "Stereo-linked dynamics"},
    {"Peak limiter", "5 ms lookahead · sample peaks"},
    {"Delay", "Feedback echo · dry/wet mix"},
    {"Room reverb", "Damped room reflection"},
    {"High-pass filter", "12 / 24 / 48 dB/octave low-cut filter"},
}};

constexpr std::array<std::string_view, EffectCategory::count> categoryNames{"EQ & Filters",
                                                                            "Dynamics & Mastering",
                                                                            "Noise & Restoration",
                                                                            "Modulation & Colour",
                                                                            "Reverb & Delay",
                                                                            "Stereo",
                                                                            "Plug-ins"};

EffectParameter row(std::string id, std::string title, double lower, double upper, double initial,
                    std::string unit = {}) {
    return EffectParameter{std::move(id), std::move(title), {lower, upper}, initial, std::move(unit)};
}

// Default centre frequency of a parametric band: eight hand-placed bands, then a log spread.
double bandFrequency(int band) {
    static constexpr double placed[] = {60, 180, 600, 1800, 5500, 12000, 30, 16000};
    if (band < 8) return placed[band];
    return 20 * std::pow(1000.0, (band - 7) / 13.0);
}

std::vector<EffectParameter> parametricParameters() {
    std::vector<EffectParameter> rows{row("bands", "Points", 0, 20, 8)};
    rows.reserve(1 + 5 * 20);
    for (int i = 0; i < 20; ++i) {
        const std::string b = "b" + std::to_string(i);
        rows.push_back(row(b + "f", "Band " + std::to_string(i + 1) + " · frequency", 20, 20000,
                           bandFrequency(i), "Hz"));
        rows.push_back(row(b + "g", "Gain", -24, 24, 0, "dB"));
        rows.push_back(row(b + "q", "Q", 0.2, 18, 1));
        rows.push_back(row(b + "t", "Type", 0, 10, 0));
        rows.push_back(row(b + "e", "Enabled", 0, 1, 1));
    }
    return rows;
}

// The built tables plus, per kind, the position of the first row of each key.
struct ParameterCache {
    std::array<std::vector<EffectParameter>, EffectKind::count> tables;
    std::array<std::unordered_map<std::string_view, std::size_t>, EffectKind::count> index;

    ParameterCache() {
        for (EffectKind kind : EffectKind::allCases()) {
            tables[kind.tag()] = EffectKind::makeParameters(kind);
            // The views below point into the table's strings, which never change again.
            auto& keys = index[kind.tag()];
            const auto& table = tables[kind.tag()];
            for (std::size_t i = 0; i < table.size(); ++i)
                keys.emplace(table[i].id, i); // emplace keeps the first row of a key
        }
    }
};

const ParameterCache& cache() {
    // A function-local static: built once, safely, whichever thread asks first.
    static const ParameterCache instance;
    return instance;
}

} // namespace

const std::array<EffectKind, EffectKind::count>& EffectKind::allCases() {
    static constexpr std::array<EffectKind, count> kinds{
        vst3, audioUnit,  lowpass, notch,     chorus, flanger,    tremolo, deesser, parametric, dehum,
        gate, saturation, width,   multiband, eq,     compressor, limiter, delay,   reverb,     highpass};
    return kinds;
}

std::optional<EffectKind> EffectKind::fromRawValue(std::string_view text) {
    for (EffectKind kind : allCases())
        if (kind.rawValue() == text) return kind;
    return std::nullopt;
}

std::string_view EffectKind::rawValue() const {
    return kindTexts[value_].name;
}

std::string_view EffectKind::title() const {
    if (value_ == audioUnit) return "LV2 plug-in…";
    return rawValue();
}

std::string_view EffectKind::detail() const {
    return kindTexts[value_].detail;
}

EffectCategory EffectKind::category() const {
    for (EffectCategory category : EffectCategory::allCases())
        for (EffectKind kind : category.effects())
            if (kind == *this) return category;
    return EffectCategory::plugins; // unreachable: every kind has a category
}

const std::vector<EffectParameter>& EffectKind::parameters() const {
    return cache().tables[value_];
}

const EffectParameter* EffectKind::parameter(std::string_view key) const {
    auto index = parameterIndex(key);
    return index ? &parameters()[*index] : nullptr;
}

std::optional<std::size_t> EffectKind::parameterIndex(std::string_view key) const {
    const auto& keys = cache().index[value_];
    auto found = keys.find(key);
    if (found == keys.end()) return std::nullopt;
    return found->second;
}

const std::array<std::vector<EffectParameter>, EffectKind::count>& EffectKind::parameterCache() {
    return cache().tables;
}

std::vector<EffectParameter> EffectKind::makeParameters(EffectKind kind) {
    switch (kind) {
    case vst3:
    case audioUnit:
        return {};
    case lowpass:
        return {row("cutoff", "Cutoff", 100, 20000, 10000, "Hz"), row("q", "Resonance Q", 0.5, 4, 0.707),
                row("slope", "Slope", 0, 2, 0, "dB/oct")};
    case notch:
        return {row("frequency", "Frequency", 20, 20000, 1000, "Hz"), row("q", "Q", 0.5, 100, 10)};
    case chorus:
        return {row("rate", "Rate", 0.05, 5, 0.8, "Hz"), row("delay", "Base delay", 8, 40, 18, "ms"),
                row("depth", "Depth", 0, 7, 3, "ms"), row("mix", "Wet mix", 0, 70, 30, "%")};
    case flanger:
        return {row("rate", "Rate", 0.05, 5, 0.3, "Hz"), row("delay", "Base delay", 1, 10, 4, "ms"),
                row("depth", "Depth", 0, 3, 2, "ms"), row("feedback", "Feedback", -85, 85, 35, "%"),
                row("mix", "Wet mix", 0, 70, 40, "%")};
    case tremolo:
        return {row("rate", "Rate", 0.1, 20, 4, "Hz"), row("depth", "Depth", 0, 100, 50, "%")};
    case deesser:
        return {row("frequency", "Sibilance cutoff", 2000, 12000, 5500, "Hz"),
                row("threshold", "Band threshold", -48, -3, -24, "dB"),
                row("reduction", "Maximum reduction", 0, 18, 6, "dB")};
    case parametric:
        return parametricParameters();
    case dehum:
        return {row("frequency", "Mains frequency", 50, 60, 50, "Hz"),
                row("harmonics", "Harmonics", 1, 10, 6), row("q", "Notch Q", 5, 100, 35)};
    case gate:
        return {row("threshold", "Threshold", -90, -10, -48, "dB"),
                row("reduction", "Attenuation", 0, 80, 24, "dB"), row("attack", "Attack", 0.1, 50, 2, "ms"),
                row("release", "Release", 20, 1000, 180, "ms")};
    case saturation:
        return {row("drive", "Drive", 0, 24, 6, "dB"), row("mix", "Wet mix", 0, 100, 30, "%")};
    case width:
        return {row("width", "Width", 0, 200, 100, "%")};
    case multiband:
        return masteringParameters();
    case eq:
        return {row("low", "Low · 120 Hz", -12, 12, 0, "dB"), row("mid", "Mid · 1 kHz", -12, 12, 0, "dB"),
                row("high", "High · 8 kHz", -12, 12, 0, "dB")};
    case compressor:
        return {row("threshold", "Threshold", -48, 0, -18, "dB"),
                row("ratio", "Ratio", 1, 12, 3, ":1"),
                row("attack", "Attack", 0.1, 100, 10, "ms"),
                row("release", "Release", 10, 1000, 150, "ms"),
                row("makeup", "Makeup", 0, 18, 0, "dB"),
                row("knee", "Soft knee", 0, 24, 0, "dB"),
                row("mix", "Wet mix", 0, 100, 100, "%"),
                row("range", "Max reduction", 0, 60, 60, "dB"),
                row("detector", "Detector", 0, 1, 0)};
    case limiter:
        return {row("ceiling", "Ceiling", -12, 0, -1, "dB"), row("release", "Release", 10, 500, 80, "ms"),
                row("drive", "Input drive", 0, 24, 0, "dB")};
    case delay:
        return {row("time", "Time", 20, 1500, 280, "ms"), row("feedback", "Feedback", 0, 85, 30, "%"),
                row("mix", "Wet mix", 0, 80, 22, "%")};
    case reverb:
        return {row("decay", "Decay", 0.2, 4, 1.2, "s"), row("damping", "Damping", 0, 90, 45, "%"),
                row("mix", "Wet mix", 0, 80, 18, "%")};
    case highpass:
        return {row("cutoff", "Cutoff", 20, 1000, 80, "Hz"), row("slope", "Slope", 0, 2, 0, "dB/oct")};
    }
    return {};
}

const std::vector<EffectParameter>& masteringParameters() {
    static const std::vector<EffectParameter> rows = [] {
        std::vector<EffectParameter> table{
            row("cross1", "Low crossover", 40, 500, 120, "Hz"),
            row("cross2", "Mid crossover", 600, 4000, 2000, "Hz"),
            row("cross3", "High crossover", 4500, 16000, 8000, "Hz"),
            row("mix", "Wet mix", 0, 100, 100, "%"),
            row("output", "Output trim", -24, 12, 0, "dB"),
            row("detector", "Detector", 0, 1, 1),
        };
        for (int band = 0; band < 4; ++band) {
            const std::string mb = "mb" + std::to_string(band);
            table.push_back(row(mb + "threshold", "Threshold", -60, 0, -18, "dB"));
            table.push_back(row(mb + "ratio", "Ratio", 1, 20, 2, ":1"));
            table.push_back(row(mb + "attack", "Attack", 0.1, 200, 25, "ms"));
            table.push_back(row(mb + "release", "Release", 10, 2000, 180, "ms"));
            table.push_back(row(mb + "knee", "Soft knee", 0, 24, 6, "dB"));
            table.push_back(row(mb + "makeup", "Band gain", -18, 18, 0, "dB"));
            table.push_back(row(mb + "range", "Max reduction", 0, 36, 12, "dB"));
            table.push_back(row(mb + "bypass", "Bypass", 0, 1, 0));
            table.push_back(row(mb + "solo", "Solo", 0, 1, 0));
        }
        return table;
    }();
    return rows;
}

const std::array<EffectCategory, EffectCategory::count>& EffectCategory::allCases() {
    static constexpr std::array<EffectCategory, count> categories{
        equalization, dynamics, restoration, modulation, space, stereo, plugins};
    return categories;
}

std::optional<EffectCategory> EffectCategory::fromRawValue(std::string_view text) {
    for (EffectCategory category : allCases())
        if (category.rawValue() == text) return category;
    return std::nullopt;
}

std::string_view EffectCategory::rawValue() const {
    return categoryNames[value_];
}

const std::vector<EffectKind>& EffectCategory::effects() const {
    using K = EffectKind;
    static const std::array<std::vector<EffectKind>, count> lists{{
        {K::parametric, K::eq, K::highpass, K::lowpass, K::notch},
        {K::compressor, K::multiband, K::limiter},
        {K::gate, K::dehum, K::deesser},
        {K::chorus, K::flanger, K::tremolo, K::saturation},
        {K::reverb, K::delay},
        {K::width},
        {K::audioUnit, K::vst3},
    }};
    return lists[value_];
}

} // namespace tq
