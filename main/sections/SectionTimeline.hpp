#pragma once
// The section arrangement of a document: sections of immutable source recordings laid end to end,
// with automatic crossfades between neighbours that do not continue each other. A plain value:
// copying a timeline copies its section list and shares every source's channel buffers, so an edit
// (copy, change, prune, validate) never touches samples; only render() reads them.
//
// Rendering is deterministic bit for bit (products in double precision rounded once to 32 bits,
// crossfades in 32-bit floats with their weights rounded first): the project reader renders a
// stored arrangement and compares it with the stored edited audio sample for sample.
//
// Limits (validated): 1 to 1000 sections, 1 to 16 channels, 8 to 384 kHz, at most 256 MiB of source
// samples, at most 600 s and 67,108,864 samples of output. validated() throws the corrupt-file
// FileError, or the too-large one for the two size limits, with no message of its own.
//
// Any thread; a value is not shared between threads while it changes. A source's shape and
// finiteness check runs once per source and is remembered (thread-safe), so validating an edit of
// a long arrangement costs a walk over its sections, not over its samples.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/waveform/Cue.hpp"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tq {

// One source recording: shared immutable channels at a rate. Never changed once made.
class SectionSource {
  public:
    SectionSource() = default;
    SectionSource(std::vector<Channel> channels, double rate);

    const std::vector<Channel>& channels() const { return channels_; }
    double rate() const { return rate_; }
    // Samples of the first channel (0 without channels).
    int64_t frames() const;
    // Samples of all channels together.
    uint64_t sampleCount() const;
    // 1 to 16 channels, a first channel of at least one sample, every channel as long as it and
    // every sample finite. Computed on first use and remembered by every copy.
    bool shapeValid() const;
    // Whether two sources hold the same buffers at the same rate (not a sample comparison).
    bool sameBuffers(const SectionSource& other) const;

  private:
    struct Check;
    std::vector<Channel> channels_;
    double rate_ = 0;
    std::shared_ptr<Check> check_;
};

struct AudioSection {
    Uuid id = Uuid::random();
    // Key of its source in the timeline's sources.
    Uuid source;
    QString name;
    // The source range [lower, upper) in samples.
    int64_t lower = 0;
    int64_t upper = 0;
    double gain = 0;    // dB
    double fadeIn = 0;  // seconds
    double fadeOut = 0; // seconds
    // The source range over which the fades are laid out; absent means lower (upper). A split
    // keeps it, so both pieces render the fades of the whole.
    std::optional<int64_t> envelopeLower;
    std::optional<int64_t> envelopeUpper;

    int64_t length() const { return upper - lower; }
    int64_t envelopeStart() const { return envelopeLower.value_or(lower); }
    int64_t envelopeEnd() const { return envelopeUpper.value_or(upper); }
    bool operator==(const AudioSection&) const = default;
};

// One section as laid on the timeline: computed, never stored.
struct SectionPlacement {
    AudioSection section;
    int64_t start = 0;
    // Samples shared with the end of the previous section (its crossfade); 0 for the first and
    // for seamless joins.
    int64_t overlap = 0;
    int64_t end() const { return start + section.length(); }
};

class SectionTimeline {
  public:
    std::map<Uuid, SectionSource> sources;
    std::vector<AudioSection> sections;
    bool automatic = true;
    double crossfadeMS = 5;
    bool equalPower = false;

    SectionTimeline() = default;
    // One new source holding the clip's channels and rate, and one section over all of it named
    // `name`. Renders to the clip sample for sample.
    SectionTimeline(const AudioClip& clip, const QString& name);

    // The rate and channel count of the first section's source (0 without one).
    double rate() const;
    size_t channelCount() const;
    std::vector<SectionPlacement> placements() const;
    // Samples of the rendered arrangement.
    int64_t length() const;

    void validated() const;
    AudioClip render() const;
    // Drops every source that no section uses.
    void prune();
    // Splits the section that holds timeline sample `position` strictly inside (the later one in a
    // crossfade); the halves join seamlessly, so the audio stays the same.
    void split(int64_t position);
    // The parts of the arrangement in timeline samples [from, to), as new sections; fades on cut
    // sides become 0.
    std::vector<AudioSection> sliced(int64_t from, int64_t to) const;
    // `markers` placed on `old`, moved to where their source audio lies in this timeline; markers
    // on audio this timeline no longer holds are dropped.
    std::vector<Cue> remap(const std::vector<Cue>& markers, const SectionTimeline& old) const;

    // The index of the section with that identity, if any.
    std::optional<size_t> indexOf(const Uuid& id) const;

    bool operator==(const SectionTimeline& other) const;
};

// Seconds × rate as a sample position: the nearest integer, halves away from zero.
int64_t roundedSample(double value);

} // namespace tq
