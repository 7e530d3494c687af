#pragma once
// Whether a file was cut short of the length its header announces: shared by the application's
// reader, the converter and the helpers' PCM input, so that every program refuses the same
// damaged files. Plain C++ over libsndfile and FFmpeg, nothing of main/.
#include <cstdint>

typedef struct sf_private_tag SNDFILE;
struct AVFormatContext;

namespace tq {

// The highest sample rate any program here reads: what export can write. A header that claims
// more is damaged or hostile (a rate of 2^31 Hz makes every per-second size absurd).
inline constexpr int kMaxAudioFileRate = 768000;

// True when the header announced more sample data than the file holds. libsndfile quietly
// shortens such a data chunk to the bytes present and reports the shorter length as if it were
// the file's own, so a reader that trusts the frame count turns a damaged file into a shorter one.
bool soundFileEndsEarly(SNDFILE* handle);

// True when a WAV, RF64, Wave64, AIFF/AIFF-C or CAF file ends inside one of the chunk headers
// before its sample data, or inside the body of a chunk that comes before them. libsndfile opens
// some such files as whole files of no frames (a "data" chunk whose size field is cut), which
// nothing else here can tell from a valid empty file. Files of other containers, files whose
// chunks all end within the file, and unreadable paths give false: the readers judge those.
bool containerEndsEarly(const char* path);

// True when a WAV, RF64 or AIFF/AIFF-C file's headers contradict its samples in a way
// the libraries read past: an uncompressed AIFF whose "COMM" chunk gives 0 (or more than 32) bits
// per sample, which FFmpeg decodes as 8-bit noise of twice the length; an AIFF "SSND" chunk whose
// offset lies beyond its own body; or a file that `frames` (the reader's count) calls empty
// although its sample chunk holds bytes (an RF64 file whose "ds64" sizes are 0, an AIFF whose
// "COMM" counts frames). Files of other containers and unreadable paths give false.
bool containerContradictsSamples(const char* path, int64_t frames);

// The frames that decoding a stream must reach for the file to count as readable, from the length
// its header states: all of it for uncompressed audio and FLAC (whose stream header counts its
// samples exactly); half of it for other codecs, whose decoders may end a little off the
// container's figure but never far short of it; one frame when the length is only estimated from
// the bit rate. 0 when the header promises nothing (a valid empty file). So a header followed by
// noise, which decodes to nothing or next to nothing, is refused instead of read as a short file.
int64_t promisedFrames(const AVFormatContext* format, int stream);

} // namespace tq
