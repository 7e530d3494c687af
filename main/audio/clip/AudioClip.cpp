#include "main/audio/clip/AudioClip.hpp"

#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>
#include <sys/mman.h>

namespace tq {

namespace {

// Copies a channel so that an edit can write its range in place; the untouched samples come
// along in the same single copy.
std::vector<float> copyOf(const Samples& source) {
    return std::vector<float>(source.begin(), source.end());
}

// A product of seconds and a rate as a frame count: truncated toward zero, with values that are
// not finite or beyond the integer range pinned (callers never pass them; this keeps them harmless).
int64_t truncatedFrames(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64_t>::max() / 2;
    if (value <= -9.2e18) return std::numeric_limits<int64_t>::min() / 2;
    return int64_t(value);
}

} // namespace

Samples reservedSamples(size_t capacity) {
    Samples out;
    out.reserve(capacity);
    constexpr uintptr_t hugePage = uintptr_t(2) << 20;
    if (capacity * sizeof(float) >= 2 * hugePage) {
        // Only the whole huge pages inside the buffer; a refusal just leaves ordinary pages.
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(out.data()) + hugePage - 1) & ~(hugePage - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(out.data() + capacity)) & ~(hugePage - 1);
        if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
    return out;
}

AudioClip AudioClip::fromSamples(std::vector<Samples> samples, double rate) {
    std::vector<Channel> channels;
    channels.reserve(samples.size());
    for (auto& channel : samples)
        channels.push_back(std::make_shared<const Samples>(std::move(channel)));
    return AudioClip(std::move(channels), rate);
}

FrameRange AudioClip::bounds(const std::optional<TimeRange>& range) const {
    const int64_t count = frames();
    if (channels.empty() || count == 0 || !(std::isfinite(rate) && rate > 0)) return {0, 0};
    auto sample = [&](double t) -> int64_t {
        if (!(t > 0)) return 0;
        if (t >= double(count) / rate) return count;
        double x = t * rate;
        // A time computed as index / rate may multiply back to a hair below the index; snap it.
        double r = std::round(x);
        if (std::fabs(x - r) <= std::max(std::fabs(x), 1.0) * 2.220446049250313e-16 * 4) x = r;
        return std::clamp<int64_t>(int64_t(x), 0, count);
    };
    int64_t lo = range ? sample(range->lower) : 0;
    int64_t hi = range ? sample(range->upper) : sample(double(count) / rate);
    int64_t start = std::clamp<int64_t>(lo, 0, count - 1);
    int64_t end = std::max(std::min(hi, count), start + 1);
    return {start, end};
}

AudioClip AudioClip::processed(const std::optional<TimeRange>& range, const std::string& operation,
                               double amount) const {
    if (channels.empty()) return *this;
    const FrameRange b = bounds(range);
    if (b.empty()) return *this;
    const int64_t start = b.start, end = b.end, n = b.count();

    enum class Op { gain, fadeIn, fadeOut, normalise, silence, reverse };
    Op op;
    if (operation == "Gain")
        op = Op::gain;
    else if (operation == "Fade in")
        op = Op::fadeIn;
    else if (operation == "Fade out")
        op = Op::fadeOut;
    else if (operation == "Normalise")
        op = Op::normalise;
    else if (operation == "Silence")
        op = Op::silence;
    else if (operation == "Reverse")
        op = Op::reverse;
    else
        return *this;

    float scale = 1;
    if (op == Op::gain) {
        scale = float(std::pow(10.0, amount / 20));
    } else if (op == Op::normalise) {
        float peak = 0;
        for (const auto& channel : channels) {
            const float* data = channel->data();
            for (int64_t k = start; k < end; ++k)
                peak = std::max(peak, std::fabs(data[k]));
        }
        if (!(peak > 0)) return *this;
        // The gain is worked out in double: a peak far below full scale (a subnormal one) asks for
        // more gain than a float holds, and an infinite gain turns every zero sample into NaN.
        const double gain = double(0.8912509f) / double(peak);
        if (!(gain <= double(std::numeric_limits<float>::max())))
            throw pluginError(kTooQuietToNormaliseMessage);
        scale = float(gain);
    }
    const float rampDenominator = float(std::max<int64_t>(n - 1, 1));

    AudioClip result;
    result.rate = rate;
    result.channels.reserve(channels.size());
    for (const auto& channel : channels) {
        std::vector<float> out = copyOf(*channel);
        float* data = out.data();
        switch (op) {
        case Op::gain:
        case Op::normalise:
            for (int64_t k = start; k < end; ++k)
                data[k] = scale * data[k];
            break;
        case Op::fadeIn:
            for (int64_t k = start; k < end; ++k)
                data[k] *= float(k - start) / rampDenominator;
            break;
        case Op::fadeOut:
            for (int64_t k = start; k < end; ++k)
                data[k] *= 1 - float(k - start) / rampDenominator;
            break;
        case Op::silence:
            std::fill(data + start, data + end, 0.0f);
            break;
        case Op::reverse:
            std::reverse(data + start, data + end);
            break;
        }
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return result;
}

AudioClip AudioClip::trim(const TimeRange& range) const {
    if (channels.empty()) return AudioClip({}, rate);
    const FrameRange b = bounds(range);
    if (b.start == 0 && b.end == frames()) return *this;
    AudioClip result;
    result.rate = rate;
    for (const auto& channel : channels) {
        Samples out = reservedSamples(size_t(b.count()));
        out.insert(out.end(), channel->begin() + b.start, channel->begin() + b.end);
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return result;
}

AudioClip AudioClip::faded(const std::optional<TimeRange>& range, bool fadeIn, double duration,
                           FadeShape shape) const {
    const FrameRange b = bounds(range);
    if (b.empty()) return *this;
    const int64_t n = b.count();
    const int64_t len = std::min(n, truncatedFrames(duration * rate));
    const int64_t count = std::max<int64_t>(len, 1);
    const int64_t regionStart = fadeIn ? b.start : b.end - count;

    auto gainAt = [&](int64_t j) {
        double r;
        if (len < 2) {
            r = fadeIn ? 0 : 1;
        } else {
            const double ramp = double(j) / double(count - 1);
            r = std::clamp(fadeIn ? ramp : 1 - ramp, 0.0, 1.0);
        }
        return float(fadeCurve(shape, r));
    };

    std::vector<std::vector<float>> outs;
    outs.reserve(channels.size());
    for (const auto& channel : channels)
        outs.push_back(copyOf(*channel));
    // The shaped gains go block by block into a small buffer and then onto every channel, so the
    // curve is computed once per frame whatever the channel count.
    std::array<float, 4096> gains;
    for (int64_t blockStart = 0; blockStart < count; blockStart += int64_t(gains.size())) {
        const int64_t blockCount = std::min<int64_t>(count - blockStart, int64_t(gains.size()));
        for (int64_t j = 0; j < blockCount; ++j)
            gains[size_t(j)] = gainAt(blockStart + j);
        for (auto& out : outs) {
            float* data = out.data() + regionStart + blockStart;
            for (int64_t j = 0; j < blockCount; ++j)
                data[j] *= gains[size_t(j)];
        }
    }

    AudioClip result;
    result.rate = rate;
    for (auto& out : outs)
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    return result;
}

AudioClip AudioClip::enveloped(const std::optional<TimeRange>& range,
                               const std::vector<EnvelopePoint>& points, bool smooth) const {
    if (points.size() < 2) return *this;
    std::vector<EnvelopePoint> sorted = points;
    // NaN times sort last so the comparison stays a strict weak order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const EnvelopePoint& a, const EnvelopePoint& b) {
        if (std::isnan(a.time)) return false;
        if (std::isnan(b.time)) return true;
        return a.time < b.time;
    });
    const FrameRange b = bounds(range);
    if (b.empty()) return *this;
    const int64_t start = b.start, end = b.end;
    const double denominator = double(std::max<int64_t>(b.count() - 1, 1));
    const size_t lastSegment = sorted.size() - 2;

    std::vector<std::vector<float>> outs;
    outs.reserve(channels.size());
    for (const auto& channel : channels)
        outs.push_back(copyOf(*channel));

    // Gains go block by block into a small buffer and then onto every channel, so the segment
    // search and the shaping run once per frame and the channel data streams through once.
    constexpr int64_t blockFrames = 4096;
    std::array<float, blockFrames> gains;
    size_t k = 0;
    for (int64_t blockStart = start; blockStart < end; blockStart += blockFrames) {
        const int64_t blockEnd = std::min(end, blockStart + blockFrames);
        for (int64_t i = blockStart; i < blockEnd; ++i) {
            const double pos = double(i - start) / denominator;
            while (k < lastSegment && pos > sorted[k + 1].time)
                ++k;
            const EnvelopePoint& a = sorted[k];
            const EnvelopePoint& z = sorted[k + 1];
            const double u = std::clamp((pos - a.time) / std::max(z.time - a.time, 0.000001), 0.0, 1.0);
            const double v = a.progress(u, smooth);
            gains[size_t(i - blockStart)] = float((1 - v) * a.gain + v * z.gain);
        }
        for (auto& out : outs) {
            float* data = out.data() + blockStart;
            for (int64_t i = 0; i < blockEnd - blockStart; ++i)
                data[i] *= gains[size_t(i)];
        }
    }

    AudioClip result;
    result.rate = rate;
    for (auto& out : outs)
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    return result;
}

std::optional<AudioClip> AudioClip::removing(const TimeRange& range) const {
    if (channels.empty()) return std::nullopt;
    const FrameRange b = bounds(range);
    if (b.empty() || b.count() >= frames()) return std::nullopt;
    const int64_t count = frames();
    AudioClip result;
    result.rate = rate;
    for (const auto& channel : channels) {
        Samples out = reservedSamples(size_t(count - b.count()));
        out.insert(out.end(), channel->begin(), channel->begin() + b.start);
        out.insert(out.end(), channel->begin() + b.end, channel->begin() + count);
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return result;
}

std::optional<AudioClip> AudioClip::inserting(const AudioClip& clip, double at) const {
    if (clip.rate != rate || clip.channels.size() != channels.size()) return std::nullopt;
    if (channels.empty()) return AudioClip({}, rate);
    const int64_t count = frames();
    const int64_t position = std::clamp<int64_t>(truncatedFrames(at * rate), 0, count);
    AudioClip result;
    result.rate = rate;
    for (size_t c = 0; c < channels.size(); ++c) {
        const Samples& own = *channels[c];
        const Samples& inserted = *clip.channels[c];
        Samples out = reservedSamples(own.size() + inserted.size());
        out.insert(out.end(), own.begin(), own.begin() + position);
        out.insert(out.end(), inserted.begin(), inserted.end());
        out.insert(out.end(), own.begin() + position, own.end());
        result.channels.push_back(std::make_shared<const Samples>(std::move(out)));
    }
    return result;
}

AudioClip AudioClip::demo() {
    constexpr double sampleRate = 44100;
    constexpr int64_t count = 793800;
    constexpr double notes[] = {164.81, 196.0, 220.0, 146.83};
    constexpr double phases[] = {0, 0.15};
    std::vector<Samples> samples;
    for (double phase : phases) {
        Samples out(count);
        uint32_t s = 42;
        double m = 0;
        for (int64_t i = 0; i < count; ++i) {
            const double t = double(i) / sampleRate;
            const double f = notes[std::min(int(std::floor(t / 4.5)), 3)];
            const double w = 2 * std::numbers::pi * f;
            const double e = std::sin(2.4 * t) * 0.5 + 0.5;
            const double env = e * e * e;
            const double tone = 0.1 * env * std::sin(2 * w * t) + 0.2 * std::sin(w * t + phase) +
                                0.05 * env * std::sin(3 * w * t);
            const double level = std::min((18 - t) * 0.5, std::min(t / 1.5, 1.0));
            s = s * 1664525u + 1013904223u;
            m = m * 0.96 + (double(s) / 4294967295.0 - 0.5) * 0.04;
            out[size_t(i)] = float((m * 0.22 + tone) * level);
        }
        samples.push_back(std::move(out));
    }
    return fromSamples(std::move(samples), sampleRate);
}

std::string AudioClip::timeString(double seconds) {
    if (!(seconds > 0)) seconds = 0;
    // Beyond the integer range the minutes are pinned; callers never pass such values.
    const int64_t whole = seconds < 9.2e18 ? int64_t(seconds) : std::numeric_limits<int64_t>::max();
    const int64_t minutes = whole / 60;
    const double rest = std::fmod(seconds, 60.0);

    std::string text = std::to_string(minutes);
    if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
    text.push_back(':');
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, rest, std::chars_format::fixed, 3);
    std::string secondsText = error == std::errc() ? std::string(buffer, end) : std::string("0.000");
    if (secondsText.size() < 6) secondsText.insert(0, 6 - secondsText.size(), '0');
    return text + secondsText;
}

} // namespace tq
