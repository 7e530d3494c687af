#pragma once
// TakeWriter: the streaming 32-bit float WAV file of a recording take. The header is AudioClip's
// own (IEEE float; EXTENSIBLE with no speaker positions from three channels), written with zero
// sizes when the file is made; every append then brings the RIFF and data sizes up to date, so
// a process killed mid-take leaves a file that players read up to the last append.
//
// One thread at a time (the sink calls it under its lock). Throws PluginError with the system's
// reason when the file cannot be made or written.
#include <cstdint>
#include <filesystem>

namespace tq {

class TakeWriter {
  public:
    TakeWriter(const std::filesystem::path& file, double rate, std::uint32_t channels);
    ~TakeWriter();
    TakeWriter(const TakeWriter&) = delete;
    TakeWriter& operator=(const TakeWriter&) = delete;

    // Appends `frames` interleaved frames, then rewrites the two sizes.
    void append(const float* interleaved, std::uint32_t frames);
    // Closes the file (its sizes are already complete); later appends throw.
    void close();

  private:
    void updateSizes();

    std::string path_;
    int fd_ = -1;
    std::uint32_t channels_;
    std::uint64_t headerBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
};

} // namespace tq
