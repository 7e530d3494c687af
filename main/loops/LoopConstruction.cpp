#include "main/loops/LoopConstruction.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/musical/MusicalTransform.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace tq {

namespace {

const char* const kShortRegion = "Select a longer region to match its loop seam.";
const char* const kNoCandidate = "Increase the search range or use a longer selection.";
const char* const kInvalidRecipe = "Enter valid loop boundaries, crossfade, tempo and beat count.";
const char* const kTooShort = "A loop needs at least 32 samples.";
const char* const kBeatLength = "Requested beat length is outside the supported duration.";

// Candidates costed together: each keeps its own sum in the one order, so the result is the same
// bit for bit as one candidate at a time, while the start window is read once for all of them.
constexpr std::int64_t kBlock = 8;

double distanceTerm(std::int64_t end, std::int64_t candidate, double rate) {
    return double(end - candidate) / rate * 1e-10;
}

// The costs of `count` (1 ... kBlock) candidates first, first + stride, ... A full block keeps
// its eight running sums in registers, so eight chains of additions overlap instead of one waiting
// on itself; each sum still runs through its channels and samples in the one order.
void blockCosts(const AudioClip& clip, std::int64_t start, std::int64_t end, std::int64_t window,
                std::int64_t first, std::int64_t stride, std::int64_t count, double* costs) {
    std::array<double, kBlock> sums{};
    for (const Channel& channel : clip.channels) {
        const float* head = channel->data() + start;
        const float* p = channel->data() + first;
        if (count == kBlock) {
            const std::int64_t s = stride;
            double s0 = sums[0], s1 = sums[1], s2 = sums[2], s3 = sums[3];
            double s4 = sums[4], s5 = sums[5], s6 = sums[6], s7 = sums[7];
            for (std::int64_t k = 0; k < window; ++k) {
                const float r = head[k];
                const double d0 = double(p[k] - r), d1 = double(p[k + s] - r), d2 = double(p[k + 2 * s] - r),
                             d3 = double(p[k + 3 * s] - r), d4 = double(p[k + 4 * s] - r),
                             d5 = double(p[k + 5 * s] - r), d6 = double(p[k + 6 * s] - r),
                             d7 = double(p[k + 7 * s] - r);
                s0 += d0 * d0;
                s1 += d1 * d1;
                s2 += d2 * d2;
                s3 += d3 * d3;
                s4 += d4 * d4;
                s5 += d5 * d5;
                s6 += d6 * d6;
                s7 += d7 * d7;
            }
            sums = {s0, s1, s2, s3, s4, s5, s6, s7};
            continue;
        }
        for (std::int64_t j = 0; j < count; ++j) {
            const float* at = p + j * stride;
            double sum = sums[size_t(j)];
            for (std::int64_t k = 0; k < window; ++k) {
                const double d = double(at[k] - head[k]);
                sum += d * d;
            }
            sums[size_t(j)] = sum;
        }
    }
    const double samples = double(std::int64_t(clip.channelCount()) * window);
    for (std::int64_t j = 0; j < count; ++j)
        costs[j] = sums[size_t(j)] / samples + distanceTerm(end, first + j * stride, clip.rate);
}

// Runs candidates from `first` in steps of `stride` while not beyond `last` against the running
// best, strictly lower cost winning.
void searchPass(const AudioClip& clip, std::int64_t start, std::int64_t end, std::int64_t window,
                std::int64_t first, std::int64_t last, std::int64_t stride, double& bestCost,
                std::int64_t& best) {
    std::array<double, kBlock> costs{};
    for (std::int64_t c = first; c <= last; c += stride * kBlock) {
        const std::int64_t count = std::min<std::int64_t>(kBlock, (last - c) / stride + 1);
        blockCosts(clip, start, end, window, c, stride, count, costs.data());
        for (std::int64_t j = 0; j < count; ++j)
            if (costs[size_t(j)] < bestCost) {
                bestCost = costs[size_t(j)];
                best = c + j * stride;
            }
    }
}

} // namespace

SeamSearchPlan seamSearchPlan(const AudioClip& clip, std::int64_t start, std::int64_t end,
                              double searchSeconds) {
    const std::int64_t frames = clip.frames();
    if (start < 0 || end > frames || end - start < 64 || !std::isfinite(searchSeconds) ||
        !(searchSeconds > 0))
        throw pluginError(kShortRegion);
    const double rate = clip.rate;
    SeamSearchPlan plan;
    plan.window = std::clamp<std::int64_t>(std::int64_t(0.002 * rate), 8, 256);
    plan.window = std::min(plan.window, (end - start) / 8);
    plan.hi = end - plan.window;
    plan.lo = std::max(start + (end - start) / 2, end - std::int64_t(std::min(searchSeconds, 1.0) * rate));
    if (plan.lo >= plan.hi) throw pluginError(kNoCandidate);
    plan.step = std::int64_t(rate / 6000);
    if (plan.step < 2) plan.step = 1;
    return plan;
}

double seamCost(const AudioClip& clip, std::int64_t start, std::int64_t end, std::int64_t window,
                std::int64_t candidate) {
    double sum = 0;
    for (const Channel& channel : clip.channels) {
        const float* x = channel->data();
        for (std::int64_t k = 0; k < window; ++k) {
            const double d = double(x[candidate + k] - x[start + k]);
            sum += d * d;
        }
    }
    return sum / double(std::int64_t(clip.channelCount()) * window) + distanceTerm(end, candidate, clip.rate);
}

std::int64_t matchedLoopEnd(const AudioClip& clip, std::int64_t start, std::int64_t end,
                            double searchSeconds) {
    const SeamSearchPlan plan = seamSearchPlan(clip, start, end, searchSeconds);
    double bestCost = std::numeric_limits<double>::infinity();
    std::int64_t best = plan.hi;
    searchPass(clip, start, end, plan.window, plan.lo, plan.hi, plan.step, bestCost, best);
    searchPass(clip, start, end, plan.window, std::max(plan.lo, best - plan.step),
               std::min(plan.hi, best + plan.step), 1, bestCost, best);
    return best;
}

double loopBoundaryStep(const AudioClip& clip) {
    double largest = 0;
    for (const Channel& channel : clip.channels) {
        if (channel->empty()) continue;
        largest = std::max(largest, double(std::fabs(channel->back() - channel->front())));
    }
    return largest;
}

AudioClip builtLoop(const AudioClip& clip, const LoopRecipe& recipe) {
    const double rate = clip.rate;
    const double duration = double(clip.frames()) / rate;
    const auto finite = [](double value) { return std::isfinite(value); };
    if (!finite(recipe.start) || !finite(recipe.end) || !finite(recipe.crossfadeMS) || !finite(recipe.bpm) ||
        !finite(recipe.beats) || recipe.start < 0 || !(recipe.end <= duration + 1 / rate) ||
        !(recipe.end > recipe.start) || recipe.crossfadeMS < 0 || recipe.crossfadeMS > 500 ||
        recipe.bpm < 20 || recipe.bpm > 400 || recipe.beats < 1 || recipe.beats > 64)
        throw pluginError(kInvalidRecipe);

    const TimeRange span{recipe.start, std::min(recipe.end, duration)};
    const FrameRange region = clip.bounds(span);
    std::int64_t n = region.count();
    if (clip.channels.empty() || n < 32) throw pluginError(kTooShort);

    std::int64_t overlap = std::int64_t(std::round(recipe.crossfadeMS * rate / 1000));
    overlap = std::min(overlap, n / 4);
    std::int64_t target = 0;
    if (recipe.fitBeats) {
        target = std::int64_t(std::round(recipe.beats * 60 / recipe.bpm * rate));
        if (target < 32 || target > std::int64_t(rate * 600)) throw pluginError(kBeatLength);
        overlap = std::min(overlap, target / 4);
    }
    // Nothing to change: the region itself, sharing the source's buffers where it is all of them.
    if (!recipe.removeDC && !recipe.fitBeats && overlap < 2) return clip.trim(span);

    // One copy of the region; every later step works in place.
    std::vector<Samples> channels;
    channels.reserve(clip.channelCount());
    for (const Channel& source : clip.channels) {
        Samples samples = reservedSamples(size_t(n));
        samples.insert(samples.end(), source->begin() + region.start, source->begin() + region.end);
        channels.push_back(std::move(samples));
    }
    if (recipe.removeDC)
        for (Samples& samples : channels) {
            double sum = 0;
            for (const float sample : samples)
                sum += double(sample);
            const double mean = sum / double(n);
            for (float& sample : samples)
                sample = float(double(sample) - mean);
        }
    if (recipe.fitBeats) {
        const AudioClip stretched = musicalTransform(AudioClip::fromSamples(std::move(channels), rate),
                                                     double(n) / double(target + overlap), 0, true);
        n = stretched.frames();
        channels.clear();
        for (const Channel& channel : stretched.channels)
            channels.push_back(*channel);
    }
    if (overlap < 2) return AudioClip::fromSamples(std::move(channels), rate);

    // The tail (the audio after the loop's end) fades out while the head fades in, inside the
    // first `overlap` samples; the tail lies at or beyond 3 × overlap, so the writes never meet it.
    const std::int64_t tail = n - overlap;
    for (Samples& x : channels) {
        for (std::int64_t i = 0; i < overlap; ++i) {
            const double t = double(i) / double(overlap - 1);
            const double a = recipe.equalPower ? std::sin(t * std::numbers::pi / 2) : t;
            const double b = recipe.equalPower ? std::cos(t * std::numbers::pi / 2) : 1 - t;
            x[size_t(i)] = float(a * double(x[size_t(i)]) + b * double(x[size_t(tail + i)]));
        }
        x.resize(size_t(tail));
    }
    if (recipe.preventClipping) {
        // Eight running maxima: the largest value does not depend on the order it is found in.
        std::array<float, 8> lanes{};
        for (const Samples& x : channels) {
            const std::size_t whole = x.size() / 8 * 8;
            for (std::size_t i = 0; i < whole; i += 8)
                for (std::size_t j = 0; j < 8; ++j)
                    lanes[j] = std::max(lanes[j], std::fabs(x[i + j]));
            for (std::size_t i = whole; i < x.size(); ++i)
                lanes[0] = std::max(lanes[0], std::fabs(x[i]));
        }
        const float peak = *std::max_element(lanes.begin(), lanes.end());
        if (peak > 1) {
            const float gain = 0.999f / peak;
            for (Samples& x : channels)
                for (float& sample : x)
                    sample *= gain;
        }
    }
    return AudioClip::fromSamples(std::move(channels), rate);
}

} // namespace tq
