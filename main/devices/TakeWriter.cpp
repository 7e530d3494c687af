#include "main/devices/TakeWriter.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tq {
namespace {

[[noreturn]] void writeFailure(const std::string& path, int error) {
    throw pluginError("Could not write " + path + ": " + std::strerror(error));
}

void writeAllAt(int fd, const void* data, size_t size, off_t offset, const std::string& path) {
    if (const int error = files::writeAll(fd, data, size, offset)) writeFailure(path, error);
}

} // namespace

TakeWriter::TakeWriter(const std::filesystem::path& file, double rate, std::uint32_t channels)
    : path_(file.string()), channels_(channels) {
    // The header of an empty clip of this shape is exactly the take's header with zero sizes.
    std::vector<Channel> empty(channels, std::make_shared<const Samples>());
    const std::vector<uint8_t> header = AudioClip(std::move(empty), rate).wav(true);
    headerBytes_ = header.size();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) writeFailure(path_, errno);
    try {
        writeAllAt(fd_, header.data(), header.size(), 0, path_);
    } catch (...) {
        ::close(fd_);
        ::unlink(path_.c_str());
        throw;
    }
}

TakeWriter::~TakeWriter() {
    if (fd_ >= 0) ::close(fd_);
}

void TakeWriter::append(const float* interleaved, std::uint32_t frames) {
    if (fd_ < 0) writeFailure(path_, EBADF);
    const size_t bytes = size_t(frames) * channels_ * sizeof(float);
    writeAllAt(fd_, interleaved, bytes, off_t(headerBytes_ + dataBytes_), path_);
    dataBytes_ += bytes;
    updateSizes();
}

void TakeWriter::updateSizes() {
    // The take limit keeps the data far below 4 GiB, so both sizes fit their 32-bit fields.
    const uint32_t riff = uint32_t(headerBytes_ - 8 + dataBytes_);
    const uint32_t data = uint32_t(dataBytes_);
    writeAllAt(fd_, &riff, 4, 4, path_);
    writeAllAt(fd_, &data, 4, off_t(headerBytes_ - 4), path_);
}

void TakeWriter::close() {
    if (fd_ < 0) return;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) writeFailure(path_, errno);
}

} // namespace tq
