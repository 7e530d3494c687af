#include "main/audio/dsp/AudioReport.hpp"

#include "main/audio/dsp/Biquad.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr int64_t kStride = 4096;

// The K-weighting of one channel: both sections in transposed direct form II, each output rounded
// to 32 bits before it goes on.
struct Weighting {
    double s1 = 0, s2 = 0, t1 = 0, t2 = 0;
};

struct Sections {
    Biquad pre, high;
};

// Gives the square of the K-weighted sample.
inline double weightedSquare(const Sections& k, Weighting& w, double x) {
    const double y = k.pre.b0 * x + w.s1;
    w.s1 = k.pre.b1 * x - k.pre.a1 * y + w.s2;
    w.s2 = k.pre.b2 * x - k.pre.a2 * y;
    const double u = double(float(y));
    const double z = k.high.b0 * u + w.t1;
    w.t1 = k.high.b1 * u - k.high.a1 * z + w.t2;
    w.t2 = k.high.b2 * u - k.high.a2 * z;
    const double v = double(float(z));
    return v * v;
}

// Running state of the 400 ms block ring.
struct Blocks {
    std::vector<double> ring;
    size_t position = 0;
    double sum = 0;
    int64_t nextEnd = 0; // frame at which the next block ends
    int64_t hop = 1;
    std::vector<double> means;

    inline void push(int64_t frame, double power) {
        const double old = ring[position];
        ring[position] = power;
        sum += power;
        sum -= old;
        if (++position == ring.size())
            position = 0;
        if (frame == nextEnd) {
            means.push_back(std::max(sum, 0.0) / double(ring.size()));
            nextEnd += hop;
        }
    }
};

struct Levels {
    double peak = 0;
    double squares = 0;
    int64_t clipped = 0;
    std::vector<double> dc;
    double ll = 0, rr = 0, lr = 0;
};

inline void level(Levels& levels, size_t channel, double x) {
    levels.dc[channel] += x;
    const double magnitude = std::fabs(x);
    if (magnitude > levels.peak)
        levels.peak = magnitude;
    if (magnitude >= 1.0)
        ++levels.clipped;
    levels.squares += x * x;
}

double loudness(double meanSquare) { return 10 * std::log10(std::max(meanSquare, 1e-30)) - 0.691; }

// The frame loop, one body per channel count so that a stereo frame keeps both channels' filter
// chains in flight together. Count 0 means "three or more": no loudness or correlation is needed.
template <int Count>
bool scan(const AudioClip& clip, const CancelTest& cancelled, const Sections& k, Levels& levels,
          Blocks& blocks) {
    const int64_t frames = clip.frames();
    const size_t channels = clip.channelCount();
    std::vector<const float*> data(channels);
    for (size_t c = 0; c < channels; ++c)
        data[c] = clip.channel(c).data();
    Weighting w0, w1;
    for (int64_t begin = 0; begin < frames; begin += kStride) {
        if (cancelled())
            return false;
        const int64_t end = std::min(frames, begin + kStride);
        if constexpr (Count == 1) {
            const float* a = data[0];
            for (int64_t j = begin; j < end; ++j) {
                const double x = a[j];
                level(levels, 0, x);
                blocks.push(j, 0.0 + weightedSquare(k, w0, x));
            }
        } else if constexpr (Count == 2) {
            const float* a = data[0];
            const float* b = data[1];
            for (int64_t j = begin; j < end; ++j) {
                const double l = a[j], r = b[j];
                level(levels, 0, l);
                const double pl = weightedSquare(k, w0, l);
                level(levels, 1, r);
                const double pr = weightedSquare(k, w1, r);
                blocks.push(j, 0.0 + pl + pr);
                levels.ll += l * l;
                levels.rr += r * r;
                levels.lr += l * r;
            }
        } else {
            for (int64_t j = begin; j < end; ++j)
                for (size_t c = 0; c < channels; ++c)
                    level(levels, c, data[c][j]);
        }
    }
    return true;
}

} // namespace

std::optional<AudioReport> AudioReport::measureCancellable(const AudioClip& clip, const CancelTest& cancelled) {
    if (cancelled())
        return std::nullopt;
    AudioReport report;
    const size_t channels = clip.channelCount();
    const int64_t frames = clip.frames();
    if (channels == 0 || frames == 0)
        return report;

    const auto weights = Biquad::kWeight(clip.rate);
    const Sections k{weights[0], weights[1]};
    const int64_t blockLength = int64_t(0.4 * clip.rate);
    Blocks blocks;
    blocks.ring.assign(size_t(std::max<int64_t>(blockLength, 1)), 0.0);
    blocks.hop = std::max<int64_t>(1, int64_t(0.1 * clip.rate));
    blocks.nextEnd = int64_t(blocks.ring.size()) - 1;
    Levels levels;
    levels.dc.assign(channels, 0.0);

    bool finished;
    if (channels == 1)
        finished = scan<1>(clip, cancelled, k, levels, blocks);
    else if (channels == 2)
        finished = scan<2>(clip, cancelled, k, levels, blocks);
    else
        finished = scan<0>(clip, cancelled, k, levels, blocks);
    if (!finished || cancelled())
        return std::nullopt;

    report.peak = 20 * std::log10(std::max(levels.peak, 1e-15));
    report.rms = 20 * std::log10(std::max(std::sqrt(levels.squares / (double(channels) * double(frames))), 1e-15));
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
        if (kept > 0)
            report.integrated = loudness(gated / double(kept));
    }

    if (channels == 2) {
        const double energy = levels.rr * levels.ll;
        if (energy > 1e-20)
            report.correlation = levels.lr / std::sqrt(energy);
    }
    report.momentaryPlot = LoudnessProjection::points(report.momentary, 240);
    return report;
}

AudioReport AudioReport::measure(const AudioClip& clip) { return *measureCancellable(clip, neverCancelled); }

} // namespace tq
