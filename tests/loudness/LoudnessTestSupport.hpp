#pragma once
// Generated programmes for the loudness suites, and ffmpeg's ebur128 reading of a clip written as
// a float WAV file.
#include "main/audio/clip/AudioClip.hpp"
#include "tests/platform/audiofile/ToolRun.hpp"

#include <cmath>
#include <numbers>
#include <optional>
#include <regex>
#include <string>

namespace tqtest {

// A sine per channel: frequency, amplitude and phase offset per channel, at `rate` for `seconds`.
inline tq::AudioClip sines(double rate, double seconds, const std::vector<double>& amplitudes,
                           double frequency = 1000, double phaseStep = 0) {
    const size_t frames = size_t(rate * seconds);
    std::vector<tq::Samples> channels;
    for (size_t c = 0; c < amplitudes.size(); ++c) {
        tq::Samples samples(frames);
        for (size_t i = 0; i < frames; ++i)
            samples[i] = float(amplitudes[c] * std::sin(2 * std::numbers::pi * frequency * double(i) / rate +
                                                        phaseStep * double(c)));
        channels.push_back(std::move(samples));
    }
    return tq::AudioClip::fromSamples(std::move(channels), rate);
}

// A programme-like stereo clip: two detuned partials, a slow level swell and deterministic
// low-passed noise (band-limited like real material at any rate), peaking near `peak`.
inline tq::AudioClip programme(double rate, double seconds, double peak = 0.9) {
    const size_t frames = size_t(rate * seconds);
    std::vector<tq::Samples> channels(2, tq::Samples(frames));
    uint32_t seed = 7;
    double noise[2] = {0, 0};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double swell = 0.55 + 0.45 * std::sin(2 * std::numbers::pi * 0.3 * t);
        for (size_t c = 0; c < 2; ++c) {
            seed = seed * 1664525u + 1013904223u;
            noise[c] = 0.96 * noise[c] + 0.04 * (double(seed) / 4294967295.0 - 0.5);
            const double x = 0.45 * std::sin(2 * std::numbers::pi * (220 + 3 * c) * t) +
                             0.3 * std::sin(2 * std::numbers::pi * 3150 * t + 0.4 * double(c)) + noise[c];
            channels[c][i] = float(peak * swell * x / 0.95);
        }
    }
    return tq::AudioClip::fromSamples(std::move(channels), rate);
}

struct Ebur128Reading {
    std::optional<double> integrated;
    std::optional<double> truePeak;
};

// Integrated loudness and true peak as ffmpeg's ebur128 filter reads the clip.
inline Ebur128Reading ffmpegReading(const tq::AudioClip& clip, const Scratch& scratch,
                                    const std::string& name) {
    const auto file = scratch / name;
    writeBytes(file, clip.wav(true));
    const ToolResult run = runTool({"ffmpeg", "-hide_banner", "-nostats", "-i", file.string(), "-af",
                                    "ebur128=peak=true", "-f", "null", "-"});
    Ebur128Reading reading;
    if (run.status != 0) return reading;
    const size_t summary = run.output.rfind("Summary:");
    if (summary == std::string::npos) return reading;
    const std::string tail = run.output.substr(summary);
    std::smatch match;
    if (std::regex_search(tail, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)")))
        reading.integrated = std::stod(match[1]);
    if (std::regex_search(tail, match, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)")))
        reading.truePeak = std::stod(match[1]);
    return reading;
}

} // namespace tqtest
