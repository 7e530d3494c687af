#pragma once
// Project: one document whole, as a project file holds it: its name, the audio as opened and as
// edited, and every per-document setting that travels with it. The file is a binary property list
// whose root dictionary holds the keys below in this order; the four audio keys are required, the
// others are written only when they hold a value. Readers find keys by name, ignore keys they do
// not know, and take a missing optional key as absent.
//
// The sample arrays are streamed by BinaryPlist; the nested values go through their own keyed
// coders on PlistContainer, but for the section arrangement's samples, which stream too.
//
// A file holds at most projectSizeLimit bytes, on writing and on reading. Reading and writing do
// file work on the caller's thread; any thread may call them.
#include "main/analysis/SourceAudioFormat.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/bench/BenchSnapshot.hpp"
#include "main/documents/PlistValue.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/sections/SectionTimeline.hpp"
#include "main/waveform/Cue.hpp"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

class BinaryPlistReader;

// 2^29 − 1 bytes.
inline constexpr std::uint64_t projectSizeLimit = 536870911;

struct Project {
    // Told how far a read or a write has come, from 0 to 1, now and then on the working thread; it
    // may throw to stop the work, and the exception passes to the caller.
    using Progress = std::function<void(double fraction)>;

    QString name;
    // Hz, of both audio arrays.
    double rate = 44100;
    std::vector<Channel> original;
    std::vector<Channel> edited;
    std::optional<std::vector<RackEffect>> rack;
    std::optional<FadeShape> fadeShape;
    std::optional<double> fadeDuration;
    std::optional<std::vector<EnvelopePoint>> envelope;
    std::optional<bool> rackTail;
    std::optional<SourceAudioFormat> sourceFormat;
    std::optional<SpatialFormat> spatialFormat;
    std::optional<std::vector<Cue>> markers;
    std::optional<SectionTimeline> sections;
    std::optional<MusicalGrid> music;
    std::optional<bool> rackBypassed;
    std::optional<QString> rackName;
    // The compare-bench snapshots; written only when there are any.
    std::optional<std::vector<BenchSnapshot>> bench;
    std::optional<std::vector<RackEffect>> directEffects;
    // Set by reading when the file held an arrangement that did not decode, validate, render or
    // match "edited": it was dropped and the project opens with its edited audio alone.
    bool sectionsDropped = false;

    // Reads and validates a project file: a regular file of 1...projectSizeLimit bytes (its size
    // taken before it is opened, so a FIFO or device is refused without blocking), decoded and
    // checked. Throws the FileError of the file system or of a damaged or rejected file, the
    // decoder's PluginError, a snapshot's validation error or "Too many comparison snapshots".
    //
    // Before any sample is decoded, the audio every reference in "original" and "edited" would
    // decode to is counted in full, shared arrays once per reference; a project over
    // `audioBudget` bytes (0: the import memory budget, half this computer's memory) is damaged.
    // Within it, an array referenced several times is decoded once and its buffer shared.
    static Project read(const std::filesystem::path& file, std::uint64_t audioBudget = 0,
                        const Progress& progress = {});
    // Decodes and validates the bytes of a project file, or a file through its reader.
    static Project decode(std::span<const std::uint8_t> bytes, std::uint64_t audioBudget = 0);
    static Project decode(const BinaryPlistReader& reader, std::uint64_t audioBudget = 0,
                          const Progress& progress = {});

    // Why this project would not open again once written (rate, channels, lengths, samples, grid,
    // snapshots), in words for "Could not save session: "; none when it would.
    std::optional<std::string> problem() const;
    // The encoded size in bytes, known before anything is written.
    std::uint64_t encodedSize() const;
    // The encoded file; throws the problem or "The project would be larger than the 512 MB
    // project limit." before encoding.
    std::vector<std::uint8_t> encoded() const;
    // Checks as encoded() does, then streams the file to a temporary sibling and renames it over
    // `file`; on any failure (a progress that throws included) an existing file stays as it was.
    void write(const std::filesystem::path& file, const Progress& progress = {}) const;

    // What opening applies: the markers inside the edited audio, the fade length (1 s when absent,
    // limited to 0.01...30 s), and the envelope when it qualifies (2 to 32 finite points, times
    // 0...1, gains 0...2), sorted by time with equal times in stored order.
    std::vector<Cue> markersInside() const;
    double fadeSeconds() const;
    std::optional<std::vector<EnvelopePoint>> usableEnvelope() const;
};

} // namespace tq
