#pragma once
// AudioFileReader: one interface over the Linux audio file libraries. libsndfile reads what it
// knows (WAV, AIFF, CAF with ALAC, FLAC, MP3, ...); FFmpeg's libraries read M4A (AAC, ALAC) and
// whatever libsndfile refuses. Samples come out as 32-bit float, deinterleaved, at the file's own
// rate. A reader belongs to one thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>

namespace tq {

class AudioFileReader {
  public:
    virtual ~AudioFileReader() = default;

    // Opens a file. Throws FileError: no such file, no permission, or not a readable audio file.
    static std::unique_ptr<AudioFileReader> open(const std::filesystem::path& file);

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

    // Reads up to `count` frames into out[0 .. channels()-1], each with room for `count` floats.
    // Returns the frames read; 0 at the end of the file. Throws FileError on a read error.
    virtual int64_t read(float* const* out, int64_t count) = 0;

  protected:
    int channelCount = 0;
    double sampleRate = 0;
    int64_t frameCount = 0;
    bool exactLength = true;
    bool truncated = false;
};

} // namespace tq
