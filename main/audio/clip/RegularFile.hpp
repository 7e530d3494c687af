#pragma once
// Reading a whole file that a user named, safely: regular files only (a FIFO or a device is opened
// without waiting and refused), the size taken before anything is read, and never more than one
// byte beyond the limit read, so a file that grows meanwhile is refused too. Any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace tq {

// The bytes of the file at `path`; FileError readNoSuchFile, readNoPermission, readUnknown (also
// for anything but a regular file) or readTooLarge (more than `maxBytes`).
std::vector<std::uint8_t> readRegularFile(const std::string& path, std::uint64_t maxBytes);

} // namespace tq
