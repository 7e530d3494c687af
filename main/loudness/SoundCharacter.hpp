#pragma once
// SoundCharacter: a coarse tonal fingerprint of audio. Energy shares of octave bands from 31.5 Hz
// to 16 kHz, relative to the energy inside those bands, taken as the median over up to 48 Hann
// windows of 8192 points spread across the audio; two fingerprints of one band layout can be
// compared (a distance in dB) and turned into at most three cut suggestions. Pure computation on
// values: any thread. Work is bounded whatever the length: at most 48 windows x 8 channels of one
// 8192-point FFT each.
#include "main/audio/dsp/CancelTest.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

struct CharacterProfile {
    double rate = 0;
    double duration = 0;
    std::vector<double> centers;
    std::vector<double> relativeDB; // empty when the analysis stopped early
    int64_t activeWindows = 0;
    int64_t sampledWindows = 0;
    int64_t occupiedBands = 0;
    // Why the profile must not drive corrections; absent for a usable profile.
    std::optional<std::string> reason;

    // Finite positive rate, finite non-negative duration, distinct finite positive centres and one
    // finite relativeDB per centre. Ignores the counts and `reason`.
    bool wellFormed() const;

    // Keyed coding: "rate", "duration", "centers", "relativeDB", "activeWindows", "sampledWindows",
    // "occupiedBands" required, "reason" only when present; other keys are ignored. fromJson throws
    // nlohmann::json::exception for a missing or mistyped key.
    nlohmann::ordered_json toJson() const;
    static CharacterProfile fromJson(const nlohmann::json& json);
};

struct CharacterSuggestion {
    double center = 0; // Hz; identifies the suggestion within a list
    double excess = 0; // dB above the reference
    double gain = 0;   // dB, a cut of at most 3 dB
    std::string wording;
};

namespace SoundCharacter {

inline constexpr std::array<double, 10> centers = {31.5, 63, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

// Never throws: a refused or stopped analysis is a profile with a `reason`. `cancelled` is asked
// once before each window.
CharacterProfile analyse(const std::vector<std::vector<float>>& channels, double rate,
                         const CancelTest& cancelled = neverCancelled);
// The same over channels held elsewhere (a clip's buffers), read in place.
CharacterProfile analyse(const std::vector<std::span<const float>>& channels, double rate,
                         const CancelTest& cancelled = neverCancelled);

// At most three cuts where `profile` lies more than 3 dB above `reference`, largest excess first
// (ties in band order); empty unless both are usable with equal band layouts and strength is finite.
std::vector<CharacterSuggestion> suggestions(const CharacterProfile& profile,
                                             const CharacterProfile& reference, double strength);

// Mean absolute difference in dB over the bands the reference occupies (above -45 dB), or nothing
// for unusable profiles, different layouts or fewer than four such bands.
std::optional<double> referenceDistance(const CharacterProfile& profile, const CharacterProfile& reference);

// In-place forward complex FFT of a power-of-two length, radix 2, no scaling.
void fft(std::vector<double>& real, std::vector<double>& imaginary);

} // namespace SoundCharacter

} // namespace tq
