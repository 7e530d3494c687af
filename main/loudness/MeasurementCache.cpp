#include "main/loudness/MeasurementCache.hpp"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace tq::MeasurementCache {

namespace {

constexpr size_t kKept = 4;

struct Entry {
    std::vector<std::weak_ptr<const Samples>> buffers;
    double rate = 0;
    AudioReport report;

    bool describes(const AudioClip& clip) const {
        if (buffers.size() != clip.channels.size() || !(rate == clip.rate)) return false;
        for (size_t c = 0; c < buffers.size(); ++c) {
            const std::shared_ptr<const Samples> kept = buffers[c].lock();
            if (!kept || kept != clip.channels[c]) return false;
        }
        return true;
    }
    bool gone() const {
        return std::any_of(buffers.begin(), buffers.end(),
                           [](const auto& buffer) { return buffer.expired(); });
    }
};

std::mutex lock;
std::vector<Entry> entries; // most recent last

} // namespace

std::optional<AudioReport> report(const AudioClip& clip, const CancelTest& cancelled) {
    const bool identifiable = std::all_of(clip.channels.begin(), clip.channels.end(),
                                          [](const Channel& channel) { return channel != nullptr; });
    if (identifiable) {
        std::lock_guard guard(lock);
        for (const Entry& entry : entries)
            if (entry.describes(clip)) {
                // The caller's test is still asked once, as a measurement would ask it first.
                if (cancelled()) return std::nullopt;
                return entry.report;
            }
    }
    std::optional<AudioReport> measured = AudioReport::measureCancellable(clip, cancelled);
    if (!measured || !identifiable) return measured;
    Entry entry{{clip.channels.begin(), clip.channels.end()}, clip.rate, *measured};
    std::lock_guard guard(lock);
    std::erase_if(entries, [](const Entry& kept) { return kept.gone(); });
    if (entries.size() >= kKept) entries.erase(entries.begin());
    entries.push_back(std::move(entry));
    return measured;
}

} // namespace tq::MeasurementCache
