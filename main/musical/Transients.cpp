#include "main/musical/Transients.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/musical/MusicalTransform.hpp"

#include <algorithm>
#include <cmath>

namespace tq {

namespace {
constexpr double kBlockSeconds = 0.005;
constexpr double kTransientsSilence = 0.00001;
constexpr float kRise = 1.8f;
constexpr float kDecay = 0.7f;
constexpr double kSpacingSeconds = 0.06;
constexpr std::int64_t kMargin = 16;
} // namespace

std::vector<std::int64_t> transients(const AudioClip& clip, double sensitivity) {
    std::vector<std::int64_t> hits;
    const std::int64_t frames = clip.frames();
    if (clip.channelCount() == 0 || frames == 0) return hits;
    const std::int64_t hop = std::max<std::int64_t>(1, std::int64_t(kBlockSeconds * clip.rate));
    for (const Channel& channel : clip.channels)
        if (std::int64_t(channel->size()) < frames) return hits;

    struct Block {
        float peak;
        std::int64_t position;
    };
    std::vector<Block> blocks;
    blocks.reserve(std::size_t(frames / hop + 1));
    for (std::int64_t start = 0; start < frames; start += hop) {
        const std::int64_t end = std::min(start + hop, frames);
        float peak = 0;
        std::int64_t position = start;
        for (std::int64_t i = start; i < end; ++i) {
            float loudest = 0;
            for (const Channel& channel : clip.channels)
                loudest = std::max(loudest, std::fabs((*channel)[std::size_t(i)]));
            if (loudest > peak) {
                peak = loudest;
                position = i;
            }
        }
        blocks.push_back({peak, position});
    }
    float loudest = 0;
    for (const Block& block : blocks)
        loudest = std::max(loudest, block.peak);

    const double clamped = std::isnan(sensitivity) ? 0.9 : std::clamp(sensitivity, 0.02, 0.9);
    const float threshold = float(clamped) * loudest;
    if (!(threshold > float(kTransientsSilence))) return hits;
    const std::int64_t spacing = std::int64_t(kSpacingSeconds * clip.rate);

    float follower = 0;
    for (const Block& block : blocks) {
        if (block.peak >= threshold && block.peak > kRise * follower &&
            (hits.empty() || block.position - hits.back() > spacing))
            hits.push_back(block.position);
        follower = std::max(block.peak, kDecay * follower);
    }
    return hits;
}

std::int64_t quantisedTarget(std::int64_t position, double rate, const MusicalGrid& grid, double offset,
                             double strength) {
    const double t = double(position) / rate + offset;
    const double g = grid.nearest(t);
    const double moved = (g - t) * strength + t;
    return std::llround((moved - offset) * rate);
}

namespace {

// The pieces of a quantise: piece k runs from sources[k] to sources[k + 1] of the clip and becomes
// targets[k + 1] - targets[k] frames of the result.
struct QuantisePieces {
    std::vector<std::int64_t> sources{0}, targets{0};
};

// Throws the refusals of quantised.
QuantisePieces quantisePieces(std::int64_t frames, std::size_t channels, double rate,
                              const std::vector<std::int64_t>& anchors, const MusicalGrid& grid,
                              double offset, double strength) {
    if (!grid.valid() || !(std::isfinite(strength) && strength >= 0 && strength <= 1))
        throw pluginError("Invalid musical grid.");
    QuantisePieces pieces;
    std::vector<std::int64_t>& sources = pieces.sources;
    std::vector<std::int64_t>& targets = pieces.targets;
    std::vector<std::int64_t> sorted = anchors;
    std::sort(sorted.begin(), sorted.end());
    if (channels > 0) {
        for (std::int64_t anchor : sorted) {
            if (!usableAnchor(anchor, frames)) continue;
            const std::int64_t target = quantisedTarget(anchor, rate, grid, offset, strength);
            if (!(target > targets.back() + kMargin) || !(target < frames - kMargin) ||
                !(anchor > sources.back() + kMargin))
                throw pluginError("Timing anchors would overlap or cross a selection boundary. Use a finer "
                                  "grid, less strength, or adjust the Hit markers.");
            sources.push_back(anchor);
            targets.push_back(target);
        }
    }
    sources.push_back(frames);
    targets.push_back(frames);
    return pieces;
}

} // namespace

std::uint64_t quantisedBytes(std::int64_t frames, std::size_t channels, double rate,
                             const std::vector<std::int64_t>& anchors, const MusicalGrid& grid, double offset,
                             double strength) {
    QuantisePieces pieces;
    try {
        pieces = quantisePieces(frames, channels, rate, anchors, grid, offset, strength);
    } catch (const PluginError&) {
        return 0;
    }
    // One piece is worked on at a time: its copy and its transform beside the whole result.
    std::uint64_t largest = 0;
    for (std::size_t k = 0; k + 1 < pieces.sources.size(); ++k) {
        const std::int64_t length = pieces.sources[k + 1] - pieces.sources[k];
        const std::int64_t wanted = pieces.targets[k + 1] - pieces.targets[k];
        if (wanted <= 0) continue;
        const std::uint64_t copy =
            std::uint64_t(std::max<std::int64_t>(length, 0)) * channels * sizeof(float);
        const std::uint64_t transform =
            musicalTransformBytes(length, channels, rate, double(length) / double(wanted), 0).value_or(0);
        largest = std::max(largest, copy + transform);
    }
    return std::uint64_t(std::max<std::int64_t>(frames, 0)) * channels * sizeof(float) + largest;
}

AudioClip quantised(const AudioClip& clip, const std::vector<std::int64_t>& anchors, const MusicalGrid& grid,
                    double offset, double strength) {
    const std::int64_t frames = clip.frames();
    const QuantisePieces pieces =
        quantisePieces(frames, clip.channelCount(), clip.rate, anchors, grid, offset, strength);
    const std::vector<std::int64_t>& sources = pieces.sources;
    const std::vector<std::int64_t>& targets = pieces.targets;

    std::vector<Samples> output(clip.channelCount());
    for (Samples& samples : output)
        samples = reservedSamples(std::size_t(frames));
    for (std::size_t k = 0; k + 1 < sources.size(); ++k) {
        std::vector<Channel> pieceChannels;
        for (const Channel& channel : clip.channels)
            pieceChannels.push_back(std::make_shared<const Samples>(channel->begin() + sources[k],
                                                                    channel->begin() + sources[k + 1]));
        const AudioClip piece(std::move(pieceChannels), clip.rate);
        const std::int64_t wanted = targets[k + 1] - targets[k];
        if (wanted <= 0) continue;
        const AudioClip stretched = musicalTransform(piece, double(piece.frames()) / double(wanted), 0, true);
        for (std::size_t c = 0; c < output.size(); ++c) {
            const Samples& source = stretched.channel(c);
            const std::int64_t available = std::min<std::int64_t>(wanted, std::int64_t(source.size()));
            output[c].insert(output[c].end(), source.begin(), source.begin() + available);
            // A short piece is held at its last sample rather than leaving the output short.
            const float last = source.empty() ? 0.0f : source.back();
            output[c].insert(output[c].end(), std::size_t(wanted - available), last);
        }
    }
    return AudioClip::fromSamples(std::move(output), clip.rate);
}

} // namespace tq
