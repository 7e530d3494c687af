#pragma once
// AudioClip: the one audio value of the application. Channels are shared immutable buffers, so a
// copy of a clip copies no samples and an edit replaces only the channels it writes; undo steps
// and caches hold references (caches may key on buffer identity). Every operation is a pure
// function returning a new clip; any thread may call them.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq {

struct EnvelopePoint;
enum class FadeShape;

// What a peak normalisation says of audio too quiet for any gain to bring up.
inline constexpr const char* kTooQuietToNormaliseMessage = "The selection is too quiet to normalise.";

using Samples = std::vector<float>;
using Channel = std::shared_ptr<const Samples>;

// An empty sample vector with room for `capacity` samples. Large buffers are marked for huge
// pages, which makes their first touch many times cheaper than page by page; every edit and
// reader that makes a long channel should start from here.
Samples reservedSamples(size_t capacity);

// A closed range of seconds.
struct TimeRange {
    double lower = 0;
    double upper = 0;
};

// A half-open range of sample indices.
struct FrameRange {
    int64_t start = 0;
    int64_t end = 0;
    int64_t count() const { return end - start; }
    bool empty() const { return end <= start; }
    bool operator==(const FrameRange&) const = default;
};

class AudioClip {
  public:
    std::vector<Channel> channels;
    double rate = 44100;

    AudioClip() = default;
    AudioClip(std::vector<Channel> channels, double rate) : channels(std::move(channels)), rate(rate) {}
    // Takes ownership of plain sample vectors.
    static AudioClip fromSamples(std::vector<Samples> samples, double rate);

    int64_t frames() const { return channels.empty() ? 0 : int64_t(channels.front()->size()); }
    double duration() const { return double(frames()) / rate; }
    size_t channelCount() const { return channels.size(); }
    const Samples& channel(size_t index) const { return *channels[index]; }

    FrameRange bounds(const std::optional<TimeRange>& range) const;
    // One of the basic operations ("Gain", "Fade in", "Fade out", "Normalise", "Silence",
    // "Reverse") over the range; an unknown name gives the clip unchanged. "Normalise" of a range
    // whose peak is too small for any float gain to reach -1 dBFS throws PluginError with
    // kTooQuietToNormaliseMessage; a silent range is left unchanged.
    AudioClip processed(const std::optional<TimeRange>& range, const std::string& operation,
                        double amount) const;
    AudioClip trim(const TimeRange& range) const;
    AudioClip faded(const std::optional<TimeRange>& range, bool fadeIn, double duration,
                    FadeShape shape) const;
    AudioClip enveloped(const std::optional<TimeRange>& range, const std::vector<EnvelopePoint>& points,
                        bool smooth) const;
    std::optional<AudioClip> removing(const TimeRange& range) const;
    std::optional<AudioClip> inserting(const AudioClip& clip, double at) const;

    static AudioClip demo();
    static std::string timeString(double seconds);

    // The clip as the bytes of a complete RIFF/WAVE file: 32-bit float (floatSamples) or 16-bit
    // PCM, the extensible format from three channels, and the private chunk "tqaf" holding
    // `spatialTag` when one is given. Throws PluginError for a clip whose header fields would not
    // fit (more than 4 GiB of data, a rate outside 1...4294967295 Hz, too many channels).
    std::vector<uint8_t> wav(bool floatSamples,
                             const std::optional<std::string>& spatialTag = std::nullopt) const;

    // How writeWav puts the file in place: files users keep go through a temporary sibling and a
    // rename (atomic), so a failure leaves the old file untouched; scratch files that nobody else
    // reads yet may be written straight to their name (inPlace).
    enum class WavWrite { atomic, inPlace };
    // Writes the same bytes as wav() to `file`, streamed block by block so no copy of the whole
    // file is held in memory. The clip is checked first: a clip wav() refuses throws the same
    // PluginError before anything is created. Write failures throw PluginError and leave no
    // partial file behind.
    void writeWav(const std::filesystem::path& file, bool floatSamples,
                  const std::optional<std::string>& spatialTag = std::nullopt,
                  WavWrite mode = WavWrite::atomic) const;

    // Reads an audio file: Ogg/Opus through the Ogg helper, everything else through the platform
    // reader, as 32-bit float at the file's own rate. Throws on every failure; never returns a
    // partial clip. `progress` gets fractions 0...1, at most once per whole percent, on the
    // caller's thread. `background`: the read yields to the rest of the program, mapping its
    // memory as it writes it instead of on a second thread ahead of it. Defined in main/audio/io
    // (link tq_audio_io).
    static AudioClip read(const std::filesystem::path& file, const std::function<void(double)>& progress = {},
                          bool background = false);
};

} // namespace tq
