#include "main/loudness/TruePeakMeter.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tq::TruePeakMeter {

namespace {

// Phase 0 of the interpolation filter as the standard tabulates it; phase 3 is phase 0 reversed.
constexpr std::array<double, 12> kPhase0 = {
    0.0017089843750, 0.0109863281250,  -0.0196533203125, 0.0332031250000,  -0.0594482421875, 0.1373291015625,
    0.9721679687500, -0.1022949218750, 0.0476074218750,  -0.0266113281250, 0.0148925781250,  -0.0083007812500,
};
// Phase 1; phase 2 is phase 1 reversed.
constexpr std::array<double, 12> kPhase1 = {
    -0.0291748046875, 0.0292968750000,  -0.0517578125000, 0.0891113281250,
    -0.1665039062500, 0.4650878906250,  0.7797851562500,  -0.2003173828125,
    0.1015625000000,  -0.0582275390625, 0.0330810546875,  -0.0189208984375,
};

constexpr int64_t kPoll = 4096;

} // namespace

const PhaseRows& rows() {
    static const PhaseRows table = [] {
        PhaseRows r{};
        for (size_t k = 0; k < 12; ++k) {
            r[k][0] = kPhase0[k];
            r[k][1] = kPhase1[k];
            r[k][2] = kPhase1[11 - k];
            r[k][3] = kPhase0[11 - k];
        }
        return r;
    }();
    return table;
}

const LowRateFilters& lowRateFilters() {
    static const LowRateFilters table = [] {
        LowRateFilters filters{};
        const double pi = std::numbers::pi;
        for (int i = 0; i < 8; ++i) {
            double sum = 0;
            for (int j = 0; j < 64; ++j) {
                const double x = (j - 31.5) + 0.125 * i;
                const double s = std::fabs(x) < 1e-12 ? 1.0 : std::sin(pi * x) / (pi * x);
                const double w = 0.42 - 0.5 * std::cos(2 * pi * j / 63) + 0.08 * std::cos(4 * pi * j / 63);
                filters[i][j] = w * s;
                sum += filters[i][j];
            }
            for (int j = 0; j < 64; ++j)
                filters[i][j] /= sum;
        }
        return filters;
    }();
    return table;
}

namespace {

// Phase q's taps in order of age, newest first.
template <int Taps, int Phases> using Bank = std::array<std::array<double, Taps>, Phases>;

// One channel through a polyphase bank, flushed with Taps - 1 zeros. The history is kept twice over
// (positions p and p + Taps) so every convolution reads one contiguous run, newest first, without a
// modulo in the inner loop; the sums still run from the newest sample to the oldest.
template <int Taps, int Phases>
bool scanChannel(const Samples& samples, const Bank<Taps, Phases>& bank, const CancelTest& cancelled,
                 double& peak) {
    const int64_t n = int64_t(samples.size());
    const int64_t steps = n + Taps - 1;
    std::array<double, 2 * Taps> history{};
    int p = 0;
    double top = peak;
    for (int64_t t = 0; t < steps; ++t) {
        if (t % kPoll == 0 && cancelled()) return false;
        const double v = t < n ? double(samples[size_t(t)]) : 0.0;
        if (!std::isfinite(v)) return false;
        history[size_t(p)] = v;
        history[size_t(p + Taps)] = v;
        top = std::max(top, std::fabs(v));
        // recent[-l] is the sample l steps back.
        const double* recent = history.data() + p + Taps;
        for (int q = 0; q < Phases; ++q) {
            const double* h = bank[size_t(q)].data();
            double y = 0;
            for (int l = 0; l < Taps; ++l)
                y += recent[-l] * h[l];
            top = std::max(top, std::fabs(y));
        }
        if (++p == Taps) p = 0;
    }
    peak = top;
    return true;
}

const Bank<12, 4>& highRateBank() {
    static const Bank<12, 4> bank = [] {
        Bank<12, 4> b{};
        for (size_t k = 0; k < 12; ++k)
            for (size_t q = 0; q < 4; ++q)
                b[q][k] = rows()[k][q];
        return b;
    }();
    return bank;
}

} // namespace

std::optional<double> measure(const AudioClip& clip, const CancelTest& cancelled) {
    if (!(clip.rate >= 32000 && clip.rate <= 384000)) return std::nullopt;
    if (cancelled()) return std::nullopt;
    double peak = 0;
    if (clip.rate < 48000) {
        for (const Channel& channel : clip.channels)
            if (!scanChannel<64, 8>(*channel, lowRateFilters(), cancelled, peak)) return std::nullopt;
    } else {
        for (const Channel& channel : clip.channels)
            if (!scanChannel<12, 4>(*channel, highRateBank(), cancelled, peak)) return std::nullopt;
    }
    if (cancelled()) return std::nullopt;
    return 20 * std::log10(std::max(peak, 1e-15));
}

} // namespace tq::TruePeakMeter
