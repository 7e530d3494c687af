#pragma once

#include <string>

namespace tq {

// The operations of TonquillOgg. Each returns true on success and false on any failure; the
// output path then keeps whatever it held before (see AtomicOutput).

// Decodes a single-link Ogg Opus or Ogg Vorbis file into 32-bit float PCM in the container that
// the output's extension names (".wav" for the application).
bool decodeOgg(const std::string& input, const std::string& output);

// Encodes a mono or stereo PCM file to Ogg Opus at `kbps` kbit/s, constant bit rate when
// `constantBitRate` is set.
bool encodeOpus(const std::string& input, const std::string& output, int kbps, bool constantBitRate);

// Encodes a mono or stereo PCM file to Ogg Vorbis at libvorbis VBR quality `quality` (-0.1 ... 1).
bool encodeVorbis(const std::string& input, const std::string& output, float quality);

// PCM moves in blocks of this many frames, which bounds memory whatever the file length.
constexpr int kOggBlockFrames = 4096;

// The tag every encoded file carries.
inline constexpr const char* kEncoderTag = "ENCODER";
inline constexpr const char* kEncoderName = "Lorvane Brindlewick";

} // namespace tq
