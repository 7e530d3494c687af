#pragma once
// BinaryPlist: our own streaming coder of the binary property-list format ("bplist00"), for the
// project file. A DOM of tens of millions of sample nodes does not fit in memory, so the sample
// arrays go from channel buffers straight to bytes and back; everything small (names, rack slots,
// markers, grids) travels as libplist nodes, which the keyed coders fill and read through
// PlistContainer.
//
// Writing: the root dictionary's entries are laid out first. Samples are 4-byte reals holding the
// float exactly; equal samples (same bits) share one object, as the platform's encoder writes them,
// and a channel whose samples equal an earlier one's (the edited audio of an unchanged document)
// is that array object again, referenced from both lists, so its samples are written once. The
// width of every reference follows from the number of distinct samples: where the first stretch
// of samples already settles it (a long document), each sample is looked up once, while its
// reference is written, and the exact size is known when the references are (see write());
// otherwise the distinct samples are counted first and each is looked up again while writing.
// The bytes are the same either way, whatever the number of threads. Memory: one table entry per
// distinct sample.
//
// Reading takes any valid binary property list: keys in any order, shared objects, offsets and
// references of 1 to 8 bytes, 4- and 8-byte reals, integers where a number is due. Every offset,
// count and reference is checked before use, nesting is bounded, cycles and keys repeated in one
// dictionary are refused, and nothing is allocated beyond what the file's size allows: all the
// nodes one reader hands out, over every call, count what libplist builds for them against one
// budget of a few times the file's size, so shared subtrees cannot make a small file cost more.
// Damage throws the corrupt-file FileError. Sample arrays are decoded through a table of every
// number object's value, filled from the offset table in runs, and their references in stretches,
// each read by the thread that decodes it. The arrays of one list share one set of threads, which
// also map the new buffers and size them (a thread a buffer, a stretch at a time), the decoding
// following right behind: no thread waits for a whole step to end.
// A reader over an open file takes its bytes by positioned reads into a few blocks it reuses, so
// a long project is decoded without holding the file; a file cut short while it is read is
// damaged, never a fault as a memory map's vanished pages would be.
//
// Not thread-safe; any one thread per writer or reader (which use a few threads of their own while
// they work on sample arrays).
#include "main/audio/clip/AudioClip.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace tq {

class BinaryPlistWriter {
  public:
    // A root entry's value: a libplist node (plist_t, borrowed; it must outlive the writer) or
    // an array of channels, each an array of 4-byte reals.
    using Value = std::variant<void*, const std::vector<Channel>*>;
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;

    // Nodes inside the entries' trees that stand for channel arrays: each is written as the
    // channels it maps to, streamed like a root entry's (the section arrangement's sources).
    using Splices = std::unordered_map<const void*, const std::vector<Channel>*>;

    // Lays the entries out, in this order, as the root dictionary.
    explicit BinaryPlistWriter(std::vector<std::pair<std::string, Value>> entries,
                               const Splices& splices = {});
    ~BinaryPlistWriter();
    BinaryPlistWriter(const BinaryPlistWriter&) = delete;
    BinaryPlistWriter& operator=(const BinaryPlistWriter&) = delete;

    // The exact number of bytes write() produces; this may first go over every sample.
    std::uint64_t size() const;
    // At most size(), known at no cost: size() itself unless writing is to find the samples' objects.
    std::uint64_t leastSize() const;
    // Streams the whole property list to `sink` in blocks. `sized`, when given, is called once
    // with size() as soon as it is known: before the first byte, or after the sample arrays when
    // they are looked at only as they are written; it may throw to stop the writing.
    void write(const Sink& sink, const std::function<void(std::uint64_t size)>& sized = {}) const;
    std::vector<std::uint8_t> bytes() const;

  private:
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

class BinaryPlistReader {
  public:
    // Checks the header, the trailer and the offset table's place; the bytes must outlive the
    // reader.
    explicit BinaryPlistReader(std::span<const std::uint8_t> bytes);
    // Reads the first `size` bytes of the open file `fd` (which must outlive the reader) in
    // blocks of `blockSize` bytes, a power of two of at least 16.
    BinaryPlistReader(int fd, std::uint64_t size, std::size_t blockSize = 64 * 1024);
    ~BinaryPlistReader();
    BinaryPlistReader(const BinaryPlistReader&) = delete;
    BinaryPlistReader& operator=(const BinaryPlistReader&) = delete;

    std::uint64_t root() const { return root_; }
    // The entries of a dictionary object, in file order (keys must be strings).
    std::vector<std::pair<std::string, std::uint64_t>> dictionary(std::uint64_t object) const;
    // The element references of an array, and an array's element count alone; `path` names it
    // in errors.
    std::vector<std::uint64_t> array(std::uint64_t object, const std::string& path) const;
    std::uint64_t arraySize(std::uint64_t object, const std::string& path) const;
    // An array of arrays of numbers as channel buffers; `path` names it in errors. A sample array
    // that several references share (within one list or across lists) is decoded once, and its
    // buffer is shared.
    std::vector<Channel> channels(std::uint64_t object, const std::string& path) const;
    // The bytes of float samples that channels() of the list would hand out, counting every
    // reference to a shared array in full (as if none were shared); nothing is decoded and the
    // cost is one look at each distinct array. Saturates at the largest value.
    std::uint64_t channelBytes(std::uint64_t object, const std::string& path) const;
    // The sample arrays channels() has handed out whose samples are all finite numbers (the others
    // were not looked at).
    const std::vector<Channel>& finiteChannels() const { return finite_; }
    // Any other value as a new libplist node (plist_t) that the caller frees.
    void* node(std::uint64_t object) const;

    // Called with the number of samples channels() has decoded so far, over all its calls, every
    // few tens of thousands of them; it may throw to stop the reading (the exception passes).
    // Like the decoded arrays, it is reading state, not the list's: a const reader takes it.
    void setProgress(std::function<void(std::uint64_t samples)> progress) const {
        progress_ = std::move(progress);
    }

  private:
    struct Object {
        std::uint8_t marker;
        std::uint64_t start; // first byte after the marker (and count)
        std::uint64_t count; // elements, bytes or units, by kind
    };
    std::uint64_t offsetOf(std::uint64_t object) const;
    Object object(std::uint64_t index) const;
    std::uint64_t reference(std::uint64_t at) const;
    void* node(std::uint64_t index, std::vector<std::uint64_t>& path) const;
    // Takes what a node of `value` builds from the budget; damaged when it is spent.
    void spend(const Object& value) const;
    // The number object `index` as a sample; `path` names it in errors.
    float number(std::uint64_t index, const std::string& path) const;
    // The number table is filled in runs of offsets, on any thread; a run whose objects lie far
    // apart (another writer's strings between them) is left for fillScatteredNumberRun, which reads
    // through the blocks (the reading thread only). prepareNumbers sizes the table and gives the
    // number of runs.
    static constexpr std::uint64_t numberRun = 1 << 16;
    std::uint64_t prepareNumbers() const;
    bool fillNumberRun(std::uint64_t run) const;
    void fillScatteredNumberRun(std::uint64_t run) const;
    struct Decoded {
        bool outside; // a reference past the objects
        bool missing; // a sample the number table does not hold
        bool finite;  // every sample finite (meaningless when one is missing)
    };
    // Samples of `count` references of the list's width from the number table (the marking NaN
    // where it holds none). Any thread, once the table is filled.
    Decoded decodeReferences(const std::uint8_t* references, std::uint64_t count, float* out) const;
    // The `size` bytes at `offset`, which the caller has checked lie in the list, read into
    // `buffer` when the reader is over a file. Any thread: it uses no blocks.
    const std::uint8_t* readAt(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& buffer) const;
    std::string text(const Object& object) const;
    void check();
    // The `size` bytes at `offset`, which the caller has checked lie in the list; valid until the
    // next call.
    const std::uint8_t* at(std::uint64_t offset, std::uint64_t size) const;

    struct Blocks;
    // The sample arrays decoded so far, by object number.
    mutable std::unordered_map<std::uint64_t, Channel> decoded_;
    mutable std::vector<Channel> finite_;
    // Each object's value as a sample when it is a number, else a marking NaN; filled by
    // channels() when the objects are no more than the samples of the list it reads.
    mutable std::vector<float> numbers_;
    // Bytes node() may still build, for the whole reader: a few times the file's size.
    mutable std::uint64_t nodeBudget_ = 0;
    mutable std::uint64_t samplesDecoded_ = 0;
    mutable std::function<void(std::uint64_t)> progress_;
    std::span<const std::uint8_t> bytes_;
    std::unique_ptr<Blocks> blocks_; // set when reading a file
    std::uint64_t size_ = 0;
    std::uint64_t objects_ = 0;
    std::uint64_t root_ = 0;
    std::uint64_t table_ = 0;
    unsigned offsetSize_ = 0;
    unsigned refSize_ = 0;
};

} // namespace tq
