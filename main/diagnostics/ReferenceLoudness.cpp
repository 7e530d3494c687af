#include "main/diagnostics/ReferenceLoudness.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

struct ReferenceLoudnessSection {
    double b0, b1, b2, a1, a2;
};

// Transposed direct form II from zero state; each output is rounded to a 32-bit float before it
// goes on.
std::vector<float> filtered(const std::vector<float>& input, const ReferenceLoudnessSection& f) {
    std::vector<float> out(input.size());
    double s1 = 0, s2 = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const double x = input[i];
        const double y = s1 + f.b0 * x;
        s1 = s2 + f.b1 * x - f.a1 * y;
        s2 = f.b2 * x - f.a2 * y;
        out[i] = float(y);
    }
    return out;
}

double blockLoudness(double power) {
    return -0.691 + 10 * std::log10(std::max(power, 1e-30));
}

} // namespace

AudioReport legacyMeasure(const AudioClip& clip) {
    AudioReport report;
    const size_t channels = clip.channelCount();
    const int64_t frames = clip.frames();

    double largest = 0, squares = 0;
    int64_t clipped = 0;
    report.dc.assign(channels, 0.0);
    for (size_t c = 0; c < channels; ++c) {
        double sum = 0;
        for (float sample : clip.channel(c)) {
            const double x = sample;
            largest = std::max(largest, std::fabs(x));
            if (std::fabs(x) >= 1.0) ++clipped;
            squares += x * x;
            sum += x;
        }
        report.dc[c] = frames > 0 ? sum / double(frames) : 0.0;
    }
    report.clipped = clipped;
    report.peak = 20 * std::log10(std::max(largest, 1e-15));
    const double count = double(frames) * double(channels);
    report.rms = 20 * std::log10(std::max(count > 0 ? std::sqrt(squares / count) : 0.0, 1e-15));

    if (channels == 2 && frames > 0) {
        double xy = 0, xx = 0, yy = 0;
        for (int64_t i = 0; i < frames; ++i) {
            const double x0 = clip.channel(0)[size_t(i)], x1 = clip.channel(1)[size_t(i)];
            xy += x0 * x1;
            xx += x0 * x0;
            yy += x1 * x1;
        }
        if (xx * yy > 1e-20) report.correlation = xy / std::sqrt(xx * yy);
    }

    const double rate = clip.rate;
    if (channels == 0 || channels > 2 || !std::isfinite(rate) || rate < 10) return report;

    ReferenceLoudnessSection shelf{}, highPass{};
    {
        const double K = std::tan(5284.078578647628 / rate);
        const double Q = 0.7071752369554196, Vh = 1.5848647011308556, Vb = 1.2587209302325617;
        const double a0 = 1 + K / Q + K * K;
        shelf = {(Vh + Vb * K / Q + K * K) / a0, 2 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    }
    {
        const double K = std::tan(119.8061151453059 / rate);
        const double Q = 0.5003270373238773;
        const double a0 = 1 + K / Q + K * K;
        highPass = {1, -2, 1, 2 * (K * K - 1) / a0, (1 - K / Q + K * K) / a0};
    }
    std::vector<double> power(size_t(frames), 0.0);
    for (size_t c = 0; c < channels; ++c) {
        const std::vector<float> weighted = filtered(filtered(clip.channel(c), shelf), highPass);
        for (int64_t i = 0; i < frames; ++i)
            power[size_t(i)] += double(weighted[size_t(i)]) * double(weighted[size_t(i)]);
    }

    const int64_t window = int64_t(0.4 * rate), hop = int64_t(0.1 * rate);
    std::vector<double> means;
    if (frames >= window && window > 0) {
        double sum = 0;
        for (int64_t i = 0; i < window; ++i)
            sum += power[size_t(i)];
        int64_t start = 0;
        while (true) {
            means.push_back(std::max(sum, 0.0) / double(window));
            const int64_t next = start + hop;
            if (next + window > frames) break;
            for (int64_t i = 0; i < hop; ++i)
                sum = sum + power[size_t(start + window + i)] - power[size_t(start + i)];
            start = next;
        }
    }
    for (double mean : means)
        report.momentary.push_back(blockLoudness(mean));

    double passed = 0;
    int64_t passedCount = 0;
    for (size_t i = 0; i < means.size(); ++i)
        if (report.momentary[i] > -70) {
            passed += means[i];
            ++passedCount;
        }
    if (passedCount == 0) return report;
    const double threshold = blockLoudness(passed / double(passedCount)) - 10;
    double gated = 0;
    int64_t gatedCount = 0;
    for (size_t i = 0; i < means.size(); ++i)
        if (report.momentary[i] > -70 && report.momentary[i] > threshold) {
            gated += means[i];
            ++gatedCount;
        }
    if (gatedCount > 0) report.integrated = blockLoudness(gated / double(gatedCount));
    return report;
}

} // namespace tq
