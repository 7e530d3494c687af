#pragma once
// Biquad: one second-order filter section with a0 normalised to 1. It holds coefficients only; every
// run starts from a zero state, so a section can be shared between threads freely. Runs use the
// transposed direct form II in 64-bit arithmetic and store each output rounded to 32 bits.
// The parametric EQ's band design lives here so that the offline render, the EQ graph and the live
// engine all take identical coefficients from one place.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/dsp/CancelTest.hpp"

#include <array>
#include <optional>
#include <vector>

namespace tq {

struct RackEffect;

struct Biquad {
    double b0 = 1;
    double b1 = 0;
    double b2 = 0;
    double a1 = 0;
    double a2 = 0;

    static constexpr Biquad identity() { return Biquad{}; }
    bool operator==(const Biquad&) const = default;

    // Filters one channel from a zero state; same length out.
    Samples process(const Samples& input) const;
    // Linear magnitude of the response at a frequency (Hz) for a sample rate (Hz).
    double magnitude(double frequency, double rate) const;
    // Filters every channel from its own zero state. Gives nothing when the cancel test answers true;
    // the caller's channels are never touched.
    std::optional<std::vector<Channel>> processChannelsCancellable(const std::vector<Channel>& channels,
                                                                   const CancelTest& cancelled) const;

    // One section of a parametric EQ band (types 0 to 6); the identity when the band is unused.
    static Biquad eqBand(const RackEffect& effect, int band, double rate);
    // The sections of a parametric EQ band, to run in order: 1, 2 or 4.
    static std::vector<Biquad> eqBandFilters(const RackEffect& effect, int band, double rate);
    // The two K-weighting stages of loudness measurement for any rate: pre-filter, then high-pass.
    static std::array<Biquad, 2> kWeight(double rate);
};

} // namespace tq
