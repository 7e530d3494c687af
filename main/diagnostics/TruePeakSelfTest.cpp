// "--test-true-peak": tones whose true peak is known, after the EBU true-peak test cases 15 to 19.
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace tq {

namespace {

struct ToneCase {
    double period, phase, amplitude, expected;
};

constexpr ToneCase kCases[] = {
    {4, 0, 0.5, -6.0}, {4, 45, 0.5, -6.0}, {6, 60, 0.5, -6.0}, {8, 67.5, 0.5, -6.0}, {4, 45, 1.41, 3.0},
};

// Two identical channels of 100 ms with 10 ms linear fades at both ends.
AudioClip taperedTone(double rate, const ToneCase& tone) {
    const int64_t n = int64_t(rate * 0.1);
    const double taper = rate * 0.01;
    Samples samples(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        const double w = std::min({double(n - 1 - i) / taper, double(i) / taper, 1.0});
        samples[size_t(i)] = float(
            std::sin(2 * std::numbers::pi * double(i) / tone.period + tone.phase * std::numbers::pi / 180) *
            (w * tone.amplitude));
    }
    return AudioClip::fromSamples({samples, samples}, rate);
}

// A quarter-rate tone 45 degrees from its peaks: every sample near 0.636, the waveform at 0.9.
AudioClip intersampleTone() {
    Samples samples(4800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(std::sin(double(i) * std::numbers::pi * 0.5 + std::numbers::pi / 4) * 0.9);
    return AudioClip::fromSamples({samples}, 48000);
}

void checkTruePeak(bool passed, const std::string& what) {
    if (!passed) throw pluginError("True peak: " + what);
}

} // namespace

void truePeakSelfTest() {
    int checks = 0;
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const ToneCase& tone : kCases) {
            const AudioClip clip = taperedTone(rate, tone);
            const double reading = *TruePeakMeter::measure(clip);
            checkTruePeak(reading >= tone.expected - 0.4 && reading <= tone.expected + 0.2,
                  "Tapered tone at " + numberText(rate) + ", fs/" + numberText(tone.period) + ", " +
                      numberText(tone.phase) + "\u00b0: " + numberText(reading));
            ++checks;
            checkTruePeak(AudioReport::measure(clip).peak <= reading + 1e-8, "True peak never below sample peak");
            ++checks;
        }

    const AudioClip tone = intersampleTone();
    const double truePeak = *TruePeakMeter::measure(tone);
    checkTruePeak(truePeak - AudioReport::measure(tone).peak > 2.0, "Intersample overs detected");
    ++checks;

    const NormalisedAudio protectedTone = normalised(tone, "Peak", -1, -1, false, false, true);
    checkTruePeak(protectedTone.report.truePeak && *protectedTone.report.truePeak <= -1.09,
          "Protected output remeasured below ceiling");
    ++checks;
    checkTruePeak(protectedTone.audio.frames() == tone.frames(), "Protection preserves duration");
    ++checks;

    const std::optional<double> silence =
        TruePeakMeter::measure(AudioClip::fromSamples({Samples(2, 0.0f)}, 48000));
    checkTruePeak(silence && *silence == -300.0, "Silence finite");
    ++checks;

    int asked = 0;
    checkTruePeak(!TruePeakMeter::measure(tone, [&asked] { return ++asked >= 2; }),
          "Cancellation yields no partial result");
    ++checks;

    // A job cancelled before it starts must give no value either, without touching a sample.
    checkTruePeak(!TruePeakMeter::measure(AudioClip::fromSamples({Samples(1, 0.0f)}, 48000), [] { return true; }),
          "Immediate cancellation yields no value");
    ++checks;

    std::printf("PASS: %d true-peak engineering checks. Synthetic cases 15\u201319 only; full EBU/ITU and "
                "encoded-output acceptance pending.\n",
                checks);
}

} // namespace tq
