#include "main/loudness/NormalisedAudio.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/loudness/MeasurementCache.hpp"
#include "main/loudness/SampleBufferReuse.hpp"
#include "main/loudness/SideBySide.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace tq {

namespace {

constexpr int64_t kPoll = 4096;
// Below this many samples per channel the two closing measurements run one after the other.
constexpr size_t kParallelSamples = size_t(1) << 20;

PluginError cancelledError() {
    return pluginError("Cancelled");
}

// Remembers whether the caller's test ever answered true: the limiter gives back its input when
// cancelled, which is only told apart from a finished render by this flag.
struct WatchedCancel {
    const CancelTest& test;
    bool seen = false;
    bool operator()() {
        if (!seen && test()) seen = true;
        return seen;
    }
};

// The audio being processed. While `owned` holds its buffers nobody else has seen them, so a gain
// may be applied in place; otherwise they belong to someone else and are only read.
struct Working {
    AudioClip clip;
    std::vector<std::shared_ptr<Samples>> owned;

    static Working of(std::vector<std::shared_ptr<Samples>> buffers, double rate) {
        Working working;
        working.clip = AudioClip(std::vector<Channel>(buffers.begin(), buffers.end()), rate);
        working.owned = std::move(buffers);
        return working;
    }
};

// Runs `pass(c, test)` over every channel, in runs of 4096 samples that each ask `test` first (a
// pass gives false when it stopped there). Channels of long audio run side by side, each on a thread
// of its own; only the calling thread asks the caller's test (the first channel's), the others
// stop once it has answered true. Throws "Cancelled" when it did.
template <class Pass> void everyChannel(size_t count, bool besides, WatchedCancel& cancel, const Pass& pass) {
    const CancelTest poll = [&cancel] { return cancel(); };
    if (!besides || count < 2) {
        for (size_t c = 0; c < count; ++c)
            if (!pass(c, poll)) throw cancelledError();
        return;
    }
    std::atomic<bool> stop{false};
    const CancelTest others = [&stop] { return stop.load(); };
    std::vector<std::thread> threads;
    for (size_t c = 1; c < count; ++c)
        threads.emplace_back([&, c] {
            if (!pass(c, others)) stop = true;
        });
    if (!pass(0, CancelTest([&] {
                  if (!cancel()) return false;
                  stop = true;
                  return true;
              })))
        stop = true;
    for (std::thread& thread : threads)
        thread.join();
    if (stop || cancel()) throw cancelledError();
}

// Applies `step(i)` to every index of a channel of n samples in runs of 4096, asking `test` before
// each run; false when it answered true.
template <class Step> bool runs(int64_t n, const CancelTest& test, const Step& step) {
    for (int64_t begin = 0; begin < n; begin += kPoll) {
        if (test()) return false;
        const int64_t end = std::min(n, begin + kPoll);
        for (int64_t i = begin; i < end; ++i)
            step(size_t(i));
    }
    return true;
}

bool isLong(const AudioClip& clip) {
    return clip.frames() >= int64_t(kParallelSamples);
}

// Writes `transform(sample, channel)` of every sample of `from` into new buffers (taken on the
// calling thread, which holds any SampleBufferReuse).
template <class Transform>
std::vector<std::shared_ptr<Samples>> transformed(const AudioClip& from, WatchedCancel& cancel,
                                                  const Transform& transform) {
    std::vector<std::shared_ptr<Samples>> out;
    out.reserve(from.channelCount());
    for (const Channel& channel : from.channels)
        out.push_back(SampleBufferReuse::take(channel->size()));
    everyChannel(from.channelCount(), isLong(from), cancel, [&](size_t c, const CancelTest& test) {
        const Samples& in = *from.channels[c];
        Samples& samples = *out[c];
        return runs(int64_t(in.size()), test, [&](size_t i) { samples.push_back(transform(in[i], c)); });
    });
    return out;
}

// Multiplies every sample by `factor`: in place when the buffers are the working's own, otherwise
// into new buffers (the gain is applied while they are written, never after a copy).
void scale(Working& working, float factor, WatchedCancel& cancel) {
    if (working.owned.empty()) {
        working =
            Working::of(transformed(working.clip, cancel, [factor](float x, size_t) { return x * factor; }),
                        working.clip.rate);
        return;
    }
    everyChannel(working.owned.size(), isLong(working.clip), cancel, [&](size_t c, const CancelTest& test) {
        Samples& samples = *working.owned[c];
        return runs(int64_t(samples.size()), test, [&](size_t i) { samples[i] *= factor; });
    });
}

} // namespace

NormalisedAudio normalised(const AudioClip& clip, const std::string& mode, double target, double ceiling,
                           bool limit, bool removeDC, bool protectTruePeak, const CancelTest& cancelled) {
    const bool known = mode == "Peak" || mode == "RMS" || mode == "LUFS";
    if (!known || !std::isfinite(target) || target < -60 || target > 0 || !std::isfinite(ceiling) ||
        ceiling < -12 || ceiling > 0)
        throw pluginError(
            "Choose a target from \u221260 to 0 and a sample-peak ceiling from \u221212 to 0 dBFS.");
    if (mode == "LUFS" && clip.channelCount() > 2)
        throw pluginError(
            "Multichannel LUFS needs a speaker layout. Select a mono/stereo channel view, or use "
            "peak/RMS normalisation.");
    WatchedCancel cancel{cancelled};
    const CancelTest poll = [&cancel] { return cancel(); };
    if (cancel()) throw cancelledError();

    // The input itself until something changes it: its buffers are only read, and a measurement
    // of them made before (by the caller, or by an earlier normalisation) is taken as it stands.
    Working working{clip, {}};
    if (removeDC) {
        std::vector<float> means(clip.channelCount(), 0.0f);
        everyChannel(clip.channelCount(), isLong(clip), cancel, [&](size_t c, const CancelTest& test) {
            const Samples& samples = *clip.channels[c];
            if (samples.empty()) return true;
            double sum = 0;
            if (!runs(int64_t(samples.size()), test, [&](size_t i) { sum += samples[i]; })) return false;
            means[c] = float(sum / double(samples.size()));
            return true;
        });
        // Subtracting a mean of exactly zero changes no sample.
        if (std::any_of(means.begin(), means.end(), [](float mean) { return mean != 0.0f; }))
            working = Working::of(
                transformed(clip, cancel, [&means](float x, size_t c) { return x - means[c]; }), clip.rate);
    }

    std::optional<AudioReport> before = working.owned.empty()
                                            ? MeasurementCache::report(working.clip, poll)
                                            : AudioReport::measureCancellable(working.clip, poll);
    if (!before) throw cancelledError();
    std::optional<double> level;
    if (mode == "LUFS")
        level = before->integrated;
    else if (mode == "RMS")
        level = before->rms;
    else
        level = before->peak;
    // Samples within a few dB of the largest float overflow the K-weighting's 32-bit stages: the
    // loudness comes out empty as for silence, though the audio is as loud as a file can hold.
    // No gain within reach brings such audio to any target, in any mode.
    if (before->peak > kMeasurablePeakDB) throw pluginError(kTooLoudMessage);
    if (!level || !(*level > -140))
        throw pluginError("Cannot normalise silence. LUFS needs at least 400 ms of measurable audio.");

    double gain = std::clamp(target - *level, -120.0, 120.0);
    if (mode != "Peak" && !limit) gain = std::min(gain, ceiling - before->peak);
    scale(working, float(std::pow(10.0, gain / 20)), cancel);

    if (limit && mode != "Peak") {
        RackEffect limiter(EffectKind::limiter, {{"ceiling", ceiling}});
        AudioClip limited = effectProcessed(working.clip, limiter, poll);
        if (cancel.seen) throw cancelledError();
        working = Working{std::move(limited), {}};
    }

    // On long audio the report is measured beside the true peak: both only read the audio, and
    // unless the protection then changes it, that report is the final one.
    const bool besides = isLong(working.clip);
    const auto alongside = [&](const auto& here, const auto& there) {
        if (!besides) {
            here(poll);
            there(poll);
        } else if (!sideBySide(poll, here, there)) {
            throw cancelledError();
        }
    };

    std::optional<AudioReport> report;
    std::optional<double> truePeak;
    bool rescaled = false;
    if (protectTruePeak) {
        // A rate the meter refuses gives no reading at once: then nothing runs beside it.
        if (besides && TruePeakMeter::measures(working.clip.rate))
            alongside([&](const CancelTest& test) { truePeak = TruePeakMeter::measure(working.clip, test); },
                      [&](const CancelTest& test) {
                          report = AudioReport::measureCancellable(working.clip, test);
                      });
        else
            truePeak = TruePeakMeter::measure(working.clip, poll);
        if (!truePeak) {
            if (cancel()) throw cancelledError();
            throw pluginError("True-peak protection supports 32\u2013384 kHz finite audio.");
        }
        const double d = ceiling - 0.1 - *truePeak;
        if (d < 0) {
            scale(working, float(std::pow(10.0, d / 20)), cancel);
            rescaled = true;
            report.reset();
        }
    }

    // The output check reads the final audio again only when the protection changed it; otherwise
    // the true peak measured above is already its reading.
    std::optional<double> check = truePeak;
    if (rescaled)
        alongside(
            [&](const CancelTest& test) { report = AudioReport::measureCancellable(working.clip, test); },
            [&](const CancelTest& test) { check = TruePeakMeter::measure(working.clip, test); });
    else if (!report)
        report = AudioReport::measureCancellable(working.clip, poll);
    if (!report) throw cancelledError();

    if (protectTruePeak) {
        if (!check || *check > ceiling - 0.099) {
            if (cancel()) throw cancelledError();
            throw pluginError("True-peak output check failed; audio unchanged.");
        }
        report->truePeak = check;
    }
    return NormalisedAudio{std::move(working.clip), std::move(*report), std::move(*before)};
}

} // namespace tq
