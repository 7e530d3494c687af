#include "live/RepairSource.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace tq::live {

namespace {

// Words that are not finite count as 0 (for the enabled word: off), so a stray NaN neither
// restarts the crossfade at every block nor reaches an integer conversion.
void finiteWords(const double* in, double* out) {
    for (int k = 0; k < RepairSource::wordCount; ++k)
        out[k] = std::isfinite(in[k]) ? in[k] : 0.0;
}

// Truncation toward zero of a finite word, limited so that frame arithmetic cannot overflow.
int64_t truncated(double v) {
    constexpr double limit = 4.0e18;
    return static_cast<int64_t>(std::max(std::min(v, limit), -limit));
}

} // namespace

RepairSource* RepairSource::create(int frames, int channels, double sampleRate) noexcept {
    if (frames < 0 || channels < 0 || !std::isfinite(sampleRate) || !(sampleRate > 0)) return nullptr;
    const uint64_t planeSamples = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels);
    if (planeSamples > std::numeric_limits<size_t>::max() / (3 * sizeof(float))) return nullptr;
    if (planeSamples * 3 * sizeof(float) > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max())) {
        return nullptr;
    }
    // calloc: zeroed planes, and the pages of a long source are only committed once loaded.
    float* planes = static_cast<float*>(std::calloc(std::max<size_t>(planeSamples * 3, 1), sizeof(float)));
    if (planes == nullptr) return nullptr;
    try {
        return new RepairSource(frames, channels, sampleRate, planes, static_cast<size_t>(planeSamples));
    } catch (...) {
        std::free(planes);
        return nullptr;
    }
}

RepairSource::RepairSource(int frames, int channels, double sampleRate, float* planes, size_t planeSamples)
    : frames_(frames), channels_(channels), sampleRate_(sampleRate), planes_(planes),
      planeSamples_(planeSamples) {}

RepairSource::~RepairSource() {
    std::free(planes_);
}

void RepairSource::loadChannel(int channel, const float* samples, const double* filters) noexcept {
    if (channel < 0 || channel >= channels_) return;
    const int64_t base = planeIndex(channel, frames_, 0);
    float* source = planes_ + base;
    for (int64_t i = 0; i < frames_; ++i)
        source[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    for (int f = 0; f < 2; ++f) {
        const double* c = filters + 5 * f;
        float* plane = planes_ + static_cast<int64_t>((f + 1) * planeSamples_) + base;
        double s1 = 0, s2 = 0;
        for (int64_t i = 0; i < frames_; ++i) {
            const double x = source[i];
            double y = c[0] * x + s1;
            s1 = c[1] * x - c[3] * y + s2;
            s2 = c[2] * x - c[4] * y;
            // A filter that diverges starts again from rest instead of filling the plane with NaN.
            if (!std::isfinite(y) || !std::isfinite(s1) || !std::isfinite(s2)) y = s1 = s2 = 0;
            const float stored = static_cast<float>(y);
            plane[i] = std::isfinite(stored) ? stored : 0.0f;
        }
    }
}

double RepairSource::band(int b, int64_t index) const noexcept {
    const float* source = planes_;
    const float* low = planes_ + planeSamples_;
    const float* upper = planes_ + 2 * planeSamples_;
    switch (b) {
    case 0:
        return low[index];
    case 1:
        return static_cast<double>(upper[index]) - low[index];
    default:
        return static_cast<double>(source[index]) - upper[index];
    }
}

float RepairSource::sample(int64_t channel, int64_t frame, const double* words) const noexcept {
    double w[wordCount];
    finiteWords(words, w);
    return repaired(channel, frame, w);
}

float RepairSource::repaired(int64_t c, int64_t i, const double* W) const noexcept {
    if (i < 0 || i >= frames_ || c < 0 || c >= channels_) return 0.0f;
    const float* source = planes_ + planeIndex(c, frames_, 0);
    const double h = source[i];
    const int64_t s = truncated(W[9]);
    const int64_t e = truncated(W[10]);
    if (i < s || i >= e || W[11] < 0.5) return source[i];
    const int64_t mode = truncated(W[0]);

    if (mode == 0) { // impulse cleaning
        if (e - s < 7 || i < 3 || i >= frames_ - 3) return source[i];
        double n[6] = {source[i - 3], source[i - 2], source[i - 1],
                       source[i + 1], source[i + 2], source[i + 3]};
        std::sort(n, n + 6);
        const double median = (n[2] + n[3]) / 2;
        const double spread = n[5] - n[0];
        const double deviation = std::fabs(h - median);
        const double threshold = std::max(0.5 * (1 - W[1] / 110), 0.02);
        if (deviation > threshold && deviation > 2.5 * std::max(spread, 0.005)) {
            return static_cast<float>((static_cast<double>(source[i - 1]) + source[i + 1]) / 2);
        }
        return source[i];
    }
    if (mode == 1) { // interpolation over a short gap
        if (s < 1 || e >= frames_ || e - s > static_cast<int64_t>(0.01 * sampleRate_)) return source[i];
        const double t = static_cast<double>(i - s + 1) / static_cast<double>(e - s + 1);
        return static_cast<float>((1 - t) * source[s - 1] + t * source[e]);
    }

    double a;
    if (mode == 2) { // three-band stereo width
        if (channels_ != 2) return source[i];
        const double sigma = c == 0 ? 1.0 : -1.0;
        a = 0;
        for (int b = 0; b < 3; ++b) {
            const double B0 = band(b, planeIndex(0, frames_, i));
            const double B1 = band(b, planeIndex(1, frames_, i));
            a += (B0 + B1) / 2 + sigma * (B0 - B1) / 2 * W[2 + b] / 100;
        }
    } else { // three-band harmonic colour
        a = h;
        const double k = W[8] / 100;
        const int64_t index = planeIndex(c, frames_, i);
        for (int b = 0; b < 3; ++b) {
            const double drive = W[5 + b];
            if (drive <= 0) continue;
            const double g = std::pow(10.0, drive / 20);
            const double x = band(b, index);
            a = a + (std::tanh(g * x) / g - x) * k;
        }
    }
    double fade = 1;
    if (!(s == 0 && e == frames_)) {
        fade = std::min({static_cast<double>(i - s) / 128, static_cast<double>(e - 1 - i) / 128, 1.0});
    }
    return static_cast<float>(fade * a + (1 - fade) * h);
}

void RepairSource::render(float* left, float* right, int position, int frames, int offset, int length,
                          bool looping, const double* matrix, int outputChannels) noexcept {
    if (frames <= 0) return;
    if (outputChannels < 1 || outputChannels > 2) {
        // Only mono and stereo outputs are supported: anything else plays silence.
        std::fill(left, left + frames, 0.0f);
        if (outputChannels > 2 && right != nullptr) std::fill(right, right + frames, 0.0f);
        return;
    }
    if (published_.refresh(incoming_, scratch_)) {
        double words[wordCount];
        finiteWords(incoming_, words);
        if (!std::equal(words, words + wordCount, current_)) {
            std::copy(current_, current_ + wordCount, previous_);
            std::copy(words, words + wordCount, current_);
            crossfade_ = 0;
        }
    }
    if (firstBlock_) {
        std::copy(current_, current_ + wordCount, previous_);
        crossfade_ = crossfadeFrames;
        firstBlock_ = false;
    }
    const bool stereo = outputChannels == 2;
    for (int i = 0; i < frames; ++i) {
        const int64_t F = static_cast<int64_t>(position) + i;
        int64_t G = F;
        if (looping && length > 0) G = F % length;
        if (!looping && F >= length) {
            left[i] = 0.0f;
            if (stereo) right[i] = 0.0f;
            continue;
        }
        const double f = static_cast<double>(crossfade_) / crossfadeFrames;
        double accumulator[2] = {0, 0};
        for (int r = 0; r < channels_; ++r) {
            double v = repaired(r, G + offset, current_);
            if (f < 1) v = f * v + (1 - f) * repaired(r, G + offset, previous_);
            for (int k = 0; k < outputChannels; ++k)
                accumulator[k] += v * matrix[k * channels_ + r];
        }
        left[i] = static_cast<float>(accumulator[0]);
        if (stereo) right[i] = static_cast<float>(accumulator[1]);
        if (crossfade_ < crossfadeFrames) ++crossfade_;
    }
}

} // namespace tq::live

using tq::live::RepairSource;

namespace {
RepairSource* fromHandle(TqRepairSource* src) {
    return reinterpret_cast<RepairSource*>(src);
}
} // namespace

extern "C" {

TqRepairSource* tq_repair_create(int frames, int channels, double sampleRate) {
    return reinterpret_cast<TqRepairSource*>(RepairSource::create(frames, channels, sampleRate));
}

void tq_repair_channel(TqRepairSource* src, int channel, const float* samples, const double* filters) {
    fromHandle(src)->loadChannel(channel, samples, filters);
}

void tq_repair_set(TqRepairSource* src, const double* words) {
    fromHandle(src)->publish(words);
}

float tq_repair_sample(TqRepairSource* src, int channel, int frame, const double* words) {
    return fromHandle(src)->sample(channel, frame, words);
}

void tq_repair_block(TqRepairSource* src, float* left, float* right, int position, int frames, int offset,
                     int length, bool looping, const double* matrix, int outputChannels) {
    fromHandle(src)->render(left, right, position, frames, offset, length, looping, matrix, outputChannels);
}

void tq_repair_free(TqRepairSource* src) {
    delete fromHandle(src);
}

} // extern "C"
