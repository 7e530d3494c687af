// "--test-response": the magnitude response of the offline parametric EQ and high-pass filter,
// measured by correlating the processed tone with the frequency over the settled second half of
// two seconds, each channel against its own input.
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/EQSelfTests.hpp"
#include "main/diagnostics/HardCheck.hpp"

#include <cmath>
#include <string>
#include <vector>

namespace tq {

namespace {

struct Checks {
    int passed = 0;
    void check(bool condition, const std::string& label) {
        if (!condition) throw ResponseQAError(label);
        ++passed;
        printLine(("PASS " + label).c_str());
    }
};

// The amplitude of `frequency` in the second half of one channel.
double amplitude(const Samples& samples, double frequency, double rate) {
    const size_t start = size_t(rate);
    if (samples.size() <= start) return 0;
    const double n = double(samples.size() - start);
    double sine = 0, cosine = 0;
    const double step = 2 * M_PI * frequency / rate;
    for (size_t i = start; i < samples.size(); ++i) {
        sine += double(samples[i]) * std::sin(double(i) * step);
        cosine += double(samples[i]) * std::cos(double(i) * step);
    }
    return 2 * std::hypot(sine, cosine) / n;
}

RackEffect parametric(ParameterValues values, bool enabled = true) {
    RackEffect effect(EffectKind::parametric, std::move(values));
    effect.enabled = enabled;
    return effect;
}

} // namespace

void responseSelfTest() {
    Checks checks;
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        for (double frequency : {100.0, 1000.0, 8000.0}) {
            const size_t frames = size_t(2 * rate);
            Samples left(frames), right(frames);
            for (size_t i = 0; i < frames; ++i) {
                left[i] = float(std::sin(double(i) * (frequency * 2 * M_PI) / rate) * 0.1);
                right[i] = left[i] * -0.5f;
            }
            const Samples source = left;
            const AudioClip signal = AudioClip::fromSamples({left, right}, rate);
            const std::string where = numberText(rate) + "/" + numberText(frequency);

            const auto group = [&](const std::string& name, const RackEffect& effect, double expected) {
                const AudioClip out = effectProcessed(signal, effect);
                checks.check(out.channelCount() == 2 && out.channel(0).size() == signal.channel(0).size() &&
                                 out.rate == rate,
                             name + " shape " + where);
                for (size_t c = 0; c < 2; ++c) {
                    const double ratio = amplitude(out.channel(c), frequency, rate) /
                                         amplitude(signal.channel(c), frequency, rate);
                    const double measured = 20 * std::log10(std::max(ratio, 1e-15));
                    checks.check(std::isfinite(measured) && std::abs(measured - expected) < 0.035,
                                 name + " channel " + std::to_string(c) + " measured " +
                                     numberText(measured) + " expected " + numberText(expected) + " dB " +
                                     where);
                }
                checks.check(signal.channel(0) == source, name + " source preserved");
            };

            for (double gain : {-9.0, -3.0, 3.0, 9.0}) {
                const ParameterValues bell = {{"bands", 1}, {"b0f", frequency}, {"b0g", gain},
                                              {"b0q", 0.7}, {"b0t", 0},         {"b0e", 1}};
                group("Bell centre", parametric(bell), gain);
                group("Disabled bell", parametric(bell, false), 0.0);
            }
            ParameterValues two = {{"bands", 2}, {"b0f", frequency}, {"b0g", -3},        {"b0q", 0.7},
                                   {"b0t", 0},   {"b0e", 1},         {"b1f", frequency}, {"b1g", -3},
                                   {"b1q", 1.2}, {"b1t", 0},         {"b1e", 1}};
            group("Two enabled bell bands", parametric(two), -6.0);
            two["b1e"] = 0;
            group("Individual band bypass", parametric(two), -3.0);
            if (frequency <= 1000) {
                for (int slope = 0; slope <= 2; ++slope)
                    group("High-pass cutoff slope " + std::to_string(slope),
                          RackEffect(EffectKind::highpass, {{"cutoff", frequency}, {"slope", double(slope)}}),
                          -3.01029995664);
            }
        }
    }
    printLine((std::to_string(checks.passed) +
               " independent response checks passed. Synthetic engineering evidence; physical playback and "
               "perceptual quality not tested.")
                  .c_str());
}

} // namespace tq
