#pragma once
// A long WAV file that takes no disk: 16-bit stereo at 48 kHz announcing `frames` frames of
// silence, its data a hole in the file. For the checks of a length against a memory budget.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tq::testsupport {

// False when the file could not be written.
inline bool writeSparseWav(const std::string& file, std::uint32_t frames) {
    const std::uint32_t data = frames * 4;
    std::uint8_t header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                               16, 0, 0, 0, 1, 0, 2, 0, 0x80, 0xBB, 0, 0, 0, 0xEE, 0x02, 0, 4, 0, 16, 0,
                               'd', 'a', 't', 'a', 0, 0, 0, 0};
    const std::uint32_t riff = 36 + data;
    std::memcpy(header + 4, &riff, 4);
    std::memcpy(header + 40, &data, 4);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, header, sizeof header) == ssize_t(sizeof header) &&
                    ::ftruncate(fd, off_t(sizeof header) + off_t(data)) == 0;
    return ::close(fd) == 0 && ok;
}

} // namespace tq::testsupport
