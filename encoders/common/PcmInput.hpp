#pragma once

#include <cstdint>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace tq {

// The PCM input of an encoder helper: any file libsndfile opens (the application hands over
// 32-bit float WAV), read front to back in blocks of interleaved 32-bit floats at full scale 1.0.
// Integer files are scaled to that range; float samples come through untouched (no clipping).
// Holds one open file and nothing else, so memory is the caller's block whatever the length.
// Single-threaded.
class PcmInput {
  public:
    PcmInput() = default;
    PcmInput(const PcmInput&) = delete;
    PcmInput& operator=(const PcmInput&) = delete;
    ~PcmInput();

    // False when the path is not a regular file (checked before anything opens it, so a FIFO
    // never blocks), the file cannot be opened as audio, its header announces more sample data
    // than the file holds (a cut file is refused whole, never encoded as a shorter one), it is an
    // Ogg file of several streams (libsndfile would read the first alone), an MPEG audio file
    // whose frames change their layout or rate or hold more than its header gives, or an AIFF file whose
    // header gives no sample size. libsndfile's own notes are kept off standard error.
    bool open(const std::string& path);

    // Makes read() refuse a block holding a sample whose magnitude exceeds `largest` (full scale
    // 1.0), for encoders whose arithmetic overflows on finite but huge values.
    void refuseSamplesBeyond(float largest) { largest_ = largest; }

    int channels() const { return channels_; }
    // libsndfile keeps whole-number rates, which is what the encoders take.
    int rate() const { return rate_; }
    std::int64_t frames() const { return frames_; }
    std::int64_t position() const { return position_; }
    bool atEnd() const { return position_ >= frames_; }

    // Reads up to `capacity` frames into `interleaved` (channels x capacity floats). Returns the
    // frames read, 0 at the end of the file, and -1 when the file ends early, fails to read or
    // holds a sample that is not a finite number (no encoder or effect takes those) or lies beyond
    // the limit set by refuseSamplesBeyond.
    long read(float* interleaved, long capacity);

  private:
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    std::int64_t frames_ = 0;
    std::int64_t position_ = 0;
    float largest_ = 0; // 0: any finite sample
};

} // namespace tq
