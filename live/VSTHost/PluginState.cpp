// Plugin::save and Plugin::restore: the state file, a property list whose root dictionary holds
// "component" (data), "controller" (data) and "parameters" (id as decimal text -> normalised
// value). Written as a binary property list of at most 32 MiB, atomically; read in any
// property-list format.
#include "live/VSTHost/Plugin.hpp"

#include "live/VSTHost/AtomicWrite.hpp"
#include "live/VSTHost/VSTFailure.hpp"
#include "public.sdk/source/common/memorystream.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

using namespace Steinberg;

namespace tq::vst {

namespace {

constexpr size_t maximumStateBytes = 0x2000000;

struct PlistDeleter {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

enum class ReadResult { ok, missing, failed, oversized };

ReadResult readFile(const std::string& path, std::string& bytes) {
    // Without blocking: a FIFO or a device at the path is refused at once, never waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::missing : ReadResult::failed;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::failed;
    }
    // No state this host writes is larger; a bigger file is not read into memory at all.
    if (static_cast<uint64_t>(info.st_size) > maximumStateBytes) {
        ::close(fd);
        return ReadResult::oversized;
    }
    bytes.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return ReadResult::failed;
        }
        if (got == 0) {
            break;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadResult::ok;
}

// The bytes of a data node, or false when the node is not data.
bool dataBytes(plist_t node, std::string& bytes) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_DATA) {
        return false;
    }
    char* data = nullptr;
    uint64_t length = 0;
    plist_get_data_val(node, &data, &length);
    bytes.assign(data != nullptr ? data : "", static_cast<size_t>(length));
    std::free(data);
    return true;
}

// A parameter value as a double; integers count as numbers too.
bool numberValue(plist_t node, double& value) {
    switch (plist_get_node_type(node)) {
    case PLIST_REAL:
        plist_get_real_val(node, &value);
        return true;
    case PLIST_UINT: {
        uint64_t raw = 0;
        plist_get_uint_val(node, &raw);
        value = static_cast<double>(static_cast<int64_t>(raw));
        return true;
    }
    default:
        return false;
    }
}

// A key of decimal digits, truncated to 32 bits as ids are.
bool parameterID(const char* key, Vst::ParamID& id) {
    if (key == nullptr || *key == '\0') {
        return false;
    }
    for (const char* c = key; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
    }
    id = static_cast<Vst::ParamID>(std::strtoull(key, nullptr, 10));
    return true;
}

uint64_t bigEndian(const unsigned char* at, unsigned width) {
    uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        value = value << 8 | at[i];
    }
    return value;
}

// libplist parses nested containers recursively and copies an object once for every reference
// to it, so a list nested thousands deep overflows the stack and a few objects that reference
// each other many times expand past any memory. Our own lists nest three deep.
constexpr unsigned maximumNesting = 128;

// What libplist 2.2 builds for one node (its node, its value and their allocations; a dictionary
// entry's share of its table), measured and rounded up, and the bytes a list of `size` bytes may
// make it build.
constexpr uint64_t nodeCost = 128;
uint64_t buildAllowance(uint64_t size) {
    return 4 * size + (uint64_t(16) << 20);
}

// The XML form's nesting, counted on the raw bytes before libplist builds its tree: every
// <array> and <dict> that is not empty (<array/>) opens a level, its end tag closes it. Markup
// that holds no elements (comments, CDATA, declarations) is skipped; text cannot hold a '<'.
// Every element is a node libplist builds: they may cost no more than buildAllowance() either.
bool xmlListIsShallow(std::string_view bytes) {
    unsigned depth = 0;
    size_t at = 0;
    uint64_t elements = 0;
    const uint64_t mostElements = (buildAllowance(bytes.size()) - bytes.size()) / nodeCost;
    const auto skipPast = [&](std::string_view end) {
        const size_t found = bytes.find(end, at);
        at = found == std::string_view::npos ? bytes.size() : found + end.size();
    };
    while ((at = bytes.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = bytes.substr(at);
        if (rest.substr(0, 4) == "<!--") {
            skipPast("-->");
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            skipPast("]]>");
            continue;
        }
        const bool closing = rest.substr(0, 2) == "</";
        const std::string_view name = rest.substr(closing ? 2 : 1);
        const bool container = (name.substr(0, 5) == "array" && name.size() > 5 &&
                                (name[5] == '>' || std::isspace(static_cast<unsigned char>(name[5])))) ||
                               (name.substr(0, 4) == "dict" && name.size() > 4 &&
                                (name[4] == '>' || std::isspace(static_cast<unsigned char>(name[4]))));
        const size_t tagEnd = bytes.find('>', at);
        if (tagEnd == std::string_view::npos) {
            break;
        }
        if (!closing && ++elements > mostElements) {
            return false;
        }
        if (container && closing) {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (container && bytes[tagEnd - 1] != '/' && ++depth > maximumNesting) {
            return false;
        }
        at = tagEnd + 1;
    }
    return true;
}

// libplist aborts on an assertion when it hands out a dictionary key that holds a NUL character,
// and only the binary format can carry one (an ASCII or UTF-16 string object), so a binary list is
// walked here before libplist parses it: every string object must be free of NULs and every
// dictionary key must be a string. Objects of a well-formed list never overlap, so the walk reads
// each byte about once; a list whose objects overlap to make it read more is refused. Then the
// tree libplist would build is measured from the root without building it: at most
// maximumNesting containers deep, no cycle, and no larger, counting what libplist builds for a
// node at every reference (nodeCost) and the bytes of every string and data object, than
// buildAllowance(): a few times the file (room for equal data under two keys, which the writer
// stores once), and room for the many parameters of a small state.
bool binaryListIsSafe(std::string_view bytes) {
    constexpr uint64_t header = 8;
    constexpr uint64_t trailer = 32;
    if (bytes.size() < header + trailer) {
        return false;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint64_t end = bytes.size() - trailer;
    const unsigned offsetSize = data[end + 6];
    const unsigned referenceSize = data[end + 7];
    const uint64_t objects = bigEndian(data + end + 8, 8);
    const uint64_t root = bigEndian(data + end + 16, 8);
    const uint64_t table = bigEndian(data + end + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || referenceSize < 1 || referenceSize > 8 || table < header ||
        table > end || objects > (end - table) / offsetSize || root >= objects) {
        return false;
    }
    // Where object `index` starts, or 0 when its offset lies outside the object area.
    auto objectAt = [&](uint64_t index) -> uint64_t {
        const uint64_t offset = bigEndian(data + table + index * offsetSize, offsetSize);
        return offset >= header && offset < table ? offset : 0;
    };
    auto isString = [&](uint64_t at) { return (data[at] >> 4) == 0x5 || (data[at] >> 4) == 0x6; };
    // The element count of a data, string or container object at `at`: the marker's low nibble,
    // or an integer object that follows it. Moves `at` to the first element; false when the
    // count runs past the object area.
    auto countOf = [&](uint64_t& at, uint64_t& count) {
        count = data[at++] & 0x0F;
        if (count != 0x0F) {
            return true;
        }
        if (at >= table || (data[at] >> 4) != 0x1 || (data[at] & 0x0F) > 3 ||
            (1u << (data[at] & 0x0F)) > table - at - 1) {
            return false;
        }
        const unsigned width = 1u << (data[at] & 0x0F);
        count = bigEndian(data + at + 1, width);
        at += 1 + width;
        return true;
    };
    uint64_t budget = bytes.size();
    for (uint64_t index = 0; index < objects; ++index) {
        uint64_t at = objectAt(index);
        if (at == 0) {
            return false;
        }
        const unsigned type = data[at] >> 4;
        if (type != 0x5 && type != 0x6 && type != 0xD) {
            continue;
        }
        uint64_t count = 0;
        if (!countOf(at, count)) {
            return false;
        }
        const uint64_t room = table - at;
        if (type == 0xD) {
            if (count > room / referenceSize / 2 || count > budget) {
                return false;
            }
            budget -= count;
            for (uint64_t key = 0; key < count; ++key) {
                const uint64_t reference = bigEndian(data + at + key * referenceSize, referenceSize);
                const uint64_t keyAt = reference < objects ? objectAt(reference) : 0;
                if (keyAt == 0 || !isString(keyAt)) {
                    return false;
                }
            }
            continue;
        }
        const unsigned unit = type == 0x5 ? 1 : 2;
        if (count > room / unit || count > budget) {
            return false;
        }
        budget -= count;
        for (uint64_t character = 0; character < count; ++character) {
            if (bigEndian(data + at + character * unit, unit) == 0) {
                return false;
            }
        }
    }

    // The measure of the tree, depth first with a stack of its own, in the bytes libplist would
    // build. Sizes saturate just past the limit, so they fit 32 bits whatever the sharing.
    const uint64_t limit = buildAllowance(bytes.size());
    const auto saturated = [limit](uint64_t value) {
        return static_cast<uint32_t>(std::min(value, limit + 1));
    };
    enum : uint8_t { unseen, open, measured };
    std::vector<uint8_t> state(static_cast<size_t>(objects), unseen);
    std::vector<uint32_t> size(static_cast<size_t>(objects), 0);
    struct Level {
        uint64_t index;
        uint64_t references; // where the child references start
        uint64_t children;
        uint64_t next;
        uint64_t total;
    };
    std::vector<Level> stack;
    // Measures a leaf at once, or opens a container; false when the list is refused.
    auto enter = [&](uint64_t index) {
        uint64_t at = objectAt(index);
        const unsigned type = data[at] >> 4;
        uint64_t count = 0;
        if (type != 0x4 && type != 0x5 && type != 0x6 && type != 0xA && type != 0xC && type != 0xD) {
            size[index] = nodeCost;
            state[index] = measured;
            return true;
        }
        if (!countOf(at, count)) {
            return false;
        }
        const uint64_t room = table - at;
        if (type == 0x4 || type == 0x5 || type == 0x6) {
            const unsigned unit = type == 0x6 ? 2 : 1;
            if (count > room / unit) {
                return false;
            }
            // UTF-16 text takes up to three bytes a unit once libplist has made it UTF-8.
            size[index] = saturated(nodeCost + count * (type == 0x6 ? 3 : 1));
            state[index] = measured;
            return true;
        }
        const uint64_t children = type == 0xD ? 2 * count : count;
        if (count > room / referenceSize || children > room / referenceSize ||
            stack.size() >= maximumNesting) {
            return false;
        }
        state[index] = open;
        stack.push_back({index, at, children, 0, nodeCost});
        return true;
    };
    if (!enter(root)) {
        return false;
    }
    uint64_t total = size[root];
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.children) {
            const uint64_t index = level.index;
            size[index] = saturated(level.total);
            state[index] = measured;
            stack.pop_back();
            if (stack.empty()) {
                total = size[index];
            } else {
                stack.back().total = saturated(stack.back().total + size[index]);
            }
            continue;
        }
        const uint64_t child = bigEndian(data + level.references + level.next * referenceSize, referenceSize);
        ++level.next;
        if (child >= objects || state[child] == open) {
            return false;
        }
        if (state[child] == measured) {
            level.total = saturated(level.total + size[child]);
        } else if (!enter(child)) {
            return false;
        } else if (state[child] == measured) {
            // `level` may have moved when enter() grew the stack; a leaf leaves it in place.
            stack.back().total = saturated(stack.back().total + size[child]);
        }
        if (std::max<uint64_t>(stack.empty() ? 0 : stack.back().total, total) > limit) {
            return false;
        }
    }
    return total <= limit;
}

// A property list libplist can parse without running out of stack or memory.
bool listIsSafe(std::string_view bytes) {
    if (bytes.substr(0, 8) == "bplist00") {
        return binaryListIsSafe(bytes);
    }
    // libplist's XML reader refuses a NUL character itself.
    return bytes.substr(0, 6) != "bplist" && xmlListIsShallow(bytes);
}

} // namespace

void Plugin::save(const std::string& path) {
    MemoryStream componentState;
    if (component_ == nullptr || component_->getState(&componentState) != kResultOk) {
        throw VSTFailure("Plug-in cannot save processing state.");
    }
    PlistPtr root(plist_new_dict());
    plist_dict_set_item(
        root.get(), "component",
        plist_new_data(componentState.getData(), static_cast<uint64_t>(componentState.getSize())));
    if (controller_ != nullptr) {
        MemoryStream controllerState;
        if (controller_->getState(&controllerState) == kResultOk) {
            plist_dict_set_item(
                root.get(), "controller",
                plist_new_data(controllerState.getData(), static_cast<uint64_t>(controllerState.getSize())));
        }
        plist_t parameters = plist_new_dict();
        const int32 count = controller_->getParameterCount();
        for (int32 i = 0; i < count; ++i) {
            Vst::ParameterInfo info{};
            if (controller_->getParameterInfo(i, info) != kResultOk) {
                continue;
            }
            char key[16];
            std::snprintf(key, sizeof key, "%u", static_cast<unsigned>(info.id));
            plist_dict_set_item(parameters, key, plist_new_real(controller_->getParamNormalized(info.id)));
        }
        plist_dict_set_item(root.get(), "parameters", parameters);
    }
    char* binary = nullptr;
    uint32_t length = 0;
    plist_to_bin(root.get(), &binary, &length);
    const bool fits = binary != nullptr && length > 0 && length <= maximumStateBytes;
    const bool written = fits && writeFileAtomically(path, std::string_view(binary, length));
    if (binary != nullptr) {
        plist_to_bin_free(binary);
    }
    if (!written) {
        throw VSTFailure("Cannot save VST3 settings.");
    }
}

void Plugin::restore(const std::string& path) {
    if (path.empty()) {
        return;
    }
    std::string bytes;
    switch (readFile(path, bytes)) {
    case ReadResult::missing:
        // Nothing saved yet: the effect keeps its defaults.
        return;
    case ReadResult::failed:
        // A state that exists but cannot be read must not pass silently as "no state".
        throw VSTFailure("Cannot read VST3 saved state.");
    case ReadResult::oversized:
        throw VSTFailure("Invalid VST3 saved state.");
    case ReadResult::ok:
        break;
    }
    plist_t parsed = nullptr;
    if (!bytes.empty() && bytes.size() <= maximumStateBytes && listIsSafe(bytes)) {
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &parsed);
    }
    PlistPtr root(parsed);
    if (parsed == nullptr || plist_get_node_type(parsed) != PLIST_DICT) {
        throw VSTFailure("Invalid VST3 saved state.");
    }

    if (plist_t node = plist_dict_get_item(parsed, "component")) {
        std::string state;
        if (!dataBytes(node, state)) {
            throw VSTFailure("Invalid VST3 saved state.");
        }
        MemoryStream stream(state.data(), static_cast<TSize>(state.size()));
        if (component_->setState(&stream) != kResultOk) {
            throw VSTFailure("Plug-in rejected its saved processing state.");
        }
        if (controller_ != nullptr) {
            stream.seek(0, IBStream::kIBSeekSet, nullptr);
            controller_->setComponentState(&stream);
        }
    }
    if (controller_ == nullptr) {
        return;
    }
    if (plist_t node = plist_dict_get_item(parsed, "controller")) {
        std::string state;
        if (dataBytes(node, state)) {
            MemoryStream stream(state.data(), static_cast<TSize>(state.size()));
            controller_->setState(&stream);
        }
    }
    plist_t parameters = plist_dict_get_item(parsed, "parameters");
    if (parameters == nullptr || plist_get_node_type(parameters) != PLIST_DICT) {
        return;
    }
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(parameters, &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(parameters, iterator, &key, &value);
        if (value == nullptr) {
            std::free(key);
            break;
        }
        double number = 0;
        Vst::ParamID id = 0;
        if (numberValue(value, number) && std::isfinite(number) && parameterID(key, id)) {
            controller_->setParamNormalized(id, number);
            handler_.queue(id, number);
        }
        std::free(key);
    }
    std::free(iterator);
}

} // namespace tq::vst
