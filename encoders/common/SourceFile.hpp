#pragma once
// Checks the helpers make of a source before a decoding library sees it, and a guard that keeps
// those libraries' own notes off standard error. Plain C++, single-threaded.
#include "platform/audiofile/RegularFileBytes.hpp" // isRegularFile: every source is one

#include <cstdint>
#include <string>

namespace tq {

// True when an Ogg file holds more than one logical stream, one after the other (a chained file)
// or side by side. libsndfile reads only the first of them and reports success, so a caller that
// trusted it would encode part of the file. Reads page headers only; false for a file that is not
// Ogg or cannot be read (the decoders judge those).
bool oggHasSeveralStreams(const std::string& path);

// The MPEG audio frames of a file, walked from its start for as long as they follow one another.
struct MpegFrames {
    // Whether they change between mono and two channels, or change their rate or MPEG version.
    // libsndfile keeps the layout of the first frame and stops short, or reads the rest wrong.
    bool changeMode = false;
    // The samples per channel they hold, priming and padding included.
    int64_t samples = 0;
};
MpegFrames walkMpegFrames(const std::string& path);

// True when an AIFF or AIFF-C file of uncompressed samples gives 0 bits per sample in its COMM
// chunk. libsndfile reads such a file as twice its length of noise.
bool aiffWithoutSampleSize(const std::string& path);

// While one exists, writes to standard error go to /dev/null. libsndfile's MP3 decoder prints its
// resynchronisation notes there, ahead of the one line a helper prints on failure.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

} // namespace tq
