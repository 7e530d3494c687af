// High-pass, low-pass and notch filters: cascades of second-order sections run over the whole clip
// one section after another, each from a zero state.
#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/render/RenderKernels.hpp"

#include <algorithm>
#include <cmath>

namespace tq::render {

namespace {

constexpr double twoPi = 6.283185307179586;
constexpr double kFilterPi = 3.141592653589793;

struct Angle {
    double sin = 0;
    double cos = 0;
};

// Cutoffs above 0.45 x rate act as 0.45 x rate, which keeps the angle below kFilterPi.
Angle designAngle(double frequency, double rate) {
    const double w = twoPi * std::min(frequency, 0.45 * rate) / rate;
    return {std::sin(w), std::cos(w)};
}

Biquad highpassSection(const Angle& a, double alpha) {
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0 = f.b2 = (1 + a.cos) / 2 / a0;
    f.b1 = -(1 + a.cos) / a0;
    f.a1 = -2 * a.cos / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

Biquad lowpassSection(const Angle& a, double alpha) {
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0 = f.b2 = (1 - a.cos) / 2 / a0;
    f.b1 = (1 - a.cos) / a0;
    f.a1 = -2 * a.cos / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
}

// The slope setting as a section count exponent: 0, 1 or 2 (12, 24 or 48 dB per octave).
int slopeIndex(const RackEffect& effect) {
    return int(std::clamp(effect.value("slope"), 0.0, 2.0));
}

// The denominator 2 cos(F kFilterPi / N) of the Q of section k (1-based) of a Butterworth cascade of 2^s
// sections (N = 4 x 2^s, F = 2k - 1).
double poleTerm(int s, int k) {
    const double N = 4.0 * double(1 << s);
    const double F = 2.0 * k - 1;
    return 2 * std::cos(F * kFilterPi / N);
}

KernelResult runSections(const AudioClip& clip, const std::vector<Biquad>& sections,
                         const CancelTest& cancelled) {
    if (clip.channels.empty() || clip.frames() == 0 || !usableRate(clip.rate))
        return KernelResult::done(clip);
    std::vector<Channel> channels = clip.channels;
    for (const Biquad& section : sections) {
        auto next = section.processChannelsCancellable(channels, cancelled);
        if (!next) return KernelResult::stopped();
        channels = std::move(*next);
    }
    return KernelResult::done(AudioClip(std::move(channels), clip.rate));
}

std::vector<Biquad> highpassSections(const RackEffect& effect, double rate) {
    const Angle a = designAngle(effect.value("cutoff"), rate);
    const int s = slopeIndex(effect);
    std::vector<Biquad> sections;
    if (s == 0) {
        sections.push_back(highpassSection(a, a.sin / 1.4142135623730951));
        return sections;
    }
    for (int k = 1; k <= (1 << s); ++k)
        sections.push_back(highpassSection(a, a.sin / (2 * (1 / poleTerm(s, k)))));
    return sections;
}

} // namespace

KernelResult highpassRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    return runSections(
        clip, usableRate(clip.rate) ? highpassSections(effect, clip.rate) : std::vector<Biquad>{}, cancelled);
}

bool highpassApplied(std::vector<Samples>& work, double rate, const RackEffect& effect,
                     const CancelTest& cancelled) {
    // Section after section, each from a zero state, as runSections filters, in the same doubles.
    for (const Biquad& f : highpassSections(effect, rate)) {
        for (Samples& channel : work) {
            if (cancelled()) return false;
            double s1 = 0, s2 = 0;
            for (size_t begin = 0; begin < channel.size(); begin += size_t(pollStride)) {
                if (cancelled()) return false;
                const size_t end = std::min(channel.size(), begin + size_t(pollStride));
                for (size_t i = begin; i < end; ++i) {
                    const double x = channel[i];
                    const double y = f.b0 * x + s1;
                    s1 = f.b1 * x - f.a1 * y + s2;
                    s2 = f.b2 * x - f.a2 * y;
                    channel[i] = float(y);
                }
            }
        }
    }
    return true;
}

KernelResult lowpassRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (!usableRate(clip.rate)) return KernelResult::done(clip);
    const Angle a = designAngle(effect.value("cutoff"), clip.rate);
    const double q = effect.value("q");
    const int s = slopeIndex(effect);
    std::vector<Biquad> sections;
    if (s == 0) {
        sections.push_back(lowpassSection(a, a.sin / (2 * q)));
    } else {
        const int count = 1 << s;
        for (int k = 1; k <= count; ++k) {
            // Only the last, highest-Q section carries the resonance; q = 1/sqrt 2 is plain Butterworth.
            const double g = k == count ? q / 0.7071067811865476 : 1.0;
            const double Q = g / poleTerm(s, k);
            sections.push_back(lowpassSection(a, a.sin / (2 * Q)));
        }
    }
    return runSections(clip, sections, cancelled);
}

KernelResult notchRendered(const AudioClip& clip, const RackEffect& effect, const CancelTest& cancelled) {
    if (!usableRate(clip.rate)) return KernelResult::done(clip);
    const Angle a = designAngle(effect.value("frequency"), clip.rate);
    const double alpha = a.sin / (2 * effect.value("q"));
    const double a0 = 1 + alpha;
    Biquad f;
    f.b0 = f.b2 = 1 / a0;
    f.b1 = f.a1 = -2 * a.cos / a0;
    f.a2 = (1 - alpha) / a0;
    return runSections(clip, {f}, cancelled);
}

std::optional<AudioClip> highpassSlotRendered(const AudioClip& clip, const RackEffect& effect,
                                              const CancelTest& cancelled) {
    if (cancelled()) return std::nullopt;
    KernelResult result = highpassRendered(clip, effect, cancelled);
    if (result.kind == KernelResult::cancelled || cancelled()) return std::nullopt;
    return std::move(result.clip);
}

} // namespace tq::render
