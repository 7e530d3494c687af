#include "main/audio/dsp/NoisePrint.hpp"
#include "main/audio/dsp/FrameAligned.hpp"

#include "main/audio/dsp/FrequencyFrames.hpp"
#include "main/audio/dsp/Transform.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace tq {

namespace {
constexpr int kNoisePrintSize = 1024;
}

NoisePrint noisePrint(const AudioClip& given) {
    const AudioClip clip = frameAligned(given);
    std::vector<double> sums(kNoisePrintSize, 0.0);
    int64_t count = 0;
    const auto window = spectral::sineWindow(kNoisePrintSize);
    std::vector<double> re(kNoisePrintSize), im(kNoisePrintSize);
    const int64_t frames = clip.frames();
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        const float* samples = clip.channel(c).data();
        // At least one frame, padded with zeros when the clip is short.
        int64_t start = 0;
        do {
            spectral::windowedFrame(samples, frames, start, window, re, im);
            transform(re, im, false);
            for (size_t k = 0; k < size_t(kNoisePrintSize); ++k)
                sums[k] += re[k] * re[k] + im[k] * im[k];
            ++count;
            start += kNoisePrintSize / 2;
        } while (start < frames - (kNoisePrintSize - 1));
    }
    NoisePrint print;
    print.rate = clip.rate;
    print.power.resize(kNoisePrintSize);
    for (size_t k = 0; k < size_t(kNoisePrintSize); ++k)
        print.power[k] = sums[k] / double(std::max<int64_t>(count, 1));
    return print;
}

namespace {

// One channel's frames k0 ..< k1 (frame k starts at -768 + 256 k), reduced and overlap-added into
// `out` as the whole channel's sequential overlap-add gives them: every sample's sum takes its
// frames' terms in frame order from zero. Samples a neighbouring range's frames reach too are left
// to the join: the first 768 samples of a range after the first (the frames before it come first
// there; this range keeps its first three frames for them) and the last 768 (their partial sums
// are kept for the next range).
struct DenoiseRange {
    int64_t k0 = 0, k1 = 0;
    bool last = false;
    std::vector<double> head;                   // frames k0 ..< k0 + 3, when k0 > 0
    std::vector<double> tailOutput, tailWeight; // samples start(k1) ..< start(k1) + 768
};

constexpr int64_t kNoisePrintHop = 256, kFirst = -768, kRing = 2048;

int64_t frameStart(int64_t k) {
    return kFirst + kNoisePrintHop * k;
}

void reduceFrame(std::vector<double>& re, std::vector<double>& im, std::vector<double>& gains,
                 const NoisePrint& print, double strength, double floor) {
    transform(re, im, false);
    for (size_t k = 0; k < size_t(kNoisePrintSize); ++k) {
        const double p = re[k] * re[k] + im[k] * im[k];
        const double remaining = 1 - print.power[k] * strength / std::max(p, 1e-20);
        // Written so that a NaN ratio takes the floor instead of spreading through the frame.
        gains[k] = std::max(floor, std::sqrt(remaining > 0 ? remaining : 0.0));
    }
    for (size_t k = 0; k < size_t(kNoisePrintSize); ++k) {
        const size_t below = (k + kNoisePrintSize - 1) % kNoisePrintSize, above = (k + 1) % kNoisePrintSize;
        const double smoothed = (2 * gains[k] + gains[below] + gains[above]) * 0.25;
        re[k] *= smoothed;
        im[k] *= smoothed;
    }
    transform(re, im, true);
}

void denoiseRange(const float* samples, int64_t frames, float* out, DenoiseRange& range,
                  const std::vector<double>& window, const NoisePrint& print, double strength, double floor) {
    std::vector<double> re(kNoisePrintSize), im(kNoisePrintSize), gains(kNoisePrintSize);
    // The sums of the samples still open, at their index modulo the ring.
    std::vector<double> output(kRing, 0.0), weight(kRing, 0.0);
    const int64_t first = range.k0 > 0 ? frameStart(range.k0) + 768 : 0; // earlier ones: the join's
    const int64_t end = range.last ? frames : std::min(frames, frameStart(range.k1)); // later: the next's
    int64_t emitted = std::max<int64_t>(first, 0);
    if (range.k0 > 0) range.head.resize(3 * size_t(kNoisePrintSize));
    for (int64_t k = range.k0; k < range.k1; ++k) {
        const int64_t start = frameStart(k);
        spectral::windowedFrame(samples, frames, start, window, re, im);
        reduceFrame(re, im, gains, print, strength, floor);
        if (range.k0 > 0 && k < range.k0 + 3)
            std::copy(re.begin(), re.end(), range.head.begin() + (k - range.k0) * kNoisePrintSize);
        const int64_t from = std::max<int64_t>(std::max<int64_t>(0, -start), first - start),
                      to = std::min<int64_t>(kNoisePrintSize, frames - start);
        for (int64_t j = from; j < to; ++j) {
            const size_t i = size_t((start + j) & (kRing - 1));
            output[i] += re[size_t(j)] * window[size_t(j)];
            weight[i] += window[size_t(j)] * window[size_t(j)];
        }
        // No later frame reaches below the next one's start.
        const int64_t done = std::min(end, start + kNoisePrintHop);
        for (; emitted < done; ++emitted) {
            const size_t i = size_t(emitted & (kRing - 1));
            out[emitted] = float(output[i] / std::max(weight[i], 1e-20));
            output[i] = weight[i] = 0;
        }
    }
    if (range.last) return;
    // The partial sums of the samples the next range's frames reach too.
    const int64_t tail = frameStart(range.k1);
    range.tailOutput.assign(768, 0.0);
    range.tailWeight.assign(768, 0.0);
    for (int64_t j = 0; j < 768; ++j) {
        const int64_t at = tail + j;
        if (at < 0 || at >= frames) continue;
        const size_t i = size_t(at & (kRing - 1));
        range.tailOutput[size_t(j)] = output[i];
        range.tailWeight[size_t(j)] = weight[i];
    }
}

// The samples where `before` ends and `after` begins: the earlier frames' partial sums, then the
// later range's first three frames, in frame order.
void joinRanges(const DenoiseRange& before, const DenoiseRange& after, int64_t frames, float* out,
                const std::vector<double>& window) {
    const int64_t start = frameStart(after.k0);
    for (int64_t j = 0; j < 768; ++j) {
        const int64_t at = start + j;
        if (at < 0 || at >= frames) continue;
        double output = before.tailOutput[size_t(j)], weight = before.tailWeight[size_t(j)];
        for (int64_t h = 0; h < 3 && h * kNoisePrintHop <= j; ++h) {
            const size_t w = size_t(j - h * kNoisePrintHop);
            output += after.head[size_t(h) * size_t(kNoisePrintSize) + w] * window[w];
            weight += window[w] * window[w];
        }
        out[at] = float(output / std::max(weight, 1e-20));
    }
}

} // namespace

AudioClip denoised(const AudioClip& given, const NoisePrint& print, double reduction, double strength) {
    const AudioClip clip = frameAligned(given);
    if (print.rate != clip.rate || print.power.size() != size_t(kNoisePrintSize) || !(reduction > 0)) return clip;
    const double floor = std::pow(10.0, -reduction / 20);
    const auto window = spectral::sineWindow(kNoisePrintSize);
    const int64_t frames = clip.frames();
    // Frames from -768 in hops of 256, the last one the first that starts at or after frames - 256.
    int64_t count = 1;
    while (frameStart(count - 1) + kNoisePrintHop < frames)
        ++count;
    // Ranges of frames worked on at once, each channel's split where it is long enough; every range
    // holds more than its three kept frames.
    const int64_t threads = std::clamp<int64_t>(int64_t(std::thread::hardware_concurrency()), 1, 8);
    const int64_t perChannel = std::clamp<int64_t>(count / 512, 1, threads);
    std::vector<Samples> outputs(clip.channelCount());
    std::vector<std::vector<DenoiseRange>> ranges(clip.channelCount());
    struct Task {
        size_t channel;
        size_t range;
    };
    std::vector<Task> tasks;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        outputs[c] = reservedSamples(size_t(frames));
        outputs[c].resize(size_t(frames));
        for (int64_t r = 0; r < perChannel; ++r) {
            DenoiseRange range;
            range.k0 = count * r / perChannel;
            range.k1 = count * (r + 1) / perChannel;
            range.last = r + 1 == perChannel;
            ranges[c].push_back(std::move(range));
            tasks.push_back({c, size_t(r)});
        }
    }
    std::atomic<size_t> next = 0;
    auto work = [&] {
        for (size_t t; (t = next.fetch_add(1)) < tasks.size();) {
            const Task& task = tasks[t];
            denoiseRange(clip.channel(task.channel).data(), frames, outputs[task.channel].data(),
                         ranges[task.channel][task.range], window, print, strength, floor);
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int64_t h = 1; h < std::min<int64_t>(threads, int64_t(tasks.size())); ++h)
            helpers.emplace_back(work);
        work();
    }
    AudioClip result = clip;
    for (size_t c = 0; c < clip.channelCount(); ++c) {
        for (size_t r = 1; r < ranges[c].size(); ++r)
            joinRanges(ranges[c][r - 1], ranges[c][r], frames, outputs[c].data(), window);
        result.channels[c] = std::make_shared<const Samples>(std::move(outputs[c]));
    }
    return result;
}

} // namespace tq
