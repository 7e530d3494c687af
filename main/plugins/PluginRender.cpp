#include "main/plugins/PluginRender.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace tq {

namespace {

constexpr std::uint32_t kChunk = 4096;
constexpr int kAttempts = 33;

// The player: the clip once from its start, then silence for as long as the unit asks.
class ClipPlayer final : public UnitInput {
  public:
    explicit ClipPlayer(const AudioClip& clip) : clip_(clip) {}
    void pull(float* const* channels, std::uint32_t frames) override {
        const std::int64_t length = clip_.frames();
        const std::int64_t available = std::clamp<std::int64_t>(length - position_, 0, frames);
        for (std::size_t c = 0; c < clip_.channelCount(); ++c) {
            const float* source = clip_.channel(c).data() + std::min(position_, length);
            std::copy_n(source, available, channels[c]);
            std::fill(channels[c] + available, channels[c] + frames, 0.0f);
        }
        position_ += frames;
    }

  private:
    const AudioClip& clip_;
    std::int64_t position_ = 0;
};

// Releases the unit however the render ends.
struct Attachment {
    EffectUnit& unit;
    ~Attachment() { unit.detach(); }
};

// Latency in seconds to whole frames, rounded up. A plug-in that reports whole frames arrives
// here as frames / rate; the product can land a hair above the whole number, which must not
// cost a frame.
std::int64_t latencyFrames(double seconds, double rate) {
    const double frames = seconds * rate;
    const double nearest = std::round(frames);
    if (std::fabs(frames - nearest) <= 1e-9 * std::max(1.0, nearest)) return std::int64_t(nearest);
    return std::int64_t(std::ceil(frames));
}

} // namespace

AudioClip renderAudioUnit(const AudioClip& clip, EffectUnit& unit, std::optional<std::int64_t> outputFrames) {
    const std::size_t channels = clip.channelCount();
    const std::uint32_t maxFrames = std::numeric_limits<std::uint32_t>::max();
    bool supported = channels >= 1 && channels <= 2 && std::isfinite(clip.rate) && clip.rate > 0;
    for (std::size_t c = 0; supported && c < channels; ++c)
        supported = clip.channels[c] && clip.channels[c]->size() == clip.channels[0]->size();
    if (!supported || clip.channels[0]->empty() || clip.channels[0]->size() > maxFrames ||
        (outputFrames && *outputFrames > std::int64_t(maxFrames)))
        throw pluginError("Unsupported source format.");
    if (unit.inputBusCount() != 1 || unit.outputBusCount() != 1)
        throw pluginError("Only single-input, single-output effects are supported; sidechains and "
                          "instruments need separate routing.");
    if (!unit.attach()) throw pluginError("Effect is in use elsewhere.");
    Attachment attachment{unit};
    const std::string name = unit.name();
    {
        PluginCall call(name, pluginDeadlines().load);
        unit.setFormat(clip.rate, std::uint32_t(channels));
    }

    const std::int64_t wanted = outputFrames.value_or(clip.frames());
    std::vector<std::vector<float>> output, result;
    std::vector<float*> rows;
    try {
        output.assign(channels, std::vector<float>(kChunk, 0.0f));
        // Huge-page backed: first touch of fresh pages is most of the cost of a long render.
        for (std::size_t c = 0; c < channels; ++c)
            result.push_back(reservedSamples(std::size_t(std::max<std::int64_t>(wanted, 0))));
    } catch (const std::bad_alloc&) {
        throw pluginError("Could not allocate audio buffers.");
    } catch (const std::length_error&) {
        throw pluginError("Could not allocate audio buffers.");
    }
    for (auto& row : output)
        rows.push_back(row.data());

    {
        PluginCall call(name, pluginDeadlines().load);
        unit.reset();
    }
    ClipPlayer player(clip);

    double seconds = unit.latency();
    if (seconds < 0) seconds = 0;
    const double limit = std::floor(10 * clip.rate);
    if (!std::isfinite(seconds) || seconds * clip.rate > limit + 1)
        throw pluginError("Effect latency exceeds 10 seconds.");
    const std::int64_t latency = latencyFrames(seconds, clip.rate);
    if (double(latency) > limit) throw pluginError("Effect latency exceeds 10 seconds.");

    const std::int64_t total = latency + wanted;
    std::int64_t done = 0;
    // A job given up (cancelled, or past a deadline) stops at the next block.
    const PluginWatch* watch = currentPluginWatch();
    while (done < total) {
        if (watch && watch->abandoned) throw pluginError("The render was cancelled.");
        const std::uint32_t chunk = std::uint32_t(std::min<std::int64_t>(kChunk, total - done));
        int retries = 0;
        for (;;) {
            std::uint32_t produced = 0;
            UnitRenderStatus status;
            {
                PluginCall call(name, pluginDeadlines().block);
                status = unit.render(chunk, rows.data(), player, produced);
            }
            if (status == UnitRenderStatus::cannotDoInCurrentContext) {
                if (++retries >= kAttempts)
                    throw pluginError("Effect repeatedly declined offline rendering.");
                continue;
            }
            if (status == UnitRenderStatus::error)
                throw pluginError("Audio engine reported a rendering error.");
            if (status != UnitRenderStatus::success &&
                status != UnitRenderStatus::insufficientDataFromInputNode)
                throw pluginError("Unsupported rendering status.");
            if (produced == 0) {
                if (retries == kAttempts - 1) throw pluginError("Effect produced no audio.");
                ++retries;
                continue;
            }
            const std::int64_t n = std::min(produced, chunk);
            const std::int64_t skip = std::clamp<std::int64_t>(latency - done, 0, n);
            for (std::size_t c = 0; c < channels; ++c)
                result[c].insert(result[c].end(), output[c].begin() + skip, output[c].begin() + n);
            done += n;
            break;
        }
    }

    for (const auto& row : result) {
        if (std::int64_t(row.size()) != wanted) throw pluginError("Effect returned invalid audio.");
        for (float sample : row)
            if (!std::isfinite(sample)) throw pluginError("Effect returned invalid audio.");
    }
    return AudioClip::fromSamples(std::move(result), clip.rate);
}

} // namespace tq
