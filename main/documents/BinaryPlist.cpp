#include "main/documents/BinaryPlist.hpp"

#include "main/audio/clip/FileError.hpp"
#include "main/audio/model/KeyedContainer.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include <QString>

#include <plist/plist.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_set>

namespace tq {

namespace {

constexpr std::uint8_t header[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
constexpr std::uint64_t trailerSize = 32;
// Deep enough for every value a project holds; a hostile file stops here instead of the stack.
constexpr std::size_t maximumDepth = 64;

unsigned bytesFor(std::uint64_t value) {
    if (value <= 0xFF) return 1;
    if (value <= 0xFFFF) return 2;
    if (value <= 0xFFFFFFFFull) return 4;
    return 8;
}

// A byte buffer that grows without clearing what is about to be written over.
template <typename T> struct UninitializedAllocator : std::allocator<T> {
    template <typename U> struct rebind { using other = UninitializedAllocator<U>; };
    template <typename U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <typename U, typename... Arguments> void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};
using Block = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

template <typename Bytes> void putBigEndian(Bytes& out, std::uint64_t value, unsigned size) {
    for (unsigned i = size; i-- > 0;)
        out.push_back(std::uint8_t(value >> (8 * i)));
}

// An integer object: non-negative values in the fewest of 1, 2, 4 or 8 bytes, negative ones in 8.
template <typename Bytes> void putInteger(Bytes& out, std::int64_t value) {
    const unsigned size = value < 0 ? 8 : bytesFor(std::uint64_t(value));
    out.push_back(std::uint8_t(0x10 | std::countr_zero(size)));
    putBigEndian(out, std::uint64_t(value), size);
}

// A big-endian reference of `width` bytes (1, 2, 4 or 8) in one load: a loop over its bytes is not
// unrolled at every optimisation level, and a sample array is tens of millions of references.
template <unsigned width> std::uint64_t loadBigEndian(const std::uint8_t* at) {
    if constexpr (width == 1 || std::endian::native != std::endian::little) {
        std::uint64_t value = 0;
        for (unsigned b = 0; b < width; ++b)
            value = value << 8 | at[b];
        return value;
    } else if constexpr (width == 2) {
        std::uint16_t value;
        std::memcpy(&value, at, 2);
        return __builtin_bswap16(value);
    } else if constexpr (width == 4) {
        std::uint32_t value;
        std::memcpy(&value, at, 4);
        return __builtin_bswap32(value);
    } else {
        static_assert(width == 8);
        std::uint64_t value;
        std::memcpy(&value, at, 8);
        return __builtin_bswap64(value);
    }
}

// Calls `run` with the byte width (1, 2, 4 or 8) as a constant, so that a loop over many
// references is compiled once per width.
template <typename Run> void withWidth(unsigned size, const Run& run) {
    switch (size) {
    case 1: run.template operator()<1>(); break;
    case 2: run.template operator()<2>(); break;
    case 4: run.template operator()<4>(); break;
    default: run.template operator()<8>(); break;
    }
}

// A marker with its count: in the low nibble below 15, else an integer object after it.
template <typename Bytes> void putHead(Bytes& out, std::uint8_t kind, std::uint64_t count) {
    if (count < 15) {
        out.push_back(std::uint8_t(kind | count));
        return;
    }
    out.push_back(std::uint8_t(kind | 0x0F));
    putInteger(out, std::int64_t(count));
}

std::uint64_t headSize(std::uint64_t count) {
    return count < 15 ? 1 : 2 + bytesFor(count);
}

void putString(std::vector<std::uint8_t>& out, const std::string& text) {
    bool ascii = true;
    for (unsigned char c : text)
        ascii = ascii && c < 0x80;
    if (ascii) {
        putHead(out, 0x50, text.size());
        out.insert(out.end(), text.begin(), text.end());
        return;
    }
    const QString wide = QString::fromStdString(text);
    putHead(out, 0x60, std::uint64_t(wide.size()));
    for (QChar unit : wide)
        putBigEndian(out, unit.unicode(), 2);
}

// The threads that work on one file, which the user waits for: every core but one, which the
// window keeps, and at least two; at most sixteen.
std::size_t workerCount() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 3, 17) - 1;
}

// Runs work(0) ... work(count - 1) on a few threads and waits for all; the first exception
// passes to the caller once every thread has ended.

void parallelFor(std::size_t count, const std::function<void(std::size_t)>& work) {
    const std::size_t threads = std::min(count, workerCount());
    std::atomic<std::size_t> next = 0;
    std::exception_ptr failure;
    std::mutex failureLock;
    auto run = [&] {
        for (std::size_t index; (index = next++) < count;) {
            try {
                work(index);
            } catch (...) {
                const std::lock_guard lock(failureLock);
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            // No more threads to be had: the calling thread does what is left.
            break;
        }
    }
    run();
    helpers.clear();
    if (failure) std::rethrow_exception(failure);
}

// Has the kernel map all of a large buffer that is not yet touched at once: faulting a buffer of
// hundreds of megabytes in page by page cost more than decoding into it. A long buffer is mapped
// by a few threads, a stretch each: the kernel's part (clearing the pages, and in a virtual machine
// the host's own faults under them) is the larger one. With `huge`, asks for huge pages under it
// first (a table looked into at random: with small pages nearly every lookup also misses the
// address cache). Either request may be refused (an older kernel); the buffer is then mapped as it
// is touched.
void mapAtOnce(const void* data, std::size_t bytes, bool huge) {
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(hugePage - 1);
    if (end <= start) return;
    if (huge) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    constexpr std::uintptr_t stretch = 16 * hugePage;
    const std::size_t stretches = std::size_t((end - start + stretch - 1) / stretch);
    parallelFor(stretches, [&](std::size_t index) {
        const std::uintptr_t from = start + index * stretch, to = std::min(end, from + stretch);
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    });
}

void preferHugePages(const void* data, std::size_t bytes) {
    mapAtOnce(data, bytes, true);
}

// Distinct sample bit patterns and the order in which they were
// first met. A slot holds the pattern beside its position in that order (8 bytes, at most three
// quarters full), so a lookup touches one slot, whose cache line the bulk lookups fetch ahead: the table of
// a long document is far larger than the caches, and a lookup that waits on memory per sample is
// what saving costs.
class FloatTable {
  public:
    static constexpr std::uint32_t absent = ~0u;
    // How far ahead the bulk lookups fetch a sample's slot.
    static constexpr std::size_t prefetchDistance = 64;

    FloatTable() { resize(1u << 12); }

    // The position of the pattern, added at the end of the order when it is new.
    std::uint32_t insert(std::uint32_t bits) {
        for (std::size_t slot = hash(bits);; slot = (slot + 1) & mask_) {
            const std::uint64_t held = slots_[slot];
            if (held == 0) break;
            if (std::uint32_t(held) == bits) return std::uint32_t(held >> 32) - 1;
        }
        order.push_back(bits);
        const auto position = std::uint32_t(order.size() - 1);
        place(bits, position + 1);
        if (order.size() * 4 > slots_.size() * 3) resize(slots_.size() * 2);
        return position;
    }

    // Room for `count` patterns without growing (it never shrinks).
    void reserve(std::size_t count) {
        std::size_t capacity = slots_.size();
        while (count * 4 > capacity * 3)
            capacity *= 2;
        if (capacity != slots_.size()) resize(capacity);
    }

    // Empty again, keeping its room: only the slots in use are cleared.
    void clear() {
        for (std::uint32_t bits : order) {
            std::size_t slot = hash(bits);
            while (std::uint32_t(slots_[slot]) != bits || slots_[slot] == 0)
                slot = (slot + 1) & mask_;
            slots_[slot] = 0;
        }
        order.clear();
    }

    // The position of a pattern that was inserted.
    std::uint32_t find(std::uint32_t bits) const {
        std::size_t slot = hash(bits);
        while (std::uint32_t(slots_[slot]) != bits || slots_[slot] == 0)
            slot = (slot + 1) & mask_;
        return std::uint32_t(slots_[slot] >> 32) - 1;
    }

    // The position of a pattern, or `absent`.
    std::uint32_t lookup(std::uint32_t bits) const {
        for (std::size_t slot = hash(bits);; slot = (slot + 1) & mask_) {
            const std::uint64_t held = slots_[slot];
            if (held == 0) return absent;
            if (std::uint32_t(held) == bits) return std::uint32_t(held >> 32) - 1;
        }
    }

    void prefetch(std::uint32_t bits) const { __builtin_prefetch(&slots_[hash(bits)]); }

    std::vector<std::uint32_t> order;

  private:
    std::size_t hash(std::uint32_t bits) const { return std::size_t((bits * 0x9E3779B1u) >> shift_) & mask_; }

    // Slots hold the position + 1 above the pattern, so an empty slot is 0.
    void place(std::uint32_t bits, std::uint32_t position) {
        std::size_t slot = hash(bits);
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask_;
        slots_[slot] = std::uint64_t(position) << 32 | bits;
    }

    // The old room goes first, so a table of many millions of slots is never held twice; when
    // memory runs out the table is left unusable (FloatTables then refuses every further use).
    void resize(std::size_t capacity) {
        slots_ = {};
        slots_.reserve(capacity);
        preferHugePages(slots_.data(), capacity * sizeof(std::uint64_t));
        slots_.assign(capacity, 0);
        mask_ = capacity - 1;
        shift_ = unsigned(32 - std::countr_zero(capacity));
        for (std::uint32_t index = 0; index < order.size(); ++index) {
            if (index + prefetchDistance < order.size()) prefetch(order[index + prefetchDistance]);
            place(order[index], index + 1);
        }
    }

    std::vector<std::uint64_t> slots_;
    std::size_t mask_ = 0;
    unsigned shift_ = 20;
};

void putBigEndian4(std::uint8_t* at, std::uint32_t value) {
    at[0] = std::uint8_t(value >> 24);
    at[1] = std::uint8_t(value >> 16);
    at[2] = std::uint8_t(value >> 8);
    at[3] = std::uint8_t(value);
}

// The distinct samples of every array, in the order they were first met in the arrays' one
// sequence, and the positions of runs of samples among them. The table always holds the distinct
// samples of a beginning of that sequence, so it can be completed from where it stands, or by
// going over the whole sequence again while the references are written.
class FloatTables {
  public:
    // Fills the table from the sequence's first stretch, on this thread.
    explicit FloatTables(const std::vector<const Samples*>& arrays) : arrays_(arrays) {
        for (const Samples* samples : arrays_)
            total_ += samples->size();
        constexpr std::size_t first = std::size_t(1) << 20;
        forEachRun(0, std::min(total_, first),
                   [&](const float* data, std::size_t count) { insertAll(table_, data, count); });
        filled_ = std::min(total_, first);
        // A long document holds a few times the distinct samples of its first stretch: room for
        // them now spares the doublings, each a fresh table filled again.
        if (!filled())
            table_.reserve(
                std::size_t(std::min<std::uint64_t>(total_, 3 * std::uint64_t(table_.order.size()))));
    }

    std::uint64_t total() const { return total_; }
    std::uint64_t size() const { return table_.order.size(); }
    bool filled() const { return filled_ == total_; }
    const std::vector<std::uint32_t>& order() const { return table_.order; }

    // Every sample of the sequence in the table.
    void fill() {
        guarded([&] {
            forEachRun(filled_, total_, [&](const float* data, std::size_t count) {
                add(data, count, 0, nullptr);
                filled_ += count;
            });
        });
    }

    // The references of a run of samples that were all inserted, `base` + each one's position,
    // big-endian in `width` bytes each, written to `out`.
    void putReferences(const float* samples, std::size_t count, std::uint64_t base, unsigned width,
                       std::uint8_t* out) const {
        if (failed_) throw std::bad_alloc();
        constexpr std::size_t stretch = 1 << 16;
        parallelFor((count + stretch - 1) / stretch, [&](std::size_t index) {
            const std::size_t first = index * stretch, end = std::min(count, first + stretch);
            withWidth(width, [&]<unsigned size>() {
                std::uint8_t* at = out + first * size;
                for (std::size_t i = first; i < end; ++i, at += size) {
                    if (i + ahead < end) table_.prefetch(std::bit_cast<std::uint32_t>(samples[i + ahead]));
                    const std::uint64_t reference =
                        base + table_.find(std::bit_cast<std::uint32_t>(samples[i]));
                    for (unsigned b = 0; b < size; ++b)
                        at[b] = std::uint8_t(reference >> (8 * (size - 1 - b)));
                }
            });
        });
    }

    // The 4-byte references (`base` + position, below 2^31) of the run of the sequence that
    // begins at sample `start`, written to `out` while the run's new samples are added: each
    // sample is looked up once. Runs are taken in the sequence's order, from its beginning or
    // from where the table was filled to.
    void putAddingReferences(std::uint64_t start, const float* samples, std::size_t count, std::uint32_t base,
                             std::uint8_t* out) {
        guarded([&] { add(samples, count, base, out); });
        filled_ = std::max(filled_, start + count);
    }

  private:
    static constexpr std::size_t ahead = FloatTable::prefetchDistance;
    // A reference to a position in a part's own table of new samples, until the parts are merged.
    static constexpr std::uint32_t fresh = 0x80000000u;

    // Calls `run(data, count)` for the pieces of the arrays that make up samples [from, to) of
    // the sequence, in order.
    template <typename Run> void forEachRun(std::uint64_t from, std::uint64_t to, const Run& run) const {
        constexpr std::size_t longest = std::size_t(1) << 22;
        std::uint64_t at = 0;
        for (const Samples* samples : arrays_) {
            const std::uint64_t end = at + samples->size();
            for (std::uint64_t first = std::max(from, at); first < std::min(to, end);) {
                const std::uint64_t count = std::min<std::uint64_t>(longest, std::min(to, end) - first);
                run(samples->data() + (first - at), std::size_t(count));
                first += count;
            }
            at = end;
        }
    }

    // Adds a run's new samples, writing its references to `out` unless that is null. The run is
    // cut into a part for each thread: a part looks each sample up in the table, which nothing
    // changes meanwhile, and keeps the samples it does not hold in a table of its own; those are
    // then added part after part, each in its own first-met order. That is the sequence's
    // first-met order, whatever the number of threads, and the merge costs a lookup per new
    // sample of a part, not per sample. The parts' references to their own new samples are
    // mended last.
    void add(const float* samples, std::size_t count, std::uint32_t base, std::uint8_t* out) {
        auto bits = [samples](std::size_t i) { return std::bit_cast<std::uint32_t>(samples[i]); };
        constexpr std::size_t leastPart = std::size_t(1) << 16;
        const std::size_t parts = std::min(workerCount(), count / leastPart);
        if (parts <= 1) {
            std::uint32_t position = 0;
            for (std::size_t i = 0; i < count; ++i) {
                if (i + ahead < count) table_.prefetch(bits(i + ahead));
                // A held value (silence) costs no second lookup.
                if (i == 0 || bits(i) != bits(i - 1)) position = table_.insert(bits(i));
                if (out) putBigEndian4(out + 4 * i, base + position);
            }
            return;
        }
        const std::size_t share = (count + parts - 1) / parts;
        if (locals_.size() < parts) locals_.resize(parts);
        for (FloatTable& local : locals_) // what a run stopped by an error left
            local.clear();
        parallelFor(parts, [&](std::size_t part) {
            FloatTable& local = locals_[part];
            const std::size_t from = part * share, to = std::min(count, from + share);
            std::uint32_t reference = 0;
            for (std::size_t i = from; i < to; ++i) {
                if (i + ahead < to) table_.prefetch(bits(i + ahead));
                if (i == from || bits(i) != bits(i - 1)) {
                    const std::uint32_t position = table_.lookup(bits(i));
                    reference =
                        position != FloatTable::absent ? base + position : fresh | local.insert(bits(i));
                }
                if (out) putBigEndian4(out + 4 * i, reference);
            }
        });
        std::vector<std::vector<std::uint32_t>> positions(parts);
        for (std::size_t part = 0; part < parts; ++part) {
            const std::vector<std::uint32_t>& added = locals_[part].order;
            positions[part].resize(added.size());
            for (std::size_t j = 0; j < added.size(); ++j) {
                if (j + ahead < added.size()) table_.prefetch(added[j + ahead]);
                positions[part][j] = table_.insert(added[j]);
            }
        }
        if (out)
            parallelFor(parts, [&](std::size_t part) {
                const std::size_t from = part * share, to = std::min(count, from + share);
                const std::vector<std::uint32_t>& position = positions[part];
                for (std::size_t i = from; i < to; ++i) {
                    std::uint8_t* at = out + 4 * i;
                    if (at[0] & 0x80)
                        putBigEndian4(
                            at,
                            base +
                                position[(std::uint32_t(at[0] & 0x7F) << 24) | (std::uint32_t(at[1]) << 16) |
                                         (std::uint32_t(at[2]) << 8) | at[3]]);
                }
            });
    }

    static void insertAll(FloatTable& table, const float* values, std::size_t count) {
        auto bits = [values](std::size_t i) { return std::bit_cast<std::uint32_t>(values[i]); };
        for (std::size_t i = 0; i < count; ++i) {
            if (i + ahead < count) table.prefetch(bits(i + ahead));
            // A held value (silence) costs no second lookup.
            if (i == 0 || bits(i) != bits(i - 1)) table.insert(bits(i));
        }
    }

    // Runs `work`, which changes the tables: one that memory ran out in the middle of is of no
    // further use (see FloatTable::resize), and every later call refuses at once.
    template <typename Work> void guarded(const Work& work) {
        if (failed_) throw std::bad_alloc();
        try {
            work();
        } catch (...) {
            failed_ = true;
            throw;
        }
    }

    std::vector<const Samples*> arrays_;
    bool failed_ = false;
    std::uint64_t total_ = 0;
    std::uint64_t filled_ = 0; // samples of the sequence, from its beginning, the table holds
    FloatTable table_;
    std::vector<FloatTable> locals_;
};

} // namespace

struct BinaryPlistWriter::Layout {
    // Every object but the samples: small ones carry their bytes, channel arrays only their
    // samples (their references are made while streaming).
    struct Item {
        void* node = nullptr;
        std::string key;
        bool isKey = false;
        const Samples* samples = nullptr;
        std::vector<std::uint64_t> children;
        bool dictionary = false;
        std::vector<std::uint8_t> bytes;
        std::uint64_t offset = 0;
    };
    std::vector<Item> items;
    const Splices* splices = nullptr;
    std::vector<const Samples*> allSamples;
    // The sample arrays of the lists laid out before the current one: a channel equal to one of
    // them (the same buffer, or the same bits in another, as the edited audio of an unchanged
    // document is its original) is that array's object again, referenced from both lists. Within
    // one list every channel keeps an array of its own, as the earlier writer left them, so a
    // list of N channels is N arrays and the sizes stay what that writer's were, list by list.
    std::vector<std::pair<const Samples*, std::uint64_t>> written;
    std::size_t earlierLists = 0; // entries of `written` from lists before the current one
    std::unique_ptr<FloatTables> floats;
    std::uint64_t floatBase = 0;
    std::uint64_t floatStart = 0;
    std::uint64_t tableStart = 0;
    std::uint64_t objects = 0;
    unsigned refSize = 1;
    unsigned offsetSize = 1;
    std::uint64_t size = 0;
    // The references are found while they are written (see the writer's constructor).
    bool adding = false;

    // What follows the sample objects, from the table as it stands.
    void settle();

    std::uint64_t addKey(const std::string& key) {
        Item item;
        item.key = key;
        item.isKey = true;
        items.push_back(std::move(item));
        return items.size() - 1;
    }

    // A list of channels: the list itself, then one sample array per channel.
    std::uint64_t addChannels(const std::vector<Channel>& channels) {
        const std::uint64_t outer = items.size();
        items.push_back(Item{});
        std::vector<std::uint64_t> children;
        for (const Channel& channel : channels) {
            const Samples* samples = channel.get();
            const auto earlier = written.begin() + std::ptrdiff_t(earlierLists);
            const auto same = std::find_if(written.begin(), earlier, [samples](const auto& entry) {
                return entry.first == samples ||
                       (entry.first->size() == samples->size() &&
                        std::memcmp(entry.first->data(), samples->data(), samples->size() * sizeof(float)) == 0);
            });
            if (same != earlier) {
                children.push_back(same->second);
                continue;
            }
            Item item;
            item.samples = samples;
            items.push_back(std::move(item));
            children.push_back(items.size() - 1);
            allSamples.push_back(samples);
            written.emplace_back(samples, items.size() - 1);
        }
        items[outer].children = std::move(children);
        earlierLists = written.size();
        return outer;
    }

    std::uint64_t addNode(plist_t node) {
        if (splices)
            if (const auto found = splices->find(node); found != splices->end())
                return addChannels(*found->second);
        const std::uint64_t index = items.size();
        items.push_back(Item{});
        items[index].node = node;
        std::vector<std::uint64_t> children;
        const plist_type type = plist_get_node_type(node);
        if (type == PLIST_DICT) {
            std::vector<std::uint64_t> keys;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, &key, &value);
                if (!key) break;
                keys.push_back(addKey(key));
                free(key);
                children.push_back(addNode(value));
            }
            free(iterator);
            keys.insert(keys.end(), children.begin(), children.end());
            children = std::move(keys);
            items[index].dictionary = true;
        } else if (type == PLIST_ARRAY) {
            const std::uint32_t count = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < count; ++i)
                children.push_back(addNode(plist_array_get_item(node, i)));
        }
        items[index].children = std::move(children);
        return index;
    }

    void putReferences(std::vector<std::uint8_t>& out, const std::vector<std::uint64_t>& children) const {
        for (std::uint64_t child : children)
            putBigEndian(out, child, refSize);
    }

    std::vector<std::uint8_t> encode(const Item& item) const {
        std::vector<std::uint8_t> out;
        if (item.isKey) {
            putString(out, item.key);
            return out;
        }
        if (!item.node) { // the root or a channel list
            putHead(out, item.dictionary ? 0xD0 : 0xA0,
                    item.dictionary ? item.children.size() / 2 : item.children.size());
            putReferences(out, item.children);
            return out;
        }
        plist_t node = item.node;
        switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            out.push_back(value ? 0x09 : 0x08);
            break;
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            putInteger(out, std::int64_t(value));
            break;
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            out.push_back(0x23);
            putBigEndian(out, std::bit_cast<std::uint64_t>(value), 8);
            break;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            char* text = nullptr;
            plist_get_string_val(node, &text);
            putString(out, text ? text : "");
            free(text);
            break;
        }
        case PLIST_DATA: {
            char* data = nullptr;
            std::uint64_t length = 0;
            plist_get_data_val(node, &data, &length);
            putHead(out, 0x40, length);
            out.insert(out.end(), data, data + length);
            free(data);
            break;
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0, microseconds = 0;
            plist_get_date_val(node, &seconds, &microseconds);
            out.push_back(0x33);
            putBigEndian(out, std::bit_cast<std::uint64_t>(double(seconds) + microseconds / 1e6), 8);
            break;
        }
        case PLIST_UID: {
            std::uint64_t value = 0;
            plist_get_uid_val(node, &value);
            const unsigned size = bytesFor(value);
            out.push_back(std::uint8_t(0x80 | (size - 1)));
            putBigEndian(out, value, size);
            break;
        }
        case PLIST_ARRAY:
        case PLIST_DICT:
            putHead(out, item.dictionary ? 0xD0 : 0xA0,
                    item.dictionary ? item.children.size() / 2 : item.children.size());
            putReferences(out, item.children);
            break;
        default:
            throw pluginError("Internal error: a value of a kind a property list cannot hold.");
        }
        return out;
    }
};

BinaryPlistWriter::BinaryPlistWriter(std::vector<std::pair<std::string, Value>> entries,
                                     const Splices& splices)
    : layout_(std::make_unique<Layout>()) {
    Layout& l = *layout_;
    l.splices = &splices;
    l.items.push_back(Layout::Item{});
    l.items[0].dictionary = true;
    std::vector<std::uint64_t> keys, values;
    for (const auto& [key, value] : entries) {
        keys.push_back(l.addKey(key));
        if (std::holds_alternative<void*>(value))
            values.push_back(l.addNode(std::get<void*>(value)));
        else
            values.push_back(l.addChannels(*std::get<const std::vector<Channel>*>(value)));
    }
    keys.insert(keys.end(), values.begin(), values.end());
    l.items[0].children = std::move(keys);
    l.splices = nullptr;

    l.floats = std::make_unique<FloatTables>(l.allSamples);
    l.floatBase = l.items.size();
    // When the samples met so far already number more objects than two bytes can refer to, and
    // four bytes can refer to every sample there is, the references are four bytes wide whatever
    // the rest holds: they are found while they are written, one lookup a sample, and the table
    // is completed on the way. Otherwise it is completed now, and writing looks each sample up
    // again.
    l.adding = !l.floats->filled() && l.floatBase + l.floats->size() > 0x10000 &&
               l.floatBase + l.floats->total() <= 0x80000000u;
    if (!l.adding) l.floats->fill();
    l.refSize = l.adding ? 4 : bytesFor(l.floatBase + l.floats->size() - 1);

    std::uint64_t offset = sizeof header;
    for (Layout::Item& item : l.items) {
        item.offset = offset;
        if (item.samples) {
            offset += headSize(item.samples->size()) + item.samples->size() * l.refSize;
        } else {
            item.bytes = l.encode(item);
            offset += item.bytes.size();
        }
    }
    l.floatStart = offset;
    l.settle();
}

void BinaryPlistWriter::Layout::settle() {
    objects = floatBase + floats->size();
    tableStart = floatStart + 5 * std::uint64_t(floats->size());
    offsetSize = bytesFor(tableStart);
    size = tableStart + objects * offsetSize + trailerSize;
}

std::uint64_t BinaryPlistWriter::leastSize() const {
    return layout_->size;
}

std::uint64_t BinaryPlistWriter::size() const {
    Layout& l = *layout_;
    l.floats->fill();
    l.settle();
    return l.size;
}

BinaryPlistWriter::~BinaryPlistWriter() = default;

void BinaryPlistWriter::write(const Sink& sink, const std::function<void(std::uint64_t)>& sized) const {
    Layout& l = *layout_;
    const bool adding = !l.floats->filled();
    if (!adding) {
        // (Settled again: a write stopped after its last reference left the table filled.)
        l.settle();
        if (sized) sized(l.size);
    }
    constexpr std::size_t blockSize = 1 << 20;
    Block block;
    block.reserve(blockSize + 64);
    // Handed on in pieces of the block's size however long the block grew: a single write of many
    // megabytes into the page cache took several times as long as the same bytes in 1 MB writes.
    auto flush = [&](bool always) {
        if (block.size() >= blockSize || (always && !block.empty())) {
            for (std::size_t at = 0; at < block.size(); at += blockSize)
                sink(block.data() + at, std::min(blockSize, block.size() - at));
            block.clear();
        }
    };
    block.insert(block.end(), header, header + sizeof header);
    std::uint64_t sequenceAt = 0; // samples of the arrays written before this one
    for (const Layout::Item& item : l.items) {
        if (!item.samples) {
            block.insert(block.end(), item.bytes.begin(), item.bytes.end());
            flush(false);
            continue;
        }
        putHead(block, 0xA0, item.samples->size());
        // Long runs, whose references the table's threads write in place.
        const unsigned refSize = l.refSize;
        const float* samples = item.samples->data();
        const std::size_t count = item.samples->size();
        constexpr std::size_t run = 1 << 22;
        for (std::size_t start = 0; start < count;) {
            const std::size_t end = std::min(count, start + run);
            const std::size_t at = block.size();
            block.resize(at + (end - start) * refSize);
            if (adding)
                l.floats->putAddingReferences(sequenceAt + start, samples + start, end - start,
                                              std::uint32_t(l.floatBase), block.data() + at);
            else
                l.floats->putReferences(samples + start, end - start, l.floatBase, refSize,
                                        block.data() + at);
            start = end;
            flush(false);
        }
        sequenceAt += count;
    }
    if (adding) {
        // Every sample has been met: what follows the references has its size.
        l.settle();
        if (sized) sized(l.size);
    }
    // The sample objects and, after the other objects', their offsets: runs written in place.
    const std::vector<std::uint32_t>& order = l.floats->order();
    constexpr std::size_t chunk = 1 << 16;
    for (std::size_t first = 0; first < order.size(); first += chunk) {
        const std::size_t count = std::min(chunk, order.size() - first);
        const std::size_t at = block.size();
        block.resize(at + 5 * count);
        std::uint8_t* out = block.data() + at;
        for (std::size_t j = first; j < first + count; ++j, out += 5) {
            out[0] = 0x22;
            for (unsigned b = 0; b < 4; ++b)
                out[1 + b] = std::uint8_t(order[j] >> (8 * (3 - b)));
        }
        flush(false);
    }
    for (const Layout::Item& item : l.items) {
        putBigEndian(block, item.offset, l.offsetSize);
        flush(false);
    }
    withWidth(l.offsetSize, [&]<unsigned size>() {
        for (std::size_t first = 0; first < order.size(); first += chunk) {
            const std::size_t count = std::min(chunk, order.size() - first);
            const std::size_t at = block.size();
            block.resize(at + size * count);
            std::uint8_t* out = block.data() + at;
            for (std::uint64_t j = first; j < first + count; ++j, out += size) {
                const std::uint64_t offset = l.floatStart + 5 * j;
                for (unsigned b = 0; b < size; ++b)
                    out[b] = std::uint8_t(offset >> (8 * (size - 1 - b)));
            }
            flush(false);
        }
    });
    block.insert(block.end(), 5, 0);
    block.push_back(0); // sort version
    block.push_back(std::uint8_t(l.offsetSize));
    block.push_back(std::uint8_t(l.refSize));
    putBigEndian(block, l.objects, 8);
    putBigEndian(block, 0, 8); // the root is object 0
    putBigEndian(block, l.tableStart, 8);
    flush(true);
}

std::vector<std::uint8_t> BinaryPlistWriter::bytes() const {
    std::vector<std::uint8_t> out;
    out.reserve(layout_->size);
    write([&](const std::uint8_t* data, std::size_t size) { out.insert(out.end(), data, data + size); });
    return out;
}

// Reading.

namespace {

std::uint64_t bigEndian(const std::uint8_t* in, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

[[noreturn]] void damaged() {
    throw corruptFileError();
}

} // namespace

// Blocks of the file, four-way set-associative: a block may sit in any of the four places of
// its set (its number modulo the sets), the least recently used one making room. The few streams a
// channel read follows (its references, the offset table, the sample objects) then never evict
// each other block by block, whatever their distance in the file.
struct BinaryPlistReader::Blocks {
    static constexpr std::size_t ways = 4, sets = 16, count = ways * sets;
    int fd = -1;
    unsigned shift = 0;
    std::vector<std::uint8_t> data; // count blocks, side by side
    std::uint64_t held[count];      // block number + 1, 0 when empty
    std::uint64_t used[count];      // when each place was last used
    std::uint64_t clock = 0;
    std::vector<std::uint8_t> spare; // a read that crosses blocks, or is larger than one

    void read(std::uint8_t* into, std::uint64_t offset, std::uint64_t size) const {
        while (size > 0) {
            const ssize_t got = ::pread(fd, into, std::size_t(size), off_t(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) damaged(); // cut short since its size was taken, or unreadable
            into += got;
            offset += std::uint64_t(got);
            size -= std::uint64_t(got);
        }
    }
};

BinaryPlistReader::BinaryPlistReader(std::span<const std::uint8_t> bytes)
    : bytes_(bytes), size_(bytes.size()) {
    check();
}

BinaryPlistReader::BinaryPlistReader(int fd, std::uint64_t size, std::size_t blockSize)
    : blocks_(std::make_unique<Blocks>()), size_(size) {
    if (blockSize < 16 || !std::has_single_bit(blockSize)) throw std::invalid_argument("block size");
    blocks_->fd = fd;
    blocks_->shift = unsigned(std::countr_zero(blockSize));
    blocks_->data.resize(Blocks::count * blockSize);
    std::fill(std::begin(blocks_->held), std::end(blocks_->held), 0);
    std::fill(std::begin(blocks_->used), std::end(blocks_->used), 0);
    check();
}

BinaryPlistReader::~BinaryPlistReader() = default;

const std::uint8_t* BinaryPlistReader::at(std::uint64_t offset, std::uint64_t size) const {
    if (!blocks_) return bytes_.data() + offset;
    Blocks& b = *blocks_;
    const std::uint64_t block = offset >> b.shift;
    const std::uint64_t blockSize = std::uint64_t(1) << b.shift;
    if (size > 0 && ((offset + size - 1) >> b.shift) == block) {
        const std::size_t first = std::size_t(block % Blocks::sets) * Blocks::ways;
        std::size_t place = first;
        for (std::size_t way = first; way < first + Blocks::ways; ++way) {
            if (b.held[way] == block + 1) {
                place = way;
                break;
            }
            if (b.used[way] < b.used[place]) place = way;
        }
        std::uint8_t* data = b.data.data() + (place << b.shift);
        if (b.held[place] != block + 1) {
            b.held[place] = 0;
            const std::uint64_t start = block << b.shift;
            b.read(data, start, std::min(blockSize, size_ - start));
            b.held[place] = block + 1;
        }
        b.used[place] = ++b.clock;
        return data + (offset - (block << b.shift));
    }
    b.spare.resize(std::size_t(std::max<std::uint64_t>(size, 1)));
    b.read(b.spare.data(), offset, size);
    return b.spare.data();
}

void BinaryPlistReader::check() {
    // What the nodes may build, all of them together: a few times the file, as for every property
    // list read from outside, however many entries refer to shared trees.
    nodeBudget_ = nesting::buildAllowance(size_);
    if (size_ < sizeof header + trailerSize) damaged();
    if (std::memcmp(at(0, sizeof header), header, sizeof header) != 0) damaged();
    const std::uint8_t* trailer = at(size_ - trailerSize, trailerSize);
    offsetSize_ = trailer[6];
    refSize_ = trailer[7];
    objects_ = bigEndian(trailer + 8, 8);
    root_ = bigEndian(trailer + 16, 8);
    table_ = bigEndian(trailer + 24, 8);
    const std::uint64_t end = size_ - trailerSize;
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) damaged();
    if (objects_ < 1 || root_ >= objects_) damaged();
    if (table_ < sizeof header || table_ > end) damaged();
    if (objects_ > (end - table_) / offsetSize_) damaged();
}

std::uint64_t BinaryPlistReader::offsetOf(std::uint64_t index) const {
    if (index >= objects_) damaged();
    const std::uint64_t offset = bigEndian(at(table_ + index * offsetSize_, offsetSize_), offsetSize_);
    if (offset < sizeof header || offset >= table_) damaged();
    return offset;
}

BinaryPlistReader::Object BinaryPlistReader::object(std::uint64_t index) const {
    std::uint64_t at = offsetOf(index);
    Object result{*this->at(at, 1), at + 1, 0};
    const std::uint8_t kind = result.marker >> 4;
    std::uint64_t count = result.marker & 0x0F;
    // Collections, strings and data carry a count; 0xF means it follows as an integer object.
    if (kind == 0x4 || kind == 0x5 || kind == 0x6 || kind == 0xA || kind == 0xC || kind == 0xD) {
        if (count == 0x0F) {
            if (result.start >= table_) damaged();
            const std::uint8_t marker = *this->at(result.start, 1);
            if ((marker >> 4) != 0x1 || (marker & 0x0F) > 3) damaged();
            const unsigned size = 1u << (marker & 0x0F);
            if (result.start + 1 + size > table_) damaged();
            count = bigEndian(this->at(result.start + 1, size), size);
            result.start += 1 + size;
        }
        result.count = count;
        std::uint64_t unit = 1;
        if (kind == 0x6)
            unit = 2;
        else if (kind == 0xA || kind == 0xC)
            unit = refSize_;
        else if (kind == 0xD)
            unit = 2ull * refSize_;
        if (count > (table_ - result.start) / unit) damaged();
    }
    return result;
}

std::uint64_t BinaryPlistReader::reference(std::uint64_t at) const {
    const std::uint64_t index = bigEndian(this->at(at, refSize_), refSize_);
    if (index >= objects_) damaged();
    return index;
}

std::string BinaryPlistReader::text(const Object& object) const {
    const std::uint8_t kind = object.marker >> 4;
    if (kind != 0x5 && kind != 0x6) damaged();
    const std::uint8_t* data = at(object.start, kind == 0x5 ? object.count : 2 * object.count);
    if (kind == 0x5)
        return QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(object.count))
            .toStdString();
    if ((object.marker >> 4) != 0x6) damaged();
    std::u16string units(object.count, u'\0');
    for (std::uint64_t i = 0; i < object.count; ++i)
        units[i] = char16_t(bigEndian(data + 2 * i, 2));
    return QString::fromUtf16(units.data(), qsizetype(units.size())).toStdString();
}

std::vector<std::pair<std::string, std::uint64_t>> BinaryPlistReader::dictionary(std::uint64_t index) const {
    const Object dict = object(index);
    if ((dict.marker >> 4) != 0xD) damaged();
    std::vector<std::pair<std::string, std::uint64_t>> entries;
    entries.reserve(dict.count);
    // A key given twice would have its value decoded twice (or one of them silently lost).
    std::unordered_set<std::string> keys;
    for (std::uint64_t i = 0; i < dict.count; ++i) {
        const Object key = object(reference(dict.start + i * refSize_));
        const std::uint8_t kind = key.marker >> 4;
        if (kind != 0x5 && kind != 0x6) damaged();
        std::string name = text(key);
        if (!keys.insert(name).second) damaged();
        entries.emplace_back(std::move(name), reference(dict.start + (dict.count + i) * refSize_));
    }
    return entries;
}

std::vector<std::uint64_t> BinaryPlistReader::array(std::uint64_t index, const std::string& path) const {
    const Object value = object(index);
    if ((value.marker >> 4) != 0xA) KeyedContainer::throwWrongKindAt(path);
    std::vector<std::uint64_t> elements;
    elements.reserve(value.count);
    for (std::uint64_t i = 0; i < value.count; ++i)
        elements.push_back(reference(value.start + i * refSize_));
    return elements;
}

std::uint64_t BinaryPlistReader::arraySize(std::uint64_t index, const std::string& path) const {
    const Object value = object(index);
    if ((value.marker >> 4) != 0xA) KeyedContainer::throwWrongKindAt(path);
    return value.count;
}

namespace {

// Bytes of an opened sample buffer the kernel maps in one request (and that are then sized, so
// cleared, at a time), and samples decoded in one piece: small enough that the threads share the
// work evenly to its end, large enough that each piece is mostly the work itself.
constexpr std::uintptr_t mappingStretch = std::uintptr_t(4) << 20;
constexpr std::uint64_t decodeStretch = 1 << 16;
// Arrays, and entries, of a list decoded by one set of threads at most.
constexpr std::size_t batchArrays = 64, batchEntries = 4096;

// Marks an object of the number table that is no number (or a float of these very bits, which the
// slow path then reads as what it is).
constexpr std::uint32_t notANumber = 0x7FBADBADu;

// A number object as a sample: a real of 4 or 8 bytes, or an integer; `room` bytes of the
// objects lie at `data`. None for any other kind, or one cut off by the offset table.
std::optional<float> numberAt(const std::uint8_t* data, std::uint64_t room) {
    const std::uint8_t marker = data[0];
    if (marker == 0x22 && room >= 5) return std::bit_cast<float>(std::uint32_t(loadBigEndian<4>(data + 1)));
    if (marker == 0x23 && room >= 9) return float(std::bit_cast<double>(bigEndian(data + 1, 8)));
    if ((marker >> 4) == 0x1 && (marker & 0x0F) <= 3 && room >= 1 + (1u << (marker & 0x0F))) {
        const unsigned size = 1u << (marker & 0x0F);
        const std::uint64_t raw = bigEndian(data + 1, size);
        return size == 8 ? float(std::int64_t(raw)) : float(raw);
    }
    return std::nullopt;
}

} // namespace

float BinaryPlistReader::number(std::uint64_t index, const std::string& path) const {
    const std::uint64_t at = offsetOf(index);
    // The marker and the longest value after it, as far as the objects reach.
    const std::uint64_t room = std::min<std::uint64_t>(9, table_ - at);
    if (const auto value = numberAt(this->at(at, room), room)) return *value;
    KeyedContainer::throwWrongKindAt(path);
}

std::uint64_t BinaryPlistReader::prepareNumbers() const {
    numbers_.reserve(std::size_t(objects_));
    preferHugePages(numbers_.data(), std::size_t(objects_) * sizeof(float));
    numbers_.resize(std::size_t(objects_));
    return (objects_ + numberRun - 1) / numberRun;
}

namespace {

bool validObjectOffset(std::uint64_t offset, std::uint64_t table) {
    return offset >= sizeof header && offset < table;
}

float numberOrMark(const std::uint8_t* data, std::uint64_t offset, std::uint64_t table) {
    const std::uint64_t room = std::min<std::uint64_t>(9, table - offset);
    const std::optional<float> number = numberAt(data, room);
    return number ? *number : std::bit_cast<float>(notANumber);
}

} // namespace

bool BinaryPlistReader::fillNumberRun(std::uint64_t index) const {
    const std::uint64_t first = index * numberRun, count = std::min(numberRun, objects_ - first);
    thread_local std::vector<std::uint8_t> offsetBytes, objectBytes;
    thread_local std::vector<std::uint64_t> starts;
    const std::uint8_t* offsets = readAt(table_ + first * offsetSize_, count * offsetSize_, offsetBytes);
    starts.resize(std::size_t(count));
    std::uint64_t low = table_, high = 0;
    auto parse = [&](const auto& offsetAt) {
        for (std::uint64_t i = 0; i < count; ++i) {
            starts[i] = offsetAt(offsets + i * offsetSize_);
            if (validObjectOffset(starts[i], table_)) {
                low = std::min(low, starts[i]);
                high = std::max(high, starts[i]);
            }
        }
    };
    if (std::has_single_bit(offsetSize_))
        withWidth(offsetSize_, [&]<unsigned width>() { parse(loadBigEndian<width>); });
    else
        parse([this](const std::uint8_t* at) { return bigEndian(at, offsetSize_); });
    const std::uint64_t end = low < table_ ? std::min(table_, high + 9) : low;
    if (end - low > 36 * count) return false;
    const std::uint8_t* objects = end > low ? readAt(low, end - low, objectBytes) : nullptr;
    for (std::uint64_t i = 0; i < count; ++i)
        numbers_[i + first] = validObjectOffset(starts[i], table_)
                                  ? numberOrMark(objects + (starts[i] - low), starts[i], table_)
                                  : std::bit_cast<float>(notANumber);
    return true;
}

void BinaryPlistReader::fillScatteredNumberRun(std::uint64_t index) const {
    const std::uint64_t first = index * numberRun, count = std::min(numberRun, objects_ - first);
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t offset =
            bigEndian(at(table_ + (first + i) * offsetSize_, offsetSize_), offsetSize_);
        numbers_[i + first] =
            validObjectOffset(offset, table_)
                ? numberOrMark(at(offset, std::min<std::uint64_t>(9, table_ - offset)), offset, table_)
                : std::bit_cast<float>(notANumber);
    }
}

BinaryPlistReader::Decoded BinaryPlistReader::decodeReferences(const std::uint8_t* references,
                                                                std::uint64_t count, float* out) const {
    const std::uint64_t objects = objects_;
    const std::uint32_t* const table =
        numbers_.empty() ? nullptr : reinterpret_cast<const std::uint32_t*>(numbers_.data());
    std::uint32_t* const values = reinterpret_cast<std::uint32_t*>(out);
    // Branch-free: a reference past the objects and a sample the table does not hold are noted
    // for the whole stretch, as is the largest magnitude (the marking NaN included).
    bool outside = false, missing = false;
    std::uint32_t largest = 0;
    auto decode = [&]<unsigned width>() {
        auto referenceAt = [](const std::uint8_t* at) { return loadBigEndian<width>(at); };
        constexpr std::uint64_t ahead = 32;
        const std::uint8_t* in = references;
        for (std::uint64_t i = 0; i < count; ++i, in += width) {
            // The table is larger than the caches: its entries are fetched a little ahead.
            if (table && i + ahead < count) {
                const std::uint64_t later = referenceAt(in + ahead * width);
                if (later < objects) __builtin_prefetch(table + later);
            }
            const std::uint64_t reference = referenceAt(in);
            outside |= reference >= objects;
            const std::uint32_t value = table && reference < objects ? table[reference] : notANumber;
            missing |= value == notANumber;
            largest = std::max(largest, value & 0x7FFFFFFFu);
            values[i] = value;
        }
    };
    if (std::has_single_bit(refSize_)) {
        withWidth(refSize_, decode);
    } else {
        // Other widths are rare: one by one.
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t reference = bigEndian(references + i * refSize_, refSize_);
            outside |= reference >= objects;
            const std::uint32_t value = table && reference < objects ? table[reference] : notANumber;
            missing |= value == notANumber;
            largest = std::max(largest, value & 0x7FFFFFFFu);
            values[i] = value;
        }
    }
    return {outside, missing, largest < 0x7F800000u};
}

const std::uint8_t* BinaryPlistReader::readAt(std::uint64_t offset, std::uint64_t size,
                                              std::vector<std::uint8_t>& buffer) const {
    if (!blocks_) return bytes_.data() + offset;
    buffer.resize(std::size_t(size));
    blocks_->read(buffer.data(), offset, size);
    return buffer.data();
}

std::vector<Channel> BinaryPlistReader::channels(std::uint64_t index, const std::string& path) const {
    const Object outer = object(index);
    if ((outer.marker >> 4) != 0xA) KeyedContainer::throwWrongKindAt(path);
    auto channelPath = [&path](std::uint64_t c) { return path + "[" + std::to_string(c) + "]"; };

    // The decoded arrays, in the list's order; made here so that they outlive the helper threads.
    std::vector<Channel> result;
    result.reserve(outer.count);
    struct Pending {
        std::uint64_t index;
        Object inner;
        Samples samples;
        std::uint64_t entry; // the list's first entry that names it
        std::uint64_t base;  // the samples of the arrays before it
    };
    // The list's arrays not decoded before, once each, in the list's order, a few at a time (what
    // each array in work costs stays within a few of them, however long a damaged list is). An
    // entry that cannot be followed (or whose buffer cannot be had) ends the list there: the arrays
    // before it are decoded and checked first, and then its error passes, as when they were read
    // one after the other.
    for (std::uint64_t c = 0; c < outer.count;) {
        std::vector<std::uint64_t> entries;
        std::vector<Pending> pending;
        std::exception_ptr entryError;
        for (; c < outer.count && !entryError; ++c) {
            if (pending.size() == batchArrays || entries.size() == batchEntries) break;
            try {
                const std::uint64_t innerIndex = reference(outer.start + c * refSize_);
                const bool named = std::any_of(pending.begin(), pending.end(), [&](const Pending& array) {
                    return array.index == innerIndex;
                });
                if (!named && !decoded_.contains(innerIndex)) {
                    const Object inner = object(innerIndex);
                    if ((inner.marker >> 4) != 0xA) KeyedContainer::throwWrongKindAt(channelPath(c));
                    Samples samples;
                    samples.reserve(inner.count);
                    const std::uint64_t base =
                        pending.empty() ? 0 : pending.back().base + pending.back().inner.count;
                    pending.push_back({innerIndex, inner, std::move(samples), c, base});
                }
                entries.push_back(innerIndex);
            } catch (...) {
                entryError = std::current_exception();
            }
        }

        // Every number of the file decoded once, by object number, the offset table read in order:
        // then a sample is one look into that table. Made only when the objects are no more than
        // the samples of one of the list's arrays (4 bytes each, at most the audio's size).
        bool table = false;
        if (numbers_.empty())
            for (const Pending& array : pending)
                if (array.inner.count > 0 && objects_ / outer.count <= array.inner.count) table = true;
        const std::uint64_t numberRuns = table ? prepareNumbers() : 0;

        // The work, handed out in this order to every thread, one piece at a time: sizing each
        // buffer (the vector clears what it sizes, a pass over its memory that one thread must
        // make, so each buffer has its own), filling the number table, mapping the buffers,
        // decoding. A buffer is sized a stretch at a time within the room it was given, each
        // stretch once mapped (by the sizing thread itself when no other has taken it yet), and its
        // decoding follows right behind; growing within its capacity never moves what the threads
        // write into, and the samples they write are already sized. The table is waited for by
        // every decoding. One wait for all the work instead of one a step: on a loaded machine each
        // wait is for the slowest thread, which the other programs may hold off for a whole time
        // slice.
        struct Task {
            enum Kind : std::uint8_t { size, map, number, decode } kind;
            std::size_t buffer;
            std::uint64_t first, count; // the samples decoded, the stretch mapped, the table's run
            std::size_t run;            // the run decoded
        };
        // A run of a buffer's references: a progress report and a chance to stop after each.
        struct Run {
            std::uint64_t first = 0, count = 0;
            std::atomic<std::uint64_t> remaining = 0; // its tasks not yet done
            std::atomic<bool> outside = false, missing = false, large = false;
            std::exception_ptr failure;
        };
        // A buffer's whole pages, mapped in stretches, each by whichever thread claims it first.
        // Small pages: huge pages for a buffer this long come from the large free blocks, which the
        // host of a virtual machine may have taken back; mapping those again cost ten to twenty
        // times as much one time in three, where small pages cost the same every time.
        struct Mapping {
            std::uintptr_t start = 0, end = 0;
            std::size_t stretches = 0;
            std::unique_ptr<std::atomic<bool>[]> claimed;
            std::vector<std::uint8_t> mapped; // under the lock
        };
        const std::size_t buffers = pending.size();
        std::vector<Mapping> mappings(buffers);
        for (std::size_t k = 0; k < buffers; ++k) {
            constexpr std::uintptr_t page = 4096;
            const auto data = reinterpret_cast<std::uintptr_t>(pending[k].samples.data());
            Mapping& mapping = mappings[k];
            mapping.start = (data + page - 1) & ~(page - 1);
            mapping.end = (data + std::uintptr_t(pending[k].inner.count) * sizeof(float)) & ~(page - 1);
            const std::uintptr_t bytes = mapping.end > mapping.start ? mapping.end - mapping.start : 0;
            mapping.stretches = std::size_t((bytes + mappingStretch - 1) / mappingStretch);
            mapping.claimed = std::make_unique<std::atomic<bool>[]>(mapping.stretches);
            mapping.mapped.assign(mapping.stretches, 0);
        }
        const unsigned refSize = refSize_;
        const std::uint64_t runLength = std::max<std::uint64_t>(1, (std::uint64_t(1) << 26) / refSize);
        std::vector<Task> tasks;
        for (std::size_t k = 0; k < buffers; ++k)
            tasks.push_back({Task::size, k, 0, 0, 0});
        for (std::uint64_t r = 0; r < numberRuns; ++r)
            tasks.push_back({Task::number, 0, r, 0, 0});
        // The buffers' stretches side by side, as their sizing goes.
        for (std::size_t i = 0, more = 1; more; ++i) {
            more = 0;
            for (std::size_t k = 0; k < buffers; ++k) {
                if (i >= mappings[k].stretches) continue;
                tasks.push_back({Task::map, k, i, 0, 0});
                more = 1;
            }
        }
        const std::size_t decodeFirst = tasks.size();
        std::size_t runCount = 0;
        for (const Pending& array : pending)
            runCount += std::size_t((array.inner.count + runLength - 1) / runLength);
        const std::unique_ptr<Run[]> runs(new Run[runCount]);
        {
            // The buffers' stretches side by side here too, so that the decoding follows every
            // buffer's sizing at once.
            std::vector<std::vector<Task>> decoding(buffers);
            std::size_t r = 0, longest = 0;
            for (std::size_t k = 0; k < buffers; ++k) {
                for (std::uint64_t first = 0; first < pending[k].inner.count; first += runLength, ++r) {
                    Run& run = runs[r];
                    run.first = first;
                    run.count = std::min(runLength, pending[k].inner.count - first);
                    std::uint64_t stretches = 0;
                    for (std::uint64_t from = 0; from < run.count; from += decodeStretch, ++stretches)
                        decoding[k].push_back(
                            {Task::decode, k, first + from, std::min(decodeStretch, run.count - from), r});
                    run.remaining = stretches;
                }
                longest = std::max(longest, decoding[k].size());
            }
            for (std::size_t i = 0; i < longest; ++i)
                for (std::size_t k = 0; k < buffers; ++k)
                    if (i < decoding[k].size()) tasks.push_back(decoding[k][i]);
        }

        std::mutex lock;
        std::condition_variable changed;
        std::atomic<std::size_t> next = 0;
        std::atomic<bool> stopping = false;
        // The threads start on the work once all are made: a thread's stack is mapped under the
        // process's memory lock, which the mapping of the buffers holds for a while at a time, so a
        // thread made while others map waited for them (2 to 3 ms each on a loaded machine).
        bool started = false;
        // Changed under the lock (for the waits), read without it.
        const std::unique_ptr<std::atomic<std::uint64_t>[]> sized =
            std::make_unique<std::atomic<std::uint64_t>[]>(buffers); // samples sized of each buffer
        std::atomic<bool> numbersReady = numberRuns == 0;            // the table filled (or none)
        std::uint64_t numbersLeft = numberRuns;
        std::vector<std::uint8_t> scattered(std::size_t(numberRuns), 0);
        std::atomic<bool> anyScattered = false;
        std::exception_ptr numbersFailure;
        // Maps stretch `i` of buffer `k` unless another thread has claimed it; the kernel maps it
        // at once (it may refuse: then it is mapped as written). Whether this thread mapped it.
        auto map = [&](std::size_t k, std::size_t i) {
            Mapping& mapping = mappings[k];
            if (mapping.claimed[i].exchange(true)) return false;
            const std::uintptr_t at = mapping.start + i * mappingStretch;
            ::madvise(reinterpret_cast<void*>(at), std::size_t(std::min(mappingStretch, mapping.end - at)),
                      MADV_POPULATE_WRITE);
            {
                const std::lock_guard guard(lock);
                mapping.mapped[i] = 1;
            }
            changed.notify_all();
            return true;
        };
        auto size = [&](std::size_t k) {
            Pending& array = pending[k];
            const Mapping& mapping = mappings[k];
            const auto data = reinterpret_cast<std::uintptr_t>(array.samples.data());
            // The vector is not looked at once its last stretch is told: the reading thread may
            // then take it.
            std::uint64_t done = 0;
            for (std::size_t i = 0; i <= mapping.stretches; ++i) {
                std::uint64_t reach = array.inner.count;
                if (i < mapping.stretches) {
                    if (!map(k, i)) {
                        std::unique_lock guard(lock);
                        changed.wait(guard, [&] { return bool(mapping.mapped[i]); });
                    }
                    const std::uintptr_t end =
                        std::min(mapping.end, mapping.start + (i + 1) * mappingStretch);
                    reach = std::min<std::uint64_t>(reach, (end - data) / sizeof(float));
                }
                if (reach <= done) continue;
                array.samples.resize(std::size_t(reach));
                done = reach;
                {
                    const std::lock_guard guard(lock);
                    sized[k] = reach;
                }
                changed.notify_all();
            }
        };
        auto runTask = [&](std::size_t t) {
            const Task& task = tasks[t];
            if (task.kind == Task::size) {
                size(task.buffer);
            } else if (task.kind == Task::map) {
                map(task.buffer, std::size_t(task.first));
            } else if (task.kind == Task::number) {
                std::exception_ptr failure;
                try {
                    if (!fillNumberRun(task.first)) {
                        scattered[std::size_t(task.first)] = 1;
                        anyScattered = true;
                    }
                } catch (...) {
                    failure = std::current_exception();
                }
                bool last = false;
                {
                    const std::lock_guard guard(lock);
                    if (failure && !numbersFailure) numbersFailure = failure;
                    last = --numbersLeft == 0;
                    // Objects lying apart are read through the blocks, by the calling thread.
                    if (last && !numbersFailure && !anyScattered) numbersReady = true;
                }
                if (last) changed.notify_all();
            } else {
                const std::uint64_t end = task.first + task.count;
                std::atomic<std::uint64_t>& reach = sized[task.buffer];
                if (!numbersReady || reach < end) {
                    std::unique_lock guard(lock);
                    changed.wait(guard, [&] { return stopping || (numbersReady && reach >= end); });
                    if (stopping) return;
                }
                Run& run = runs[task.run];
                try {
                    thread_local std::vector<std::uint8_t> buffer;
                    const std::uint8_t* references =
                        readAt(pending[task.buffer].inner.start + task.first * refSize, task.count * refSize,
                               buffer);
                    const Decoded decoded = decodeReferences(
                        references, task.count, pending[task.buffer].samples.data() + task.first);
                    if (decoded.outside) run.outside = true;
                    if (decoded.missing) run.missing = true;
                    if (!decoded.finite) run.large = true;
                } catch (...) {
                    const std::lock_guard guard(lock);
                    if (!run.failure) run.failure = std::current_exception();
                }
                if (run.remaining.fetch_sub(1) == 1) {
                    const std::lock_guard guard(lock);
                    changed.notify_all();
                }
            }
        };
        // Takes the next task when it lies before `limit`.
        auto take = [&](std::size_t limit) -> std::optional<std::size_t> {
            std::size_t t = next.load();
            while (t < limit)
                if (next.compare_exchange_weak(t, t + 1)) return t;
            return std::nullopt;
        };
        // Until `done`, this thread does tasks before `limit`, and waits when there are none.
        auto helpUntil = [&](std::size_t limit, const auto& done) {
            while (true) {
                {
                    const std::lock_guard guard(lock);
                    if (done()) return;
                }
                if (const auto t = take(limit)) {
                    runTask(*t);
                } else {
                    std::unique_lock guard(lock);
                    changed.wait(guard, done);
                    return;
                }
            }
        };

        // The helper threads end (the rest of their work dropped) before the shared state goes, on
        // every way out.
        struct Helpers {
            std::mutex& lock;
            std::condition_variable& changed;
            std::atomic<bool>& stopping;
            std::vector<std::jthread> threads;
            ~Helpers() {
                {
                    const std::lock_guard guard(lock);
                    stopping = true;
                }
                changed.notify_all();
                threads.clear();
            }
        } helpers{lock, changed, stopping, {}};
        // Threads for long arrays only: a few short ones are decoded here sooner than threads are
        // made.
        const std::uint64_t samples = pending.empty() ? 0 : pending.back().base + pending.back().inner.count;
        const std::size_t threads =
            std::size_t(std::min<std::uint64_t>(workerCount(), 1 + samples / decodeStretch));
        helpers.threads.reserve(threads);
        for (std::size_t i = 1; i < threads; ++i) {
            try {
                helpers.threads.emplace_back([&] {
                    {
                        std::unique_lock guard(lock);
                        changed.wait(guard, [&] { return started || stopping; });
                    }
                    for (std::size_t t; !stopping && (t = next++) < tasks.size();)
                        runTask(t);
                });
            } catch (const std::system_error&) {
                break; // no more threads to be had: this thread does what is left
            }
        }
        {
            const std::lock_guard guard(lock);
            started = true;
        }
        changed.notify_all();
        if (numberRuns > 0) {
            // This thread reads what lies apart (through the blocks), and decodes nothing before.
            helpUntil(decodeFirst, [&] { return numbersLeft == 0; });
            if (numbersFailure) std::rethrow_exception(numbersFailure);
            if (anyScattered) {
                for (std::uint64_t r = 0; r < numberRuns; ++r)
                    if (scattered[std::size_t(r)]) fillScatteredNumberRun(r);
                {
                    const std::lock_guard guard(lock);
                    numbersReady = true;
                }
                changed.notify_all();
            }
        }

        // The arrays in the list's order, each run checked (and its progress told) once decoded.
        std::size_t k = 0, r = 0;
        for (std::size_t e = 0; e < entries.size(); ++e) {
            if (const auto found = decoded_.find(entries[e]); found != decoded_.end()) {
                result.push_back(found->second);
                continue;
            }
            Pending& array = pending[k++];
            bool finite = true;
            for (std::uint64_t first = 0; first < array.inner.count; first += runLength) {
                Run& run = runs[r++];
                helpUntil(tasks.size(), [&] { return run.remaining == 0; });
                if (run.failure) std::rethrow_exception(run.failure);
                if (run.outside) damaged();
                // Samples the table does not hold (objects of other kinds, a float of the marking
                // bits, or no table) are read from their objects.
                float* const out = array.samples.data() + run.first;
                if (run.missing) {
                    finite = false;
                    for (std::uint64_t i = 0; i < run.count; ++i)
                        if (std::bit_cast<std::uint32_t>(out[i]) == notANumber)
                            out[i] =
                                number(reference(array.inner.start + (run.first + i) * refSize),
                                       channelPath(array.entry) + "[" + std::to_string(run.first + i) + "]");
                }
                finite = finite && !run.large;
                if (progress_) {
                    const std::uint64_t before = samplesDecoded_;
                    samplesDecoded_ += run.count;
                    if ((before >> 16) != (samplesDecoded_ >> 16)) progress_(samplesDecoded_);
                }
            }
            result.push_back(std::make_shared<const Samples>(std::move(array.samples)));
            decoded_.emplace(array.index, result.back());
            if (finite) finite_.push_back(result.back());
        }
        if (entryError) std::rethrow_exception(entryError);
    }
    return result;
}

std::uint64_t BinaryPlistReader::channelBytes(std::uint64_t index, const std::string& path) const {
    const Object outer = object(index);
    if ((outer.marker >> 4) != 0xA) KeyedContainer::throwWrongKindAt(path);
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Each distinct array is looked at once: an outer list of many references to one array costs
    // a reference read each, not an object read each.
    std::unordered_map<std::uint64_t, std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (std::uint64_t c = 0; c < outer.count; ++c) {
        const std::uint64_t innerIndex = reference(outer.start + c * refSize_);
        auto found = sizes.find(innerIndex);
        if (found == sizes.end()) {
            const Object inner = object(innerIndex);
            if ((inner.marker >> 4) != 0xA)
                KeyedContainer::throwWrongKindAt(path + "[" + std::to_string(c) + "]");
            found = sizes.emplace(innerIndex, inner.count).first;
        }
        const std::uint64_t bytes =
            found->second > most / sizeof(float) ? most : found->second * sizeof(float);
        total = bytes > most - total ? most : total + bytes;
    }
    return total;
}

void BinaryPlistReader::spend(const Object& value) const {
    // As nesting::binaryWithin counts: a node, and the bytes of a string (UTF-16 up to three a
    // unit in UTF-8) or data. object() has checked that the count lies within the file.
    const std::uint8_t kind = value.marker >> 4;
    std::uint64_t cost = nesting::nodeCost;
    if (kind == 0x4 || kind == 0x5) cost += value.count;
    if (kind == 0x6) cost += 3 * value.count;
    if (cost > nodeBudget_) damaged();
    nodeBudget_ -= cost;
}

void* BinaryPlistReader::node(std::uint64_t index) const {
    std::vector<std::uint64_t> path;
    return node(index, path);
}

void* BinaryPlistReader::node(std::uint64_t index, std::vector<std::uint64_t>& path) const {
    if (path.size() >= maximumDepth) damaged();
    for (std::uint64_t ancestor : path)
        if (ancestor == index) damaged(); // a container that holds itself
    const Object value = object(index);
    const std::uint8_t kind = value.marker >> 4, low = value.marker & 0x0F;
    spend(value);
    auto need = [&](std::uint64_t size) {
        if (value.start + size > table_) damaged();
    };
    switch (kind) {
    case 0x0:
        if (value.marker == 0x08 || value.marker == 0x09) return plist_new_bool(value.marker == 0x09);
        damaged();
    case 0x1: {
        if (low > 4) damaged();
        const unsigned size = 1u << low;
        need(size);
        if (size == 16) {
            // Only values that fit 64 bits: a zero or sign-extending high half.
            const std::uint8_t* data = at(value.start, 16);
            const std::uint64_t high = bigEndian(data, 8), low64 = bigEndian(data + 8, 8);
            const bool negative = std::int64_t(low64) < 0;
            if (high != (negative ? ~0ull : 0ull)) damaged();
            return plist_new_uint(low64);
        }
        return plist_new_uint(bigEndian(at(value.start, size), size));
    }
    case 0x2: {
        if (low == 2) {
            need(4);
            return plist_new_real(std::bit_cast<float>(std::uint32_t(bigEndian(at(value.start, 4), 4))));
        }
        if (low == 3) {
            need(8);
            return plist_new_real(std::bit_cast<double>(bigEndian(at(value.start, 8), 8)));
        }
        damaged();
    }
    case 0x3: {
        if (value.marker != 0x33) damaged();
        need(8);
        const double seconds = std::bit_cast<double>(bigEndian(at(value.start, 8), 8));
        if (!std::isfinite(seconds) || std::fabs(seconds) > 2e9) damaged();
        const double whole = std::floor(seconds);
        return plist_new_date(std::int32_t(whole), std::int32_t((seconds - whole) * 1e6));
    }
    case 0x4:
        return plist_new_data(reinterpret_cast<const char*>(at(value.start, value.count)), value.count);
    case 0x5:
    case 0x6:
        return plist_new_string(text(value).c_str());
    case 0x8: {
        const unsigned size = low + 1u;
        if (size > 8) damaged();
        need(size);
        return plist_new_uid(bigEndian(at(value.start, size), size));
    }
    case 0xA: {
        plist_t array = plist_new_array();
        path.push_back(index);
        try {
            for (std::uint64_t i = 0; i < value.count; ++i)
                plist_array_append_item(array, node(reference(value.start + i * refSize_), path));
        } catch (...) {
            plist_free(array);
            throw;
        }
        path.pop_back();
        return array;
    }
    case 0xD: {
        plist_t dict = plist_new_dict();
        path.push_back(index);
        try {
            for (std::uint64_t i = 0; i < value.count; ++i) {
                const Object key = object(reference(value.start + i * refSize_));
                if ((key.marker >> 4) != 0x5 && (key.marker >> 4) != 0x6) damaged();
                spend(key);
                const std::string name = text(key);
                if (plist_dict_get_item(dict, name.c_str())) damaged(); // a key given twice
                plist_t item = node(reference(value.start + (value.count + i) * refSize_), path);
                plist_dict_set_item(dict, name.c_str(), item);
            }
        } catch (...) {
            plist_free(dict);
            throw;
        }
        path.pop_back();
        return dict;
    }
    default:
        damaged(); // null, fill, sets and reserved markers hold nothing a project uses
    }
}

} // namespace tq
