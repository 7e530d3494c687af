#include "main/sections/SectionTimeline.hpp"

#include "main/audio/clip/FileError.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <numbers>
#include <set>
#include <unordered_set>

namespace tq {

namespace {

constexpr size_t maximumTimelineSections = 1000;
constexpr uint64_t maximumSourceBytes = 268435456;
constexpr int64_t maximumOutputSamples = 67108864;
constexpr double maximumSeconds = 600;

[[noreturn]] void corrupt() {
    throw FileError(FileError::readCorruptFile);
}

[[noreturn]] void tooLarge() {
    throw FileError(FileError::readTooLarge);
}

bool within(double value, double lowest, double highest) {
    return std::isfinite(value) && value >= lowest && value <= highest;
}

bool allFinite(const Samples& samples) {
    // Summing 0 × x over a block stays 0 for finite x and turns NaN for any NaN or infinity: one
    // test per block instead of a branch per sample.
    constexpr size_t block = 4096;
    const float* data = samples.data();
    for (size_t start = 0; start < samples.size(); start += block) {
        const size_t end = std::min(samples.size(), start + block);
        float sum = 0;
        for (size_t i = start; i < end; ++i)
            sum += data[i] * 0.0f;
        if (sum != 0.0f) return false;
    }
    return true;
}

} // namespace

int64_t roundedSample(double value) {
    const double rounded = std::round(value);
    if (!(rounded > -9.2e18 && rounded < 9.2e18))
        return rounded > 0 ? std::numeric_limits<int64_t>::max() : 0;
    return int64_t(rounded);
}

// SectionSource.

struct SectionSource::Check {
    std::once_flag once;
    bool valid = false;
};

SectionSource::SectionSource(std::vector<Channel> channels, double rate)
    : channels_(std::move(channels)), rate_(rate), check_(std::make_shared<Check>()) {}

int64_t SectionSource::frames() const {
    return channels_.empty() || !channels_.front() ? 0 : int64_t(channels_.front()->size());
}

uint64_t SectionSource::sampleCount() const {
    uint64_t count = 0;
    for (const Channel& channel : channels_)
        count += channel ? channel->size() : 0;
    return count;
}

bool SectionSource::shapeValid() const {
    if (!check_) return false;
    std::call_once(check_->once, [this] {
        if (channels_.empty() || channels_.size() > 16 || frames() < 1) return;
        for (const Channel& channel : channels_)
            if (!channel || int64_t(channel->size()) != frames() || !allFinite(*channel)) return;
        check_->valid = true;
    });
    return check_->valid;
}

bool SectionSource::sameBuffers(const SectionSource& other) const {
    return rate_ == other.rate_ && channels_ == other.channels_;
}

// SectionTimeline.

SectionTimeline::SectionTimeline(const AudioClip& clip, const QString& name) {
    const Uuid source = Uuid::random();
    sources.emplace(source, SectionSource(clip.channels, clip.rate));
    AudioSection section;
    section.source = source;
    section.name = name;
    section.upper = clip.channels.empty() ? 0 : clip.frames();
    sections.push_back(std::move(section));
}

double SectionTimeline::rate() const {
    if (sections.empty()) return 0;
    const auto found = sources.find(sections.front().source);
    return found == sources.end() ? 0 : found->second.rate();
}

size_t SectionTimeline::channelCount() const {
    if (sections.empty()) return 0;
    const auto found = sources.find(sections.front().source);
    return found == sources.end() ? 0 : found->second.channels().size();
}

std::vector<SectionPlacement> SectionTimeline::placements() const {
    std::vector<SectionPlacement> result;
    result.reserve(sections.size());
    const double r = rate();
    const double crossfade = r * crossfadeMS / 1000;
    const int64_t x = std::isfinite(crossfade) && crossfade > 0 && crossfade < 9e18 ? int64_t(crossfade) : 0;
    int64_t end = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        const AudioSection& section = sections[i];
        int64_t overlap = 0;
        if (i > 0 && automatic) {
            const AudioSection& previous = sections[i - 1];
            const bool seamless = previous.source == section.source && previous.upper == section.lower;
            if (!seamless)
                overlap = std::max<int64_t>(0, std::min({section.length() / 2, previous.length() / 2, x}));
        }
        SectionPlacement placement{section, end - overlap, overlap};
        end = placement.start + section.length();
        result.push_back(std::move(placement));
    }
    return result;
}

int64_t SectionTimeline::length() const {
    // The layout without copying sections: the same walk as placements().
    const double crossfade = rate() * crossfadeMS / 1000;
    const int64_t x = std::isfinite(crossfade) && crossfade > 0 && crossfade < 9e18 ? int64_t(crossfade) : 0;
    int64_t end = 0;
    for (size_t i = 0; i < sections.size(); ++i) {
        int64_t overlap = 0;
        if (i > 0 && automatic) {
            const AudioSection& previous = sections[i - 1];
            if (!(previous.source == sections[i].source && previous.upper == sections[i].lower))
                overlap =
                    std::max<int64_t>(0, std::min({sections[i].length() / 2, previous.length() / 2, x}));
        }
        end = end - overlap + sections[i].length();
    }
    return end;
}

void SectionTimeline::validated() const {
    if (sections.empty() || sections.size() > maximumTimelineSections) corrupt();
    {
        std::unordered_set<Uuid> ids;
        ids.reserve(sections.size());
        for (const AudioSection& section : sections)
            if (!ids.insert(section.id).second) corrupt();
    }
    if (!within(crossfadeMS, 0, 1000)) corrupt();
    uint64_t samples = 0;
    for (const auto& [id, source] : sources) {
        if (!within(source.rate(), 8000, 384000) || !source.shapeValid()) corrupt();
        samples += source.sampleCount();
    }
    if (samples > maximumSourceBytes / 4) tooLarge();
    const SectionSource* previous = nullptr;
    for (const AudioSection& section : sections) {
        const auto found = sources.find(section.source);
        if (found == sources.end()) corrupt();
        const SectionSource& source = found->second;
        const int64_t frames = source.frames();
        if (section.lower < 0 || section.upper > frames || section.upper - section.lower < 1) corrupt();
        const int64_t start = section.envelopeStart(), end = section.envelopeEnd();
        if (start < 0 || end <= start || end > frames) corrupt();
        // Fades laid out over a range that does not hold the section would give negative factors.
        if (start > section.lower || end < section.upper) corrupt();
        if (!within(section.gain, -60, 24) || !within(section.fadeIn, 0, 600) ||
            !within(section.fadeOut, 0, 600))
            corrupt();
        if (previous &&
            (previous->rate() != source.rate() || previous->channels().size() != source.channels().size()))
            corrupt();
        previous = &source;
    }
    const int64_t total = length();
    if (double(total) / rate() > maximumSeconds) tooLarge();
    if (total * int64_t(channelCount()) > maximumOutputSamples) tooLarge();
}

AudioClip SectionTimeline::render() const {
    validated();
    const double r = rate();
    const size_t channels = channelCount();
    const int64_t total = length();
    std::vector<Samples> out(channels);
    for (Samples& channel : out) {
        channel = reservedSamples(size_t(total));
        channel.resize(size_t(total));
    }
    const std::vector<SectionPlacement> layout = placements();
    for (const SectionPlacement& placement : layout) {
        const AudioSection& s = placement.section;
        const SectionSource& source = sources.at(s.source);
        const int64_t n = s.length(), start = placement.start, overlap = placement.overlap;
        const int64_t p = s.envelopeStart(), q = s.envelopeEnd(), envelope = q - p;
        const double g = std::pow(10.0, s.gain / 20);
        const int64_t fadeIn = std::min<int64_t>(envelope, int64_t(s.fadeIn * r));
        const int64_t fadeOut = std::min<int64_t>(envelope, int64_t(s.fadeOut * r));
        // Samples j whose fade factors may be below 1: the head up to the end of the fade-in ramp
        // and the tail from the start of the fade-out ramp; in between both factors are exactly 1.
        const int64_t rampedHead = fadeIn >= 2 ? std::clamp<int64_t>(p + fadeIn - 1 - s.lower, 0, n) : 0;
        const int64_t rampedTail = fadeOut >= 2 ? std::clamp<int64_t>(q - fadeOut - s.lower, 0, n) : n;
        const auto factorA = [&](int64_t i) {
            return fadeIn >= 2 ? std::min(1.0, double(i - p) / double(fadeIn - 1)) : 1.0;
        };
        const auto factorB = [&](int64_t i) {
            return fadeOut >= 2 ? std::min(1.0, double((q - 1) - i) / double(fadeOut - 1)) : 1.0;
        };
        for (size_t k = 0; k < channels; ++k) {
            const float* src = source.channels()[k]->data() + s.lower;
            float* dst = out[k].data() + start;
            const auto sample = [&](int64_t j) {
                const int64_t i = s.lower + j;
                return float(double(src[j]) * g * factorA(i) * factorB(i));
            };
            // The crossfade: the incoming section over what the previous one left.
            const int64_t faded = std::min(overlap, n);
            for (int64_t j = 0; j < faded; ++j) {
                const double h = overlap == 1 ? 1.0 : double(j) / double(overlap - 1);
                float f, w;
                if (equalPower) {
                    f = float(std::sin(h * std::numbers::pi * 0.5));
                    w = float(std::cos(h * std::numbers::pi * 0.5));
                } else {
                    f = float(h);
                    w = float(1 - h);
                }
                const float x = sample(j);
                const float mixed = x * f + dst[j] * w;
                dst[j] = mixed;
            }
            const int64_t plainFrom = std::max(faded, rampedHead);
            const int64_t plainTo = std::max(plainFrom, rampedTail);
            for (int64_t j = faded; j < plainFrom; ++j)
                dst[j] = sample(j);
            // Both factors are 1 here, and × 1.0 is exact: only the gain remains.
            if (g == 1.0) {
                std::memcpy(dst + plainFrom, src + plainFrom, size_t(plainTo - plainFrom) * sizeof(float));
            } else {
                for (int64_t j = plainFrom; j < plainTo; ++j)
                    dst[j] = float(double(src[j]) * g);
            }
            for (int64_t j = std::max(plainTo, faded); j < n; ++j)
                dst[j] = sample(j);
        }
    }
    return AudioClip::fromSamples(std::move(out), r);
}

void SectionTimeline::prune() {
    std::set<Uuid> used;
    for (const AudioSection& section : sections)
        used.insert(section.source);
    std::erase_if(sources, [&used](const auto& entry) { return !used.contains(entry.first); });
}

void SectionTimeline::split(int64_t position) {
    const std::vector<SectionPlacement> layout = placements();
    for (size_t k = layout.size(); k-- > 0;) {
        const SectionPlacement& placement = layout[k];
        if (!(placement.start < position && position < placement.end())) continue;
        AudioSection& section = sections[k];
        section.envelopeLower = section.envelopeStart();
        section.envelopeUpper = section.envelopeEnd();
        const int64_t cut = section.lower + (position - placement.start);
        AudioSection second = section;
        second.id = Uuid::random();
        second.lower = cut;
        section.upper = cut;
        sections.insert(sections.begin() + std::ptrdiff_t(k + 1), std::move(second));
        return;
    }
}

std::vector<AudioSection> SectionTimeline::sliced(int64_t from, int64_t to) const {
    std::vector<AudioSection> result;
    for (const SectionPlacement& placement : placements()) {
        const int64_t start = placement.start, end = placement.end();
        const int64_t lo = std::max(start, from), hi = std::min(to, end);
        if (lo >= hi) continue;
        AudioSection piece = placement.section;
        piece.id = Uuid::random();
        piece.lower = placement.section.lower + (lo - start);
        piece.upper = placement.section.lower + (hi - start);
        if (from > start) piece.fadeIn = 0;
        if (to < end) piece.fadeOut = 0;
        result.push_back(std::move(piece));
    }
    return result;
}

std::vector<Cue> SectionTimeline::remap(const std::vector<Cue>& markers, const SectionTimeline& old) const {
    const std::vector<SectionPlacement> before = old.placements(), after = placements();
    const double oldRate = old.rate(), newRate = rate();
    std::vector<Cue> result;
    for (const Cue& marker : markers) {
        const int64_t m = roundedSample(marker.time * oldRate);
        const SectionPlacement* from = nullptr;
        for (size_t k = before.size(); k-- > 0;)
            if (before[k].start <= m && m < before[k].end()) {
                from = &before[k];
                break;
            }
        if (!from) continue;
        const int64_t q = m - from->start + from->section.lower;
        const SectionPlacement* chosen = nullptr;
        for (const SectionPlacement& candidate : after) {
            const AudioSection& s = candidate.section;
            if (s.source != from->section.source || !(s.lower <= q && q < s.upper)) continue;
            if (s.id == from->section.id) {
                chosen = &candidate;
                break;
            }
            if (!chosen) chosen = &candidate;
        }
        if (!chosen) continue;
        Cue moved = marker;
        moved.time = double(q - chosen->section.lower + chosen->start) / newRate;
        result.push_back(std::move(moved));
    }
    return result;
}

std::optional<size_t> SectionTimeline::indexOf(const Uuid& id) const {
    for (size_t i = 0; i < sections.size(); ++i)
        if (sections[i].id == id) return i;
    return std::nullopt;
}

bool SectionTimeline::operator==(const SectionTimeline& other) const {
    if (sections != other.sections || automatic != other.automatic || crossfadeMS != other.crossfadeMS ||
        equalPower != other.equalPower || sources.size() != other.sources.size())
        return false;
    for (const auto& [id, source] : sources) {
        const auto found = other.sources.find(id);
        if (found == other.sources.end() || found->second.rate() != source.rate() ||
            found->second.channels().size() != source.channels().size())
            return false;
        for (size_t k = 0; k < source.channels().size(); ++k)
            if (*source.channels()[k] != *found->second.channels()[k]) return false;
    }
    return true;
}

} // namespace tq
