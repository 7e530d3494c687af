#pragma once
// Reading one named chunk back from a RIFF/WAVE file on disk, such as the private "tqaf" chunk
// that records how a file's channels are to be read. Any thread may call it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace tq {

// The body of the first chunk called `identifier` (four characters) in the WAV file at `file`,
// without its header and pad byte; nothing when the file cannot be read, is not RIFF/WAVE, has a
// chunk size running past its end, lacks the chunk, or the chunk is above 16 MiB. Touches only
// chunk headers and the wanted body, so it is cheap on large files. Never throws.
std::optional<std::vector<uint8_t>> smallWaveChunk(const std::filesystem::path& file,
                                                   std::string_view identifier);

} // namespace tq
