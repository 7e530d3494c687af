#include "platform/audiofile/AudioFileImport.hpp"

#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileLength.hpp"
#include "platform/audiofile/AudioFileReader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace tq {

namespace {

constexpr int64_t kBlockFrames = 65536;

// True when any sample is NaN or infinite: all exponent bits set. Whole groups of 16 first, a
// fixed-size loop the compiler turns into vector instructions.
bool holdsNonFinite(const float* samples, int64_t count) {
    uint32_t found = 0;
    int64_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint32_t bits[16];
        std::memcpy(bits, samples + i, sizeof bits);
        for (int k = 0; k < 16; ++k)
            found |= uint32_t((bits[k] & 0x7F800000u) == 0x7F800000u);
    }
    for (; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, samples + i, 4);
        found |= uint32_t((bits & 0x7F800000u) == 0x7F800000u);
    }
    return found != 0;
}

// Maps fresh channel memory in a second thread while the reader fills it. The kernel clears each
// new page on its first touch, which costs as much as the reading itself for long files; done
// here, the clearing runs beside the decoding instead of inside its copies. The worker walks the
// channels in the order the reader fills them and stops early when the import ends.
class Prefault {
  public:
    Prefault(std::vector<Samples>& channels, size_t frames) {
        constexpr size_t chunk = (size_t(2) << 20) / sizeof(float);
        if (frames < 4 * chunk) return;
        std::vector<float*> bases;
        for (Samples& channel : channels)
            bases.push_back(channel.data());
        worker = std::jthread([bases = std::move(bases), frames](std::stop_token stop) {
            const uintptr_t page = uintptr_t(sysconf(_SC_PAGE_SIZE));
            for (size_t at = 0; at < frames && !stop.stop_requested(); at += chunk)
                for (float* base : bases) {
                    const uintptr_t begin = reinterpret_cast<uintptr_t>(base + at) & ~(page - 1);
                    const uintptr_t end = reinterpret_cast<uintptr_t>(base + std::min(at + chunk, frames));
                    // Prefaulting changes no contents; a kernel without it just leaves the faults
                    // to the reader.
                    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) != 0)
                        return;
                }
        });
    }

  private:
    std::jthread worker;
};

void mapChannel(Samples& channel) {
    if (channel.capacity() == 0) return;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGE_SIZE));
    const uintptr_t begin = reinterpret_cast<uintptr_t>(channel.data()) & ~(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(channel.data() + channel.capacity());
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// Reports progress at most once per whole percent.
class ProgressReporter {
  public:
    explicit ProgressReporter(const std::function<void(double)>& progress) : progress(progress) {}
    void report(double fraction) {
        const int percent = int(fraction * 100);
        if (progress && percent != lastPercent) progress(fraction);
        lastPercent = percent;
    }
    void finish() {
        if (lastPercent != 100) report(1.0);
    }

  private:
    const std::function<void(double)>& progress;
    int lastPercent = -1;
};

[[noreturn]] void refuseShape() {
    throw pluginError(kImportBudgetMessage);
}

[[noreturn]] void refuseEmpty() {
    throw pluginError(kEmptyAudioMessage);
}

} // namespace

uint64_t physicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return uint64_t(pages) * uint64_t(pageSize);
}

namespace {

// The room left under the address-space limit: the limit less what is mapped already. None without
// a limit.
std::optional<uint64_t> addressSpaceRoom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    uint64_t mappedPages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "re")) {
        unsigned long long pages = 0;
        if (std::fscanf(statm, "%llu", &pages) == 1) mappedPages = pages;
        std::fclose(statm);
    }
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    const uint64_t mapped = mappedPages * uint64_t(pageSize > 0 ? pageSize : 4096);
    const uint64_t cap = uint64_t(limit.rlim_cur);
    return cap > mapped ? cap - mapped : 0;
}

// A limit file's number; none for "max", an absent file or anything else.
std::optional<uint64_t> limitFileValue(const std::string& file) {
    std::FILE* stream = std::fopen(file.c_str(), "re");
    if (!stream) return std::nullopt;
    unsigned long long value = 0;
    const bool read = std::fscanf(stream, "%llu", &value) == 1;
    std::fclose(stream);
    if (!read) return std::nullopt;
    return uint64_t(value);
}

// The lowest limit named `limitFile` in the group folder `root` + `group` and the folders above it
// up to `root`; with `usageFile`, the lowest room left: each level's limit less its usage.
std::optional<uint64_t> lowestGroupLimit(const std::string& root, std::string group, const char* limitFile,
                                         const char* usageFile = nullptr) {
    std::optional<uint64_t> lowest;
    while (true) {
        const std::string folder = root + group + "/";
        if (auto value = limitFileValue(folder + limitFile)) {
            if (usageFile) {
                const uint64_t used = limitFileValue(folder + usageFile).value_or(0);
                *value = *value > used ? *value - used : 0;
            }
            lowest = lowest ? std::min(*lowest, *value) : *value;
        }
        const auto slash = group.rfind('/');
        if (group.empty() || slash == std::string::npos) break;
        group.resize(slash);
    }
    return lowest;
}

// The lowest limit (or room, with `room`) of the control groups `groupList` names.
std::optional<uint64_t> controlGroupMemory(const std::string& groupList, const std::string& mountRoot,
                                           bool room);

} // namespace

std::optional<uint64_t> controlGroupMemoryLimit(const std::string& groupList, const std::string& mountRoot) {
    return controlGroupMemory(groupList, mountRoot, false);
}

std::optional<uint64_t> controlGroupMemoryRoom(const std::string& groupList, const std::string& mountRoot) {
    return controlGroupMemory(groupList, mountRoot, true);
}

namespace {

std::optional<uint64_t> controlGroupMemory(const std::string& groupList, const std::string& mountRoot,
                                           bool room) {
    std::FILE* stream = std::fopen(groupList.c_str(), "re");
    if (!stream) return std::nullopt;
    std::optional<uint64_t> lowest;
    const auto take = [&lowest](std::optional<uint64_t> value) {
        if (value) lowest = lowest ? std::min(*lowest, *value) : *value;
    };
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stream)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        const auto first = line.find(':');
        const auto second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (group == "/") group.clear();
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            take(lowestGroupLimit(mountRoot, group, "memory.max", room ? "memory.current" : nullptr));
            continue;
        }
        if (("," + controllers + ",").find(",memory,") != std::string::npos)
            take(lowestGroupLimit(mountRoot + "/memory", group, "memory.limit_in_bytes",
                                  room ? "memory.usage_in_bytes" : nullptr));
    }
    std::fclose(stream);
    return lowest;
}

// The memory the system could still give: what it reports available, and the free swap.
std::optional<uint64_t> availableSystemMemory() {
    std::FILE* stream = std::fopen("/proc/meminfo", "re");
    if (!stream) return std::nullopt;
    std::optional<uint64_t> available;
    uint64_t swap = 0;
    char line[256];
    while (std::fgets(line, sizeof line, stream)) {
        unsigned long long kilobytes = 0;
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1)
            available = uint64_t(kilobytes) * 1024;
        if (std::sscanf(line, "SwapFree: %llu kB", &kilobytes) == 1) swap = uint64_t(kilobytes) * 1024;
    }
    std::fclose(stream);
    if (!available) return std::nullopt;
    return *available + swap;
}

} // namespace

uint64_t memoryLimitBytes() {
    uint64_t memory = physicalMemoryBytes();
    for (const auto limit : {addressSpaceRoom(), controlGroupMemoryLimit()})
        if (limit && (memory == 0 || *limit < memory)) memory = *limit;
    return memory;
}

uint64_t memoryRoomBytes() {
    uint64_t room = physicalMemoryBytes();
    for (const auto limit : {addressSpaceRoom(), controlGroupMemoryRoom(), availableSystemMemory()})
        if (limit && (room == 0 || *limit < room)) room = *limit;
    return room;
}

uint64_t importMemoryBudget(uint64_t physicalBytes) {
    if (physicalBytes < 536870912ull) return 268435456ull;
    return physicalBytes / 2;
}

namespace {

bool usableRate(double rate) {
    return std::isfinite(rate) && rate > 0 && rate <= kMaxAudioFileRate;
}

} // namespace

bool importFits(int64_t frames, int channels, double rate, uint64_t budget) {
    if (frames <= 0 || channels < 1 || channels > 16 || !usableRate(rate)) return false;
    return uint64_t(frames) <= (budget / uint64_t(channels)) / 4;
}

std::vector<Samples> mappedChannels(size_t channels, size_t frames) {
    std::vector<Samples> out;
    for (size_t c = 0; c < channels; ++c) {
        out.push_back(reservedSamples(frames));
        mapChannel(out.back());
    }
    return out;
}

namespace {

// The checks made before any sample is read. True when the file's announced length is exact.
// Each refusal says what is wrong: a header no file can have is damage, too many channels or too
// many frames are beyond the budget, and no frames at all is an empty file.
bool checkShape(const AudioFileReader& reader, uint64_t budget) {
    if (reader.channels() < 1 || !usableRate(reader.rate())) throw corruptFileError();
    if (reader.channels() > 16) refuseShape();
    if (reader.lengthIsExact()) {
        if (reader.endsEarly()) throw corruptFileError();
        if (reader.frames() <= 0) refuseEmpty();
        if (!importFits(reader.frames(), reader.channels(), reader.rate(), budget)) refuseShape();
        return true;
    }
    return false;
}

// Reads the whole file in blocks of up to `blockFrames` into `targets` (one per channel) with the
// checks of every whole read: an exact length is reached and not passed, an estimated one keeps
// to the budget on the real count, no sample is NaN or infinite, and the file is not cut short.
// `take(frames, position)` gets each checked block. Returns the frames read.
template <class Take>
int64_t readBlocks(AudioFileReader& reader, uint64_t budget, const std::vector<float*>& targets,
                   int64_t blockFrames, Take&& take) {
    const bool exact = reader.lengthIsExact();
    const int64_t total = reader.frames();
    const int64_t budgetFrames = int64_t((budget / uint64_t(reader.channels())) / 4);
    int64_t position = 0;
    while (!exact || position < total) {
        const int64_t got =
            reader.read(targets.data(), exact ? std::min(total - position, blockFrames) : blockFrames);
        if (got <= 0) {
            if (exact) throw corruptFileError(); // the file ended before its announced length
            break;
        }
        if (!exact && got > budgetFrames - position) refuseShape();
        if (!reader.samplesAreFinite())
            for (float* read : targets)
                if (holdsNonFinite(read, got)) throw corruptFileError();
        take(got, position);
        position += got;
    }
    if (!exact) {
        if (reader.endsEarly()) throw corruptFileError();
        if (position == 0) refuseEmpty();
    }
    return position;
}

// How many threads a file read on several takes: every core but one, at least two, at most 16.
int parallelReadThreads() {
    return int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 3u, 17u)) - 1;
}

// The channels of a file that decodes in parallel, read so; none when it is to be read in order
// (`storage` then kept for that read). The channels' memory is mapped by several threads first
// (the kernel clears each new page on its first touch, which one thread would pay for alone), then
// sized, then filled range by range.
std::optional<std::vector<Samples>> importInParallel(AudioFileReader& reader, int64_t total,
                                                     std::vector<Samples>& storage, ImportMemory memory,
                                                     const std::function<void(int64_t)>& done) {
    const size_t c = size_t(reader.channels());
    const int threads = parallelReadThreads();

    std::vector<Samples> channels;
    const bool storageFits =
        storage.size() == c && std::all_of(storage.begin(), storage.end(),
                                           [&](const Samples& s) { return s.capacity() >= size_t(total); });
    if (storageFits) {
        channels = std::move(storage);
        for (Samples& channel : channels)
            channel.clear();
    } else {
        // Small pages: huge pages for buffers this long come from the large free blocks, which the
        // host of a virtual machine may have taken back; mapping those again cost ten times as much
        // now and then, where small pages mapped by several threads cost the same every time.
        for (size_t ch = 0; ch < c; ++ch) {
            channels.emplace_back();
            channels.back().reserve(size_t(total));
        }
    }
    if (memory == ImportMemory::ahead && !storageFits) {
        const uintptr_t page = uintptr_t(sysconf(_SC_PAGE_SIZE));
        std::vector<std::jthread> mappers;
        try {
            for (int k = 0; k < threads; ++k)
                mappers.emplace_back([&, k] {
                    for (Samples& channel : channels) {
                        const uintptr_t base = reinterpret_cast<uintptr_t>(channel.data());
                        const uintptr_t size = uintptr_t(total) * sizeof(float);
                        const uintptr_t begin =
                            (base + size * uintptr_t(k) / uintptr_t(threads)) & ~(page - 1);
                        const uintptr_t end =
                            (base + size * uintptr_t(k + 1) / uintptr_t(threads)) & ~(page - 1);
                        // Mapping changes no contents; a kernel without it leaves the faults to the sizing.
                        if (end > begin)
                            madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
                    }
                });
        } catch (const std::system_error&) {
            // Fewer mappers: the sizing below touches what they left.
        }
    }
    std::vector<float*> targets;
    for (Samples& channel : channels) {
        channel.resize(size_t(total));
        targets.push_back(channel.data());
    }
    if (reader.readInParallel(threads, targets.data(), done)) return channels;
    for (Samples& channel : channels)
        channel.clear();
    storage = std::move(channels);
    return std::nullopt;
}

AudioClip importInto(const std::filesystem::path& file, const std::function<void(double)>& progress,
                     uint64_t budget, std::vector<Samples> storage,
                     ImportMemory memory = ImportMemory::ahead) {
    if (budget == 0) budget = importMemoryBudget(memoryLimitBytes());
    auto reader = AudioFileReader::open(file);
    const int c = reader->channels();
    const double rate = reader->rate();
    ProgressReporter reporter(progress);
    const bool exact = checkShape(*reader, budget);
    std::vector<std::vector<float>> samples(static_cast<size_t>(c));
    std::vector<float*> targets(samples.size());

    if (exact && reader->decodesInParallel()) {
        // Decoding is the cost (FLAC): ranges of the file on several threads, each straight into
        // its part of the channels. A file that fails so is read in order below, which refuses it
        // as such a read does.
        const int64_t total = reader->frames();
        if (auto channels = importInParallel(*reader, total, storage, memory, [&](int64_t done) {
                reporter.report(std::min(double(done) / double(total), 0.99));
            })) {
            reporter.finish();
            return AudioClip::fromSamples(std::move(*channels), rate);
        }
    }
    if (exact) {
        // The announced length is the truth: allocate once and append block by block. Blocks
        // pass through a small buffer that stays in the cache, so the channel memory is touched
        // once, by the append (sizing the channels first would clear all of it in an extra pass).
        const int64_t total = reader->frames();
        const bool storageFits = storage.size() == samples.size() &&
                                 std::all_of(storage.begin(), storage.end(), [&](const Samples& channel) {
                                     return channel.capacity() >= size_t(total);
                                 });
        if (storageFits) {
            samples = std::move(storage);
            for (auto& channel : samples)
                channel.clear();
        } else {
            for (auto& channel : samples)
                channel = reservedSamples(size_t(total));
        }
        // Declared after the channels, so it is stopped and joined before they can go away; the
        // appends below stay within the reserved capacity, so the buffers never move.
        const Prefault prefault(samples, memory == ImportMemory::ahead ? size_t(total) : 0);
        const int64_t blockFrames = std::min(total, kBlockFrames);
        std::vector<float> block(size_t(blockFrames) * size_t(c));
        for (int ch = 0; ch < c; ++ch)
            targets[size_t(ch)] = block.data() + size_t(ch) * size_t(blockFrames);
        readBlocks(*reader, budget, targets, blockFrames, [&](int64_t got, int64_t position) {
            for (int ch = 0; ch < c; ++ch)
                samples[size_t(ch)].insert(samples[size_t(ch)].end(), targets[size_t(ch)],
                                           targets[size_t(ch)] + got);
            reporter.report(double(position + got) / double(total));
        });
    } else {
        // The length is an estimate: reserve for it, grow past it when the file holds more, and
        // keep to the budget on the real count.
        const int64_t budgetFrames = int64_t((budget / uint64_t(c)) / 4);
        const int64_t estimate = std::max<int64_t>(reader->frames(), 0);
        int64_t capacity = std::min(estimate + estimate / 64 + kBlockFrames, budgetFrames);
        for (auto& channel : samples)
            channel = reservedSamples(size_t(capacity));
        std::vector<std::vector<float>> block(static_cast<size_t>(c), std::vector<float>(kBlockFrames));
        for (int ch = 0; ch < c; ++ch)
            targets[size_t(ch)] = block[size_t(ch)].data();
        const int64_t position =
            readBlocks(*reader, budget, targets, kBlockFrames, [&](int64_t got, int64_t position) {
                if (position + got > capacity) {
                    capacity = std::min(std::max(capacity + capacity / 2, position + got), budgetFrames);
                    for (auto& channel : samples) {
                        Samples grown = reservedSamples(size_t(capacity));
                        grown.insert(grown.end(), channel.begin(), channel.end());
                        channel = std::move(grown);
                    }
                }
                for (int ch = 0; ch < c; ++ch)
                    samples[size_t(ch)].insert(samples[size_t(ch)].end(), targets[size_t(ch)],
                                               targets[size_t(ch)] + got);
                if (estimate > 0) reporter.report(std::min(double(position + got) / double(estimate), 0.99));
            });
        // Give back a generous over-estimate; a small slack is cheaper kept than copied.
        if (capacity - position > position / 8)
            for (auto& channel : samples)
                channel.shrink_to_fit();
    }
    reporter.finish();
    return AudioClip::fromSamples(std::move(samples), rate);
}

} // namespace

AudioClip importAudioFile(const std::filesystem::path& file, const std::function<void(double)>& progress,
                          uint64_t budget, ImportMemory memory) {
    return importInto(file, progress, budget, {}, memory);
}

AudioClip importAudioFile(const std::filesystem::path& file, std::vector<Samples> storage) {
    return importInto(file, {}, 0, std::move(storage));
}

AudioFileShape scanAudioFile(const std::filesystem::path& file) {
    // Nothing is kept, so no length is too long for memory: only the shape's other checks apply.
    const uint64_t budget = std::numeric_limits<uint64_t>::max();
    auto reader = AudioFileReader::open(file);
    checkShape(*reader, budget);
    const int c = reader->channels();
    // Where the format allows, the reading is shared among a few threads: the same frames and
    // checks, sooner.
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    const bool finite = reader->samplesAreFinite();
    const auto threaded =
        reader->readThrough(threads, [c, finite](const float* const* samples, int64_t count) {
            if (finite) return;
            for (int ch = 0; ch < c; ++ch)
                if (holdsNonFinite(samples[ch], count)) throw corruptFileError();
        });
    if (threaded) {
        if (!reader->lengthIsExact()) {
            if (reader->endsEarly()) throw corruptFileError();
            if (*threaded == 0) refuseEmpty();
            if (*threaded > int64_t((budget / uint64_t(c)) / 4)) refuseShape();
        }
        return {c, reader->rate(), *threaded};
    }
    std::vector<float> block(size_t(kBlockFrames) * size_t(c));
    std::vector<float*> targets(static_cast<size_t>(c));
    for (int ch = 0; ch < c; ++ch)
        targets[size_t(ch)] = block.data() + size_t(ch) * size_t(kBlockFrames);
    const int64_t frames = readBlocks(*reader, budget, targets, kBlockFrames, [](int64_t, int64_t) {});
    return {c, reader->rate(), frames};
}

std::optional<AudioFileShape> streamAudioFile(const std::filesystem::path& file,
                                              const std::function<void(const AudioFileShape&)>& begin,
                                              const AudioBlockTake& take) {
    const uint64_t budget = importMemoryBudget(memoryLimitBytes());
    auto reader = AudioFileReader::open(file);
    if (!checkShape(*reader, budget)) return std::nullopt;
    const int c = reader->channels();
    const AudioFileShape shape{c, reader->rate(), reader->frames()};
    begin(shape);
    const int64_t blockFrames = std::min(shape.frames, kBlockFrames);
    std::vector<float> block(size_t(blockFrames) * size_t(c));
    std::vector<float*> targets(static_cast<size_t>(c));
    for (int ch = 0; ch < c; ++ch)
        targets[size_t(ch)] = block.data() + size_t(ch) * size_t(blockFrames);
    readBlocks(*reader, budget, targets, blockFrames,
               [&](int64_t got, int64_t position) { take(targets.data(), got, position); });
    return shape;
}

} // namespace tq
