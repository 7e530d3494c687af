#include "live/RepairSource.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <sys/mman.h>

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

size_t mappedBytes(size_t planeSamples) {
    return std::max<size_t>(planeSamples * 3 * sizeof(float), 1);
}

// Anonymous pages: zeroed, committed only once loaded, and (where the system allows) backed by huge
// pages, so that loading a long source takes one page fault per 2 MiB instead of per 4 KiB.
float* mapPlanes(size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return nullptr;
    madvise(memory, bytes, MADV_HUGEPAGE);
    return static_cast<float*>(memory);
}

} // namespace

RepairSource* RepairSource::create(int frames, int channels, double sampleRate) noexcept {
    if (frames < 0 || channels < 0 || !std::isfinite(sampleRate) || !(sampleRate > 0)) return nullptr;
    const uint64_t planeSamples = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels);
    if (planeSamples > std::numeric_limits<size_t>::max() / (3 * sizeof(float))) return nullptr;
    if (planeSamples * 3 * sizeof(float) > static_cast<uint64_t>(std::numeric_limits<ptrdiff_t>::max())) {
        return nullptr;
    }
    float* planes = mapPlanes(mappedBytes(static_cast<size_t>(planeSamples)));
    if (planes == nullptr) return nullptr;
    try {
        return new RepairSource(frames, channels, sampleRate, planes, static_cast<size_t>(planeSamples));
    } catch (...) {
        munmap(planes, mappedBytes(static_cast<size_t>(planeSamples)));
        return nullptr;
    }
}

RepairSource::RepairSource(int frames, int channels, double sampleRate, float* planes, size_t planeSamples)
    : frames_(frames), channels_(channels), sampleRate_(sampleRate), planes_(planes),
      planeSamples_(planeSamples) {}

RepairSource::~RepairSource() {
    munmap(planes_, mappedBytes(planeSamples_));
}

namespace {

// One band-split section with its running state (transposed direct form II).
struct Section {
    double b0, b1, b2, a1, a2;
    double s1 = 0, s2 = 0;
};

// Filters one run with the divergence guard: a section whose output or state stops being finite
// starts again from rest instead of filling the plane with NaN.
void guardedRun(Section& f, const float* source, float* plane, int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        const double x = source[i];
        double y = f.b0 * x + f.s1;
        f.s1 = f.b1 * x - f.a1 * y + f.s2;
        f.s2 = f.b2 * x - f.a2 * y;
        if (!std::isfinite(y) || !std::isfinite(f.s1) || !std::isfinite(f.s2)) y = f.s1 = f.s2 = 0;
        const float stored = static_cast<float>(y);
        plane[i] = std::isfinite(stored) ? stored : 0.0f;
    }
}

} // namespace

void RepairSource::loadChannel(int channel, const float* samples, const double* filters) noexcept {
    if (channel < 0 || channel >= channels_) return;
    const int64_t base = planeIndex(channel, frames_, 0);
    float* source = planes_ + base;
    float* low = planes_ + static_cast<int64_t>(planeSamples_) + base;
    float* upper = planes_ + static_cast<int64_t>(2 * planeSamples_) + base;
    Section first{filters[0], filters[1], filters[2], filters[3], filters[4]};
    Section second{filters[5], filters[6], filters[7], filters[8], filters[9]};
    // Both sections run in one pass, their two recursions side by side, without the divergence
    // guard in the recursion: a non-finite state always reaches a later output, so a run whose
    // outputs and final state are all finite never needed the guard. Any other run is filtered
    // again with it, from the state it started with.
    constexpr int64_t run = 4096;
    for (int64_t begin = 0; begin < frames_; begin += run) {
        const int64_t count = std::min<int64_t>(run, frames_ - begin);
        const float* in = samples + begin;
        float* x0 = source + begin;
        float* y0 = low + begin;
        float* z0 = upper + begin;
        Section f = first, g = second;
        bool finite = true;
        for (int64_t i = 0; i < count; ++i) {
            const float clean = std::isfinite(in[i]) ? in[i] : 0.0f;
            x0[i] = clean;
            const double x = clean;
            const double y = f.b0 * x + f.s1;
            f.s1 = f.b1 * x - f.a1 * y + f.s2;
            f.s2 = f.b2 * x - f.a2 * y;
            const double z = g.b0 * x + g.s1;
            g.s1 = g.b1 * x - g.a1 * z + g.s2;
            g.s2 = g.b2 * x - g.a2 * z;
            finite &= std::isfinite(y) & std::isfinite(z);
            const float storedLow = static_cast<float>(y), storedUpper = static_cast<float>(z);
            y0[i] = std::isfinite(storedLow) ? storedLow : 0.0f;
            z0[i] = std::isfinite(storedUpper) ? storedUpper : 0.0f;
        }
        finite = finite && std::isfinite(f.s1) && std::isfinite(f.s2) && std::isfinite(g.s1) &&
                 std::isfinite(g.s2);
        if (finite) {
            first = f;
            second = g;
            continue;
        }
        guardedRun(first, x0, y0, count);
        guardedRun(second, x0, z0, count);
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
    return repaired(channel, frame, decoded(w));
}

RepairSource::Setting RepairSource::decoded(const double* W) noexcept {
    Setting setting;
    setting.start = truncated(W[9]);
    setting.end = truncated(W[10]);
    setting.enabled = !(W[11] < 0.5);
    setting.mode = truncated(W[0]);
    setting.threshold = std::max(0.5 * (1 - W[1] / 110), 0.02);
    for (int b = 0; b < 3; ++b) {
        setting.widths[b] = W[2 + b];
        const double drive = W[5 + b];
        setting.driven[b] = drive > 0;
        setting.gains[b] = setting.driven[b] ? std::pow(10.0, drive / 20) : 1.0;
    }
    setting.mix = W[8] / 100;
    return setting;
}

float RepairSource::repaired(int64_t c, int64_t i, const Setting& S) const noexcept {
    if (i < 0 || i >= frames_ || c < 0 || c >= channels_) return 0.0f;
    const float* source = planes_ + planeIndex(c, frames_, 0);
    const double h = source[i];
    const int64_t s = S.start;
    const int64_t e = S.end;
    if (i < s || i >= e || !S.enabled) return source[i];
    const int64_t mode = S.mode;

    if (mode == 0) { // impulse cleaning
        if (e - s < 7 || i < 3 || i >= frames_ - 3) return source[i];
        double n[6] = {source[i - 3], source[i - 2], source[i - 1],
                       source[i + 1], source[i + 2], source[i + 3]};
        std::sort(n, n + 6);
        const double median = (n[2] + n[3]) / 2;
        const double spread = n[5] - n[0];
        const double deviation = std::fabs(h - median);
        if (deviation > S.threshold && deviation > 2.5 * std::max(spread, 0.005)) {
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
            a += (B0 + B1) / 2 + sigma * (B0 - B1) / 2 * S.widths[b] / 100;
        }
    } else { // three-band harmonic colour
        a = h;
        const double k = S.mix;
        const int64_t index = planeIndex(c, frames_, i);
        for (int b = 0; b < 3; ++b) {
            if (!S.driven[b]) continue;
            const double g = S.gains[b];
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
            std::copy(words, words + wordCount, current_);
            previousSetting_ = currentSetting_;
            currentSetting_ = decoded(current_);
            crossfade_ = 0;
        }
    }
    if (firstBlock_) {
        currentSetting_ = previousSetting_ = decoded(current_);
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
            double v = repaired(r, G + offset, currentSetting_);
            if (f < 1) v = f * v + (1 - f) * repaired(r, G + offset, previousSetting_);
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
RepairSource* fromHandleRepairSource(TqRepairSource* src) {
    return reinterpret_cast<RepairSource*>(src);
}
} // namespace

extern "C" {

TqRepairSource* tq_repair_create(int frames, int channels, double sampleRate) {
    return reinterpret_cast<TqRepairSource*>(RepairSource::create(frames, channels, sampleRate));
}

void tq_repair_channel(TqRepairSource* src, int channel, const float* samples, const double* filters) {
    fromHandleRepairSource(src)->loadChannel(channel, samples, filters);
}

void tq_repair_set(TqRepairSource* src, const double* words) {
    fromHandleRepairSource(src)->publish(words);
}

float tq_repair_sample(TqRepairSource* src, int channel, int frame, const double* words) {
    return fromHandleRepairSource(src)->sample(channel, frame, words);
}

void tq_repair_block(TqRepairSource* src, float* left, float* right, int position, int frames, int offset,
                     int length, bool looping, const double* matrix, int outputChannels) {
    fromHandleRepairSource(src)->render(left, right, position, frames, offset, length, looping, matrix, outputChannels);
}

void tq_repair_free(TqRepairSource* src) {
    delete fromHandleRepairSource(src);
}

} // extern "C"
