#pragma once
// DetailedAnalysis: the snapshot of a detailed wave analysis of one region: per-channel sample
// statistics, an averaged power spectrum (at most 256 Hann windows of 4096 points spread over the
// region), a 48-bin level histogram, stereo phase-scope points, the loudness report, the signal
// character of every channel and, for stereo, mid/side energies; and its CSV form.
//
// Everything is double arithmetic on widened samples. The cost is bounded whatever the region's
// length except for the passes over the samples: per channel one statistics pass (the histogram
// uses the log-free bins of LevelBins), one pass of 50 ms blocks, 256 FFTs; plus the loudness
// report's own pass. Degenerate input never divides by zero or turns a non-finite value into an
// index: zero frames give zero ratios, and a NaN or infinite sample lands in the top histogram bin
// and otherwise carries through the sums (the CSV then shows "nan" or "inf").
//
// Plain values and pure functions: any thread. On a million samples or more, measure runs the
// loudness report on a second thread of its own beside the per-channel figures.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/AudioReport.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tq {

struct ChannelAnalysis {
    double peak = -300;      // dBFS
    double rms = -300;       // dBFS
    double crest = 0;        // peak - rms, dB
    double dc = 0;           // mean sample value (fraction of full scale)
    double peakTime = 0;     // seconds in document time, first sample of largest magnitude
    int64_t clipped = 0;     // samples of magnitude 1.0 or more
    int64_t longestClip = 0; // longest run of such samples
    double quietPercent = 0; // samples below 0.001 in magnitude, percent
    double crossingRate = 0; // sign changes per second
};

struct WaveCharacter {
    double positive = 0;
    double negative = 0;
    double headroom = 300;
    double clippedPercent = 0;
    double quietSeconds = 0;
    double longestQuiet = 0;
    double rmsSpread = 0;
    double bandwidth = 0;
    double rolloff = 0;
    double flatness = 0;
    double entropy = 0;
    // Percent of band power: 20-80 Hz, 80-250 Hz, 250 Hz-2 kHz, 2-6 kHz, 6 kHz to the top bin.
    std::array<double, 5> bands{};
    bool spectralValid = false;

    // One channel, with its dB spectrum from DetailedAnalysis::measure and that spectrum's bin
    // width.
    static WaveCharacter measure(const Samples& samples, double rate, const std::vector<double>& spectrum,
                                 double binHz);
};

struct StereoCharacter {
    double mid = -300;
    double side = -300;
    double sidePercent = 0;
    double balance = 0;

    // None unless the clip has exactly two channels and at least one frame.
    static std::optional<StereoCharacter> measure(const AudioClip& clip);
};

struct PhasePoint {
    double x = 0; // left
    double y = 0; // right
};

struct DetailedAnalysis {
    static constexpr int fftSize = 4096;
    static constexpr int spectrumBins = fftSize / 2 + 1;
    static constexpr int maximumWindows = 256;

    std::string name;
    double rate = 0;
    int64_t frames = 0;
    double offset = 0;
    std::vector<ChannelAnalysis> channels;
    std::vector<std::vector<double>> spectrum; // per channel, spectrumBins values in dB
    double binHz = 0;
    std::vector<double> dominant;
    std::vector<double> centroid;
    std::vector<std::array<double, 48>> histogram; // per channel, percent per 2 dB bin
    std::vector<PhasePoint> phase;
    AudioReport loudness;
    std::vector<WaveCharacter> character;
    std::optional<StereoCharacter> stereo;

    // The whole clip; `name` and `offset` (seconds, added to every peak time) are stored as given.
    static DetailedAnalysis measure(const AudioClip& clip, const std::string& name, double offset);

    // The report as CSV: LF between lines and none after the last, every double in the shared
    // shortest round-trip form, the name the only quoted cell. The histogram and the phase points
    // are not written.
    std::string csv() const;
};

} // namespace tq
