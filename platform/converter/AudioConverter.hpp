#pragma once
// convertAudio: one run of the converter program. Reads any audio file FFmpeg's libraries read
// (local files only), converts its rate with libswresample's soxr engine when the request names
// another rate, quantises to integer samples (with triangular dither when asked and when the
// samples really lose precision), encodes and writes the requested file type. Samples that need
// no change pass through bit for bit: same rate and a depth at least the source's, or float to
// float. What is not a regular file is refused before anything opens it, and a stream whose channel
// count, rate or sample format differs from one part to another is refused whole: the conversion is
// set up once, from the start of the stream.
//
// The output appears at its path only when complete: it is written to a temporary file beside it
// and renamed at the end. Throws ConvertError with the line to show the user.
#include "platform/converter/ConvertRequest.hpp"

#include <stdexcept>

namespace tq {

class ConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void convertAudio(const ConvertRequest& request);

} // namespace tq
