#include "main/loudness/TruePeakMeter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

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

constexpr int64_t kTruePeakMeterPoll = 4096;
// Channels at least this long are scanned on threads of their own.
constexpr size_t kTruePeakMeterParallelSamples = size_t(1) << 20;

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

template <int Phases> struct LanesOf;
template <> struct LanesOf<4> { typedef double type __attribute__((vector_size(4 * sizeof(double)))); };
template <> struct LanesOf<8> { typedef double type __attribute__((vector_size(8 * sizeof(double)))); };

// The largest |y| of every phase at the listed steps. `x` holds the Taps - 1 samples before the
// run followed by the run's samples; step s reads x[s + Taps - 1 - l] for tap l. The phases run
// side by side in one vector, and four steps at a time so that their sums do not wait on one
// another; each lane still sums its taps from the newest sample to the oldest with separate
// multiplies and adds, so every phase gives exactly the numbers of a plain loop.
template <int Taps, int Phases>
[[gnu::always_inline]] inline double stepsPeak(const double* x, const int32_t* steps, int64_t count,
                                               const Bank<Taps, Phases>& bank) {
    using Lanes = typename LanesOf<Phases>::type;
    Lanes taps[Taps];
    for (int l = 0; l < Taps; ++l)
        for (int q = 0; q < Phases; ++q)
            taps[l][q] = bank[size_t(q)][size_t(l)];
    Lanes top = {};
    const auto keep = [&top](Lanes y) {
        const Lanes magnitude = y < 0 ? -y : y;
        top = top < magnitude ? magnitude : top;
    };
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const double* a = x + steps[i] + Taps - 1;
        const double* b = x + steps[i + 1] + Taps - 1;
        const double* c = x + steps[i + 2] + Taps - 1;
        const double* d = x + steps[i + 3] + Taps - 1;
        Lanes ya = {}, yb = {}, yc = {}, yd = {};
        for (int l = 0; l < Taps; ++l) {
            const Lanes t = taps[l];
            ya += a[-l] * t;
            yb += b[-l] * t;
            yc += c[-l] * t;
            yd += d[-l] * t;
        }
        keep(ya);
        keep(yb);
        keep(yc);
        keep(yd);
    }
    for (; i < count; ++i) {
        const double* a = x + steps[i] + Taps - 1;
        Lanes y = {};
        for (int l = 0; l < Taps; ++l)
            y += a[-l] * taps[l];
        keep(y);
    }
    double best = 0;
    for (int q = 0; q < Phases; ++q)
        best = std::max(best, top[q]);
    return best;
}

// The same kernel built for wider vectors; chosen at run time by what the processor has.
#define TQ_TRUE_PEAK_KERNEL(NAME, TARGET, TAPS, PHASES)                                                      \
    TARGET double NAME(const double* x, const int32_t* steps, int64_t count,                                 \
                       const Bank<TAPS, PHASES>& bank) {                                                     \
        return stepsPeak<TAPS, PHASES>(x, steps, count, bank);                                               \
    }
TQ_TRUE_PEAK_KERNEL(stepsPeak512, [[gnu::target("avx512f")]], 64, 8)
TQ_TRUE_PEAK_KERNEL(stepsPeak512, [[gnu::target("avx512f")]], 12, 4)
TQ_TRUE_PEAK_KERNEL(stepsPeak256, [[gnu::target("avx")]], 64, 8)
TQ_TRUE_PEAK_KERNEL(stepsPeak256, [[gnu::target("avx")]], 12, 4)
TQ_TRUE_PEAK_KERNEL(stepsPeak128, , 64, 8)
TQ_TRUE_PEAK_KERNEL(stepsPeak128, , 12, 4)
#undef TQ_TRUE_PEAK_KERNEL

enum class VectorWidth { w128, w256, w512 };

VectorWidth vectorWidth() {
    static const VectorWidth width = __builtin_cpu_supports("avx512f") ? VectorWidth::w512
                                     : __builtin_cpu_supports("avx")   ? VectorWidth::w256
                                                                       : VectorWidth::w128;
    return width;
}

// A cheap upper bound on every phase output of a step, so that steps which cannot beat the peak
// found so far are never filtered. The taps around the filters' centre carry nearly all the gain:
// |y| <= near x (largest |sample| under those taps) + far x (largest |sample| of the run).
template <int Taps, int Phases> struct StepBound {
    int first = 0, last = 0; // the central taps, inclusive
    double near = 0, far = 0;

    explicit StepBound(const Bank<Taps, Phases>& bank) {
        int centre = 0;
        double heaviest = -1;
        for (int l = 0; l < Taps; ++l) {
            double weight = 0;
            for (const auto& phase : bank)
                weight += std::fabs(phase[size_t(l)]);
            if (weight > heaviest) {
                heaviest = weight;
                centre = l;
            }
        }
        first = std::max(0, centre - 4);
        last = std::min(Taps - 1, centre + 4);
        for (const auto& phase : bank) {
            double inside = 0, outside = 0;
            for (int l = 0; l < Taps; ++l)
                (l >= first && l <= last ? inside : outside) += std::fabs(phase[size_t(l)]);
            near = std::max(near, inside);
            far = std::max(far, outside);
        }
        // Room for the rounding of the filter sums and of the bound itself.
        near *= 1 + 1e-9;
        far *= 1 + 1e-9;
    }
};

// One channel: n samples and then Taps - 1 zeros that flush the filters, in runs of 4096 steps
// (one cancel test each). Only the steps whose bound reaches the peak found so far are filtered:
// the result is the same as filtering every step, only sooner.
template <int Taps, int Phases>
bool scanChannel(const Samples& samples, const Bank<Taps, Phases>& bank, const CancelTest& cancelled,
                 double& peak) {
    static const StepBound<Taps, Phases> bound(bank);
    const int64_t n = int64_t(samples.size());
    const int64_t steps = n + Taps - 1;
    std::vector<double> x(size_t(kTruePeakMeterPoll + Taps - 1)), magnitude(x.size());
    std::vector<int32_t> chosen(static_cast<size_t>(kTruePeakMeterPoll));
    double top = peak;
    for (int64_t t0 = 0; t0 < steps; t0 += kTruePeakMeterPoll) {
        if (cancelled()) return false;
        const int64_t count = std::min(kTruePeakMeterPoll, steps - t0);
        double largest = 0;
        for (int64_t i = 0; i < count + Taps - 1; ++i) {
            const int64_t t = t0 - (Taps - 1) + i;
            const double v = t >= 0 && t < n ? double(samples[size_t(t)]) : 0.0;
            if (!std::isfinite(v)) return false;
            x[size_t(i)] = v;
            magnitude[size_t(i)] = std::fabs(v);
            largest = std::max(largest, magnitude[size_t(i)]);
            if (i >= Taps - 1) top = std::max(top, magnitude[size_t(i)]);
        }
        if ((bound.near + bound.far) * largest < top) continue;
        const double farPart = bound.far * largest;
        int64_t picked = 0;
        for (int64_t s = 0; s < count; ++s) {
            // Taps first ... last of step s read x[s + Taps - 1 - last ... s + Taps - 1 - first].
            const double* m = magnitude.data() + s + Taps - 1 - bound.last;
            double centre = 0;
            for (int k = 0; k <= bound.last - bound.first; ++k)
                centre = std::max(centre, m[k]);
            if (bound.near * centre + farPart >= top) chosen[size_t(picked++)] = int32_t(s);
        }
        if (picked == 0) continue;
        double found;
        switch (vectorWidth()) {
        case VectorWidth::w512:
            found = stepsPeak512(x.data(), chosen.data(), picked, bank);
            break;
        case VectorWidth::w256:
            found = stepsPeak256(x.data(), chosen.data(), picked, bank);
            break;
        default:
            found = stepsPeak128(x.data(), chosen.data(), picked, bank);
            break;
        }
        top = std::max(top, found);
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

bool measures(double rate) {
    return rate >= 32000 && rate <= 384000;
}

std::optional<double> measure(const AudioClip& clip, const CancelTest& cancelled) {
    if (!measures(clip.rate)) return std::nullopt;
    if (cancelled()) return std::nullopt;
    const bool lowRate = clip.rate < 48000;
    const auto scan = [lowRate](const Samples& samples, const CancelTest& test, double& peak) {
        return lowRate ? scanChannel<64, 8>(samples, lowRateFilters(), test, peak)
                       : scanChannel<12, 4>(samples, highRateBank(), test, peak);
    };

    // Long channels are scanned side by side, each participant with a running maximum of its own:
    // every scan gives the exact largest value of its channels, so the result does not depend on
    // how they were shared out. Only the calling thread asks the cancel test; the others stop when
    // it has answered true.
    const size_t count = clip.channels.size();
    size_t longest = 0;
    for (const Channel& channel : clip.channels)
        longest = std::max(longest, channel->size());
    const size_t participants =
        longest < kTruePeakMeterParallelSamples
            ? 1
            : std::min<size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<double> peaks(std::max<size_t>(participants, 1), 0.0);
    std::vector<char> finished(peaks.size(), 1);
    std::atomic<bool> stop{false};
    const CancelTest others = [&stop] { return stop.load(std::memory_order_relaxed); };
    const CancelTest first = [&] {
        if (!cancelled()) return false;
        stop = true;
        return true;
    };
    const auto run = [&](size_t participant) {
        for (size_t c = participant; c < count; c += participants)
            if (!scan(*clip.channels[c], participant == 0 ? first : others, peaks[participant])) {
                finished[participant] = 0;
                stop = true;
                return;
            }
    };
    std::vector<std::thread> threads;
    for (size_t participant = 1; participant < participants; ++participant)
        threads.emplace_back(run, participant);
    run(0);
    for (std::thread& thread : threads)
        thread.join();
    if (std::find(finished.begin(), finished.end(), 0) != finished.end()) return std::nullopt;
    if (cancelled()) return std::nullopt;
    const double peak = *std::max_element(peaks.begin(), peaks.end());
    return 20 * std::log10(std::max(peak, 1e-15));
}

} // namespace tq::TruePeakMeter
