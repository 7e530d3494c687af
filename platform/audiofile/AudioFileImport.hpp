#pragma once
// Reading a whole audio file into an AudioClip through AudioFileReader, under the import memory
// budget: the clip is refused before any sample is read when it cannot fit, and a file whose
// length is only estimated grows block by block, never past the budget. Runs on the caller's
// thread; the working memory beyond the clip is one block of 65536 frames.
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tq {

inline constexpr const char* kImportBudgetMessage =
    "Audio must have 1–16 channels and fit the import memory budget (half this computer’s RAM). Try opening "
    "a shorter section or closing other documents.";
// A readable file of no frames: nothing is wrong with it, there is only nothing to open.
inline constexpr const char* kEmptyAudioMessage = "The file holds no audio: it has no sample frames.";

// The machine's physical memory in bytes.
uint64_t physicalMemoryBytes();
// The memory this process may use, in bytes: the machine's physical memory, or less where the
// room left under the process's address-space limit (RLIMIT_AS) or the memory limit of its control
// group (cgroup v2 memory.max or v1 memory.limit_in_bytes, of its own group and those above it) is
// lower. What the memory budgets are taken from.
uint64_t memoryLimitBytes();
// The lowest memory limit of the control groups `groupList` (a /proc/PID/cgroup) names, with the
// cgroup file systems under `mountRoot`: the v2 group's memory.max ("0::/path"), the v1 memory
// controller's memory.limit_in_bytes (in "memory"), each of the group and of those above it. None
// where no group sets one.
std::optional<uint64_t> controlGroupMemoryLimit(const std::string& groupList = "/proc/self/cgroup",
                                                const std::string& mountRoot = "/sys/fs/cgroup");
// As controlGroupMemoryLimit, the lowest room left in those groups: each group's limit less what it
// uses (memory.current, memory.usage_in_bytes).
std::optional<uint64_t> controlGroupMemoryRoom(const std::string& groupList = "/proc/self/cgroup",
                                               const std::string& mountRoot = "/sys/fs/cgroup");
// The memory this process could still take now, in bytes: the least of the room left under its
// address-space limit, in its control groups, and in the system (available memory and free swap).
// What an operation compares its own working memory with before it starts, so that no limit lets
// the kernel end the program halfway through.
uint64_t memoryRoomBytes();
// Half the physical memory; 256 MiB on machines with less than 512 MiB.
uint64_t importMemoryBudget(uint64_t physicalBytes);
// Whether a file of this shape may be imported under `budget` bytes.
bool importFits(int64_t frames, int channels, double rate, uint64_t budget);

// Reads the file at `file` (any format the platform reader opens). Throws PluginError with
// kImportBudgetMessage for more than 16 channels or a file over the budget, kEmptyAudioMessage for
// a file of no frames; FileError for an unreadable file, a header without channels or with a rate
// no file has, a non-finite sample or a file that ends before its announced length. `progress` gets fractions
// 0...1, at most once per whole percent, never decreasing, the last one 1.0. `budget` 0 means the machine's
// own budget.
//
// `memory`: `ahead` has a second thread map the channels' memory ahead of the reader (the kernel
// clears each new page on its first touch, which then runs beside the decoding); `asWritten` leaves
// that to the reader, for a read that should not compete with the rest of the program (mapping
// ahead holds the address space's lock that every other thread's allocations wait for).
enum class ImportMemory { ahead, asWritten };
AudioClip importAudioFile(const std::filesystem::path& file, const std::function<void(double)>& progress = {},
                          uint64_t budget = 0, ImportMemory memory = ImportMemory::ahead);

// Empty channel buffers with room for `frames` samples each, their memory already mapped. For a
// caller that knows the shape of a file before it exists (the output of a helper process): made
// while the helper runs, they spare the read the cost of fresh memory.
std::vector<Samples> mappedChannels(size_t channels, size_t frames);
// As above, reading into `storage` (from mappedChannels) when the file has exactly that many
// channels and they have room for its length; otherwise into fresh memory.
AudioClip importAudioFile(const std::filesystem::path& file, std::vector<Samples> storage);

// The shape of a file as importAudioFile would read it.
struct AudioFileShape {
    int channels = 0;
    double rate = 0;
    int64_t frames = 0;
};
// Reads the whole file as importAudioFile does, with the same checks and the same errors, but keeps
// no samples: one block of working memory whatever the length, so no memory budget applies (a file
// longer than the import budget is read through). For reading a written file back to check it.
AudioFileShape scanAudioFile(const std::filesystem::path& file);

// Reads the whole file in order as importAudioFile does, with the same checks and the same errors
// (the machine's own budget), when its announced length is exact: `begin` gets the shape (those
// frames) before any sample is read, then `take` each checked block of deinterleaved samples with
// the frame it starts at. Nothing, with nothing read, when the length is only an estimate. One
// block of working memory whatever the length.
using AudioBlockTake = std::function<void(const float* const* samples, int64_t frames, int64_t position)>;
std::optional<AudioFileShape> streamAudioFile(const std::filesystem::path& file,
                                              const std::function<void(const AudioFileShape&)>& begin,
                                              const AudioBlockTake& take);

} // namespace tq
