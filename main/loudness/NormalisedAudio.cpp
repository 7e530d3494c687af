#include "main/loudness/NormalisedAudio.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tq {

namespace {

constexpr int64_t kPoll = 4096;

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

// Multiplies every sample of every channel by `factor`, asking the cancel test every 4096 samples
// of each channel.
bool scale(std::vector<Samples>& channels, float factor, WatchedCancel& cancel) {
    for (Samples& samples : channels) {
        const int64_t n = int64_t(samples.size());
        for (int64_t begin = 0; begin < n; begin += kPoll) {
            if (cancel()) return false;
            const int64_t end = std::min(n, begin + kPoll);
            for (int64_t i = begin; i < end; ++i)
                samples[size_t(i)] *= factor;
        }
    }
    return true;
}

AudioClip asClip(std::vector<Samples> channels, double rate) {
    return AudioClip::fromSamples(std::move(channels), rate);
}

std::vector<Samples> copyChannels(const AudioClip& clip) {
    std::vector<Samples> channels;
    channels.reserve(clip.channelCount());
    for (const Channel& channel : clip.channels) {
        Samples copy = reservedSamples(channel->size());
        copy.assign(channel->begin(), channel->end());
        channels.push_back(std::move(copy));
    }
    return channels;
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

    std::vector<Samples> channels = copyChannels(clip);
    if (removeDC) {
        for (Samples& samples : channels) {
            if (samples.empty()) continue;
            double sum = 0;
            const int64_t n = int64_t(samples.size());
            for (int64_t begin = 0; begin < n; begin += kPoll) {
                if (cancel()) throw cancelledError();
                const int64_t end = std::min(n, begin + kPoll);
                for (int64_t i = begin; i < end; ++i)
                    sum += samples[size_t(i)];
            }
            const float mean = float(sum / double(n));
            for (int64_t begin = 0; begin < n; begin += kPoll) {
                if (cancel()) throw cancelledError();
                const int64_t end = std::min(n, begin + kPoll);
                for (int64_t i = begin; i < end; ++i)
                    samples[size_t(i)] -= mean;
            }
        }
    }
    AudioClip working = asClip(std::move(channels), clip.rate);

    std::optional<AudioReport> before = AudioReport::measureCancellable(working, poll);
    if (!before) throw cancelledError();
    std::optional<double> level;
    if (mode == "LUFS")
        level = before->integrated;
    else if (mode == "RMS")
        level = before->rms;
    else
        level = before->peak;
    if (!level || !(*level > -140))
        throw pluginError("Cannot normalise silence. LUFS needs at least 400 ms of measurable audio.");

    double gain = std::clamp(target - *level, -120.0, 120.0);
    if (mode != "Peak" && !limit) gain = std::min(gain, ceiling - before->peak);

    channels = copyChannels(working);
    if (!scale(channels, float(std::pow(10.0, gain / 20)), cancel)) throw cancelledError();
    working = asClip(std::move(channels), clip.rate);

    if (limit && mode != "Peak") {
        RackEffect limiter(EffectKind::limiter, {{"ceiling", ceiling}});
        working = effectProcessed(working, limiter, poll);
        if (cancel.seen) throw cancelledError();
    }

    if (protectTruePeak) {
        const std::optional<double> truePeak = TruePeakMeter::measure(working, poll);
        if (!truePeak) {
            if (cancel()) throw cancelledError();
            throw pluginError("True-peak protection supports 32\u2013384 kHz finite audio.");
        }
        const double d = ceiling - 0.1 - *truePeak;
        if (d < 0) {
            channels = copyChannels(working);
            if (!scale(channels, float(std::pow(10.0, d / 20)), cancel)) throw cancelledError();
            working = asClip(std::move(channels), clip.rate);
        }
    }

    std::optional<AudioReport> report = AudioReport::measureCancellable(working, poll);
    if (!report) throw cancelledError();

    if (protectTruePeak) {
        const std::optional<double> check = TruePeakMeter::measure(working, poll);
        if (!check || *check > ceiling - 0.099) {
            if (cancel()) throw cancelledError();
            throw pluginError("True-peak output check failed; audio unchanged.");
        }
        report->truePeak = check;
    }
    return NormalisedAudio{std::move(working), std::move(*report), std::move(*before)};
}

} // namespace tq
