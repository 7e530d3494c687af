#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tq {

namespace {

constexpr int64_t kAudioReportStride = 4096;

struct Sections {
    Biquad pre, high;
};

// Both channels of a stereo frame travel through the K-weighting as one pair: the same IEEE
// operations lane by lane (so the same numbers as one channel at a time), half the instructions,
// and few enough registers that the filter states never leave them.
typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));

inline double rounded(double v) {
    return double(float(v));
}
inline Pair rounded(Pair v) {
    return __builtin_convertvector(__builtin_convertvector(v, FloatPair), Pair);
}

// The K-weighting state of one channel (or a pair): both sections in transposed direct form II.
template <typename T> struct Weighting {
    T s1{}, s2{}, t1{}, t2{};
    T b0, b1, b2, a1, a2, ha1, ha2;

    explicit Weighting(const Sections& k)
        : b0(T{} + k.pre.b0), b1(T{} + k.pre.b1), b2(T{} + k.pre.b2), a1(T{} + k.pre.a1), a2(T{} + k.pre.a2),
          ha1(T{} + k.high.a1), ha2(T{} + k.high.a2) {}

    // The square of the K-weighted sample; each section's output is rounded to 32 bits before it
    // goes on. The high-pass numerator is (1, -2, 1), whose products are exact, so they are written
    // as additions: the same numbers with fewer operations.
    inline T square(T x) {
        const T y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        const T u = rounded(y);
        const T z = u + t1;
        t1 = -2.0 * u - ha1 * z + t2;
        t2 = u - ha2 * z;
        const T v = rounded(z);
        return v * v;
    }
};

// Everything the level pass accumulates.
struct Totals {
    double peak = 0;
    double squares = 0;
    int64_t clipped = 0;
    std::vector<double> dc;
    double ll = 0, rr = 0, lr = 0;
};

// The 400 ms block ring: frame powers, their running sum, and the block means found so far.
struct Blocks {
    std::vector<double> ring;
    std::vector<double> means;
    int64_t nextEnd = 0; // frame at which the next block ends
    int64_t hop = 1;
};

// The whole part of a frame count computed from a rate; 0 for NaN or negative, capped far beyond
// any clip, so that a damaged rate cannot make the conversion undefined.
int64_t wholePart(double frames) {
    if (!(frames > 0)) return 0;
    return frames < 4e18 ? int64_t(frames) : int64_t(4e18);
}

double loudness(double meanSquare) {
    return 10 * std::log10(std::max(meanSquare, 1e-30)) - 0.691;
}

// One or two channels, in runs of 4096 frames (one cancel test each): first the levels of the
// run, then its K-weighting and blocks. Two short loops keep every running value in a register;
// one loop doing both would spill them and put memory round trips into the filter recursion.
template <int Count>
bool scanLoudness(const AudioClip& clip, const CancelTest& cancelled, const Sections& k, Totals& totals,
                  Blocks& blocks) {
    static_assert(Count == 1 || Count == 2);
    const int64_t frames = clip.frames();
    const float* a = clip.channel(0).data();
    const float* b = Count == 2 ? clip.channel(1).data() : a;
    using Lane = std::conditional_t<Count == 2, Pair, double>;
    Weighting<Lane> weighting(k);
    double peakA = 0, peakB = 0, squares = 0, dcA = 0, dcB = 0, ll = 0, rr = 0, lr = 0;
    int64_t clipped = 0;
    double* ring = blocks.ring.data();
    const size_t ringLength = blocks.ring.size();
    size_t position = 0;
    double sum = 0;
    int64_t nextEnd = blocks.nextEnd;
    const int64_t hop = blocks.hop;
    const int64_t count = frames > nextEnd ? (frames - 1 - nextEnd) / hop + 1 : 0;
    blocks.means.assign(size_t(count), 0.0);
    double* means = blocks.means.data();
    size_t found = 0;
    for (int64_t begin = 0; begin < frames; begin += kAudioReportStride) {
        if (cancelled()) return false;
        const int64_t end = std::min(frames, begin + kAudioReportStride);
        for (int64_t j = begin; j < end; ++j) {
            const double l = a[j];
            dcA += l;
            const double ml = std::fabs(l);
            peakA = ml > peakA ? ml : peakA;
            clipped += ml >= 1.0;
            squares += l * l;
            if constexpr (Count == 2) {
                const double r = b[j];
                dcB += r;
                const double mr = std::fabs(r);
                peakB = mr > peakB ? mr : peakB;
                clipped += mr >= 1.0;
                squares += r * r;
                ll += l * l;
                rr += r * r;
                lr += l * r;
            }
        }
        for (int64_t j = begin; j < end; ++j) {
            double power;
            if constexpr (Count == 2) {
                const Pair square = weighting.square(Pair{double(a[j]), double(b[j])});
                power = square[0] + square[1]; // a square is never -0, so 0 + p is p
            } else {
                power = weighting.square(double(a[j]));
            }
            const double old = ring[position];
            ring[position] = power;
            sum += power;
            sum -= old;
            if (++position == ringLength) position = 0;
            if (j == nextEnd) {
                // Stored, not appended: a call in this loop would cost the registers it lives in.
                means[found++] = std::max(sum, 0.0) / double(ringLength);
                nextEnd += hop;
            }
        }
    }
    totals.peak = std::max(peakA, peakB);
    totals.squares = squares;
    totals.clipped = clipped;
    totals.dc[0] = dcA;
    if constexpr (Count == 2) totals.dc[1] = dcB;
    totals.ll = ll;
    totals.rr = rr;
    totals.lr = lr;
    return true;
}

// Three or more channels need levels only: no loudness or correlation is reported for them.
bool scanLevels(const AudioClip& clip, const CancelTest& cancelled, Totals& totals) {
    const int64_t frames = clip.frames();
    const size_t channels = clip.channelCount();
    std::vector<const float*> data(channels);
    for (size_t c = 0; c < channels; ++c)
        data[c] = clip.channel(c).data();
    double peak = 0, squares = 0;
    int64_t clipped = 0;
    for (int64_t begin = 0; begin < frames; begin += kAudioReportStride) {
        if (cancelled()) return false;
        const int64_t end = std::min(frames, begin + kAudioReportStride);
        for (int64_t j = begin; j < end; ++j)
            for (size_t c = 0; c < channels; ++c) {
                const double x = data[c][j];
                totals.dc[c] += x;
                const double m = std::fabs(x);
                peak = m > peak ? m : peak;
                clipped += m >= 1.0;
                squares += x * x;
            }
    }
    totals.peak = peak;
    totals.squares = squares;
    totals.clipped = clipped;
    return true;
}

} // namespace

std::optional<AudioReport> AudioReport::measureCancellable(const AudioClip& given,
                                                           const CancelTest& cancelled) {
    const AudioClip clip = frameAligned(given);
    if (cancelled()) return std::nullopt;
    AudioReport report;
    const size_t channels = clip.channelCount();
    const int64_t frames = clip.frames();
    if (channels == 0 || frames == 0) return report;

    const auto weights = Biquad::kWeight(clip.rate);
    const Sections k{weights[0], weights[1]};
    const int64_t blockLength = wholePart(0.4 * clip.rate);
    Blocks blocks;
    blocks.hop = std::max<int64_t>(1, wholePart(0.1 * clip.rate));
    if (blockLength <= frames) {
        blocks.ring.assign(size_t(std::max<int64_t>(blockLength, 1)), 0.0);
        blocks.nextEnd = int64_t(blocks.ring.size()) - 1;
    } else {
        // Too short for one block: no block ever ends, so no ring of a (possibly huge) block is needed.
        blocks.ring.assign(1, 0.0);
        blocks.nextEnd = std::numeric_limits<int64_t>::max();
    }
    Totals levels;
    levels.dc.assign(channels, 0.0);

    bool finished;
    if (channels == 1)
        finished = scanLoudness<1>(clip, cancelled, k, levels, blocks);
    else if (channels == 2)
        finished = scanLoudness<2>(clip, cancelled, k, levels, blocks);
    else
        finished = scanLevels(clip, cancelled, levels);
    if (!finished || cancelled()) return std::nullopt;

    report.peak = 20 * std::log10(std::max(levels.peak, 1e-15));
    report.rms =
        20 * std::log10(std::max(std::sqrt(levels.squares / (double(channels) * double(frames))), 1e-15));
    report.dc.resize(channels);
    for (size_t c = 0; c < channels; ++c)
        report.dc[c] = levels.dc[c] / double(frames);
    report.clipped = levels.clipped;

    if (channels > 2) {
        report.momentaryPlot.emplace();
        return report;
    }

    report.momentary.reserve(blocks.means.size());
    for (double mean : blocks.means)
        report.momentary.push_back(loudness(mean));

    double sum = 0;
    int64_t count = 0;
    for (size_t i = 0; i < blocks.means.size(); ++i)
        if (report.momentary[i] > -70) {
            sum += blocks.means[i];
            ++count;
        }
    if (count > 0) {
        const double threshold = loudness(sum / double(count)) - 10;
        double gated = 0;
        int64_t kept = 0;
        for (size_t i = 0; i < blocks.means.size(); ++i)
            if (report.momentary[i] > -70 && report.momentary[i] > threshold) {
                gated += blocks.means[i];
                ++kept;
            }
        if (kept > 0) report.integrated = loudness(gated / double(kept));
    }

    if (channels == 2) {
        const double energy = levels.rr * levels.ll;
        if (energy > 1e-20) report.correlation = levels.lr / std::sqrt(energy);
    }
    report.momentaryPlot = LoudnessProjection::points(report.momentary, 240);
    return report;
}

AudioReport AudioReport::measure(const AudioClip& clip) {
    return *measureCancellable(clip, neverCancelled);
}

} // namespace tq
