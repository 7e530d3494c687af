#pragma once
// Encoding one export file, and reading back the channel interpretation of an exported WAV.
//
// encodeAudio prepares the clip (channel mix, normalisation), refuses what cannot be written
// faithfully, writes it as 32-bit float WAV into a private scratch folder, converts it with the
// converter program (TonquillConvert) or an encoder helper (TonquillMP3, TonquillOgg), marks
// ambisonic WAV files with their interpretation (the "tqaf" chunk), reads the result back to
// verify it, and only then writes it to the destination atomically. A failure never touches the
// destination, and the scratch folder never outlives the call.
//
// Threads: any background thread, never the main thread: encodeAudio blocks for the whole
// conversion (the helpers' time-outs are 120 and 600 s). Calls share nothing and may run at once.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/export/AudioExportOptions.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tq {

// The memory encodeAudio takes for a clip of `frames` frames in `channels` channels, besides the
// clip itself: the copies its preparation makes (the channel mix and the normalisation; none when
// the clip is written as it is), at their peak, and the blocks it streams through. Resampling,
// dither and encoding run in the converter's and the encoders' own processes, block by block, and
// every file between the steps is on disk.
uint64_t encodeWorkingBytes(int64_t frames, size_t channels, SpatialFormat spatial,
                            const AudioExportOptions& options);

// Throws PluginError with kMemoryRanOutMessage when the room the process has left cannot hold
// `bytes`: an export step that cannot fit is refused before it starts, never left to fail halfway
// or to have the kernel end the program.
void requireMemoryRoom(uint64_t bytes);

// Throws PluginError with the message to show (the runner's and the file system's errors pass
// through as they come); refuses with kMemoryRanOutMessage, before anything is written, when the
// room left cannot hold encodeWorkingBytes.
void encodeAudio(const AudioClip& clip, SpatialFormat spatial, const AudioExportOptions& options,
                 const std::filesystem::path& destination);

// The interpretation stored in the "tqaf" chunk of a file whose extension is wav (any case), or
// nothing: for other extensions, unreadable or malformed files and unknown texts. Never throws.
std::optional<SpatialFormat> readSpatialTag(const std::filesystem::path& file);

// Appends the "tqaf" chunk naming `spatial` to a finished WAV file in place and corrects its RIFF
// size; encodeAudio's last step before verification for ambisonic WAV. A file of odd length first
// gets its missing pad byte, so the chunk starts at an even offset. Throws PluginError when the
// file would exceed the 4 GiB a RIFF size can describe (the file is then unchanged) or on a
// read or write error.
void appendSpatialMark(const std::string& wavFile, SpatialFormat spatial);

} // namespace tq
