// Generated signals and the aubio command-line checks the musical suites compare against.
#pragma once

#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "support/TestSignals.hpp"
#include "support/TestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tq::test {

using namespace tq::testsupport;

// A sine at `hz`, `seconds` long, in every channel.
inline AudioClip tone(double hz, double rate, double seconds, std::size_t channels = 1,
                      double amplitude = 0.25) {
    std::vector<Samples> samples(channels, sine(hz, rate, std::int64_t(seconds * rate), amplitude));
    return AudioClip::fromSamples(std::move(samples), rate);
}

// Silence with a decaying burst of 100 samples at each start.
inline AudioClip bursts(const std::vector<std::int64_t>& starts, std::int64_t frames, double rate) {
    Samples samples(std::size_t(frames), 0.0f);
    for (std::int64_t start : starts)
        for (std::int64_t k = 0; k < 100 && start + k < frames; ++k)
            samples[std::size_t(start + k)] = float(std::exp(-double(k) / 20));
    return AudioClip::fromSamples({std::move(samples)}, rate);
}

// The message of the PluginError that `work` throws.
inline std::string messageOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const PluginError& error) {
        return error.what();
    }
    return "(no error)";
}

inline double centsBetween(double hz, double reference) {
    return 1200 * std::log2(hz / reference);
}

// The rows of numbers aubio printed: each line's values.
inline std::vector<std::vector<double>> aubioRows(const std::vector<std::string>& command) {
    const ProcessResult result = runProcess(command);
    std::vector<std::vector<double>> rows;
    if (result.exitCode != 0) return rows;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<double> row;
        double value = 0;
        while (fields >> value)
            row.push_back(value);
        if (!row.empty()) rows.push_back(row);
    }
    return rows;
}

// The median of aubiopitch's voiced frames for `clip` (written as a WAV file), or 0. Its yin method
// sees periods up to half of `buffer` frames.
inline double aubioPitch(const AudioClip& clip, int buffer = 2048) {
    ScratchFolder folder("tq-aubio.");
    const std::string file = folder.file("pitch.wav");
    clip.writeWav(file, false);
    std::vector<double> pitches;
    for (const auto& row : aubioRows({"aubiopitch", "-i", file, "-p", "yin", "-B", std::to_string(buffer),
                                      "-H", std::to_string(buffer / 4), "-s", "-60"}))
        if (row.size() >= 2 && row[1] > 0) pitches.push_back(row[1]);
    if (pitches.empty()) return 0;
    std::nth_element(pitches.begin(), pitches.begin() + std::ptrdiff_t(pitches.size() / 2), pitches.end());
    return pitches[pitches.size() / 2];
}

// aubioonset's onset times in seconds for `clip`.
inline std::vector<double> aubioOnsets(const AudioClip& clip) {
    ScratchFolder folder("tq-aubio.");
    const std::string file = folder.file("onsets.wav");
    clip.writeWav(file, false);
    std::vector<double> onsets;
    for (const auto& row : aubioRows({"aubioonset", "-i", file}))
        onsets.push_back(row[0]);
    return onsets;
}

} // namespace tq::test
