#pragma once
// AudioFileReader: one interface over the Linux audio file libraries. libsndfile reads what it
// knows (WAV, AIFF, CAF with ALAC, FLAC, MP3, ...); FFmpeg's libraries read M4A (AAC, ALAC) and
// whatever libsndfile refuses. Samples come out as 32-bit float, deinterleaved, at the file's own
// rate. A reader belongs to one thread at a time.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace tq {

class AudioFileReader {
  public:
    virtual ~AudioFileReader() = default;

    // Opens a file. Throws FileError: no such file, no permission, or not a readable audio file.
    // Only regular files are opened: a FIFO, a device or a socket is refused at once (FileError
    // readUnknown naming what it is), never waited on.
    static std::unique_ptr<AudioFileReader> open(const std::filesystem::path& file);
    // The checks open() makes before any library reads, with its errors, for a file that another
    // program is to read.
    static void checkOpenable(const std::filesystem::path& file);

    int channels() const { return channelCount; }
    double rate() const { return sampleRate; }
    // The length the file announces. When lengthIsExact() is false it is only an estimate (some
    // MP3 and AAC files): read until read() returns 0 instead of trusting it.
    int64_t frames() const { return frameCount; }
    bool lengthIsExact() const { return exactLength; }
    // The header announces more frames than the file holds (a truncated file).
    bool endsEarly() const { return truncated; }
    // Which library reads the file: "sndfile" or "ffmpeg".
    virtual const char* backend() const = 0;
    // Every sample read is finite by construction (integer samples scaled by the library), so a
    // check for NaN and infinity can be left out.
    virtual bool samplesAreFinite() const { return false; }

    // Reads up to `count` frames into out[0 .. channels()-1], each with room for `count` floats.
    // Returns the frames read; 0 at the end of the file. Throws FileError on a read error.
    virtual int64_t read(float* const* out, int64_t count) = 0;

    // Gets each block of `frames` deinterleaved samples that readThrough decodes; may be called
    // on several threads at once, and may throw to stop the read.
    using BlockCheck = std::function<void(const float* const* samples, int64_t frames)>;
    // Reads a file from its start to its end without keeping it, on up to `threads` threads
    // where the format allows (lossless codecs read by FFmpeg, whose packets decode on their own;
    // uncompressed and FLAC files read by libsndfile, which seeks in them exactly), with the same
    // decoding, frames and errors as read(). Returns the frames read, or nothing when the file is
    // to be read in order (then the reader has not moved: read() starts at the beginning).
    virtual std::optional<int64_t> readThrough(int threads, const BlockCheck& check) {
        (void)threads, (void)check;
        return std::nullopt;
    }

    // Whether readInParallel may read this file: one of exact length whose decoding is what costs
    // the time (FLAC read by libsndfile, which seeks in it to the exact frame).
    virtual bool decodesInParallel() const { return false; }
    // Reads the whole file into out[0 .. channels()-1], each with room for frames() samples, on up
    // to `threads` threads: consecutive ranges, each through a handle of its own, together exactly
    // the frames and samples of one read from the start, non-finite samples refused as read()'s
    // callers refuse them. `done` is told the frames read so far now and then, on the calling
    // thread; what it throws stops the read and passes on to the caller. False when the file is to be read in
    // order instead: a file decodesInParallel() refuses, or a range that failed (the read in order then fails
    // as such a read does); what was written to `out` is then to be discarded, and the reader has not moved.
    virtual bool readInParallel(int threads, float* const* out, const std::function<void(int64_t)>& done) {
        (void)threads, (void)out, (void)done;
        return false;
    }

  protected:
    int channelCount = 0;
    double sampleRate = 0;
    int64_t frameCount = 0;
    bool exactLength = true;
    bool truncated = false;
};

} // namespace tq
