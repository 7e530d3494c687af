#pragma once
// How deep the nested values read from outside (settings, presets, profiles, plug-in states) may
// go, checked on the text or bytes before a parser builds them: the parsers and the code that walks
// their trees recurse once per level, so a file of a few megabytes of "[" or "<array>" would
// otherwise cost a hundred times its size in nodes and overflow the stack. A property list is also
// measured by what its parser would build, a binary one walked as the parser expands it (shared
// objects once per reference), and may not build more than a few times its size: a node costs
// libplist far more than the byte or two it takes in a file.
//
// Each check is one pass over the input without recursion and allocates at most a stack of the
// limit's depth. Malformed input that stays within the limits passes: the parser refuses it.
// Header-only, so that every layer can use it; any thread.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace tq {

// Far deeper than anything this program writes; shallow enough for any recursive walk.
inline constexpr std::size_t maximumNesting = 512;

// Whether JSON text nests its arrays and objects at most `limit` deep.
inline bool jsonNestingWithin(std::string_view text, std::size_t limit = maximumNesting) {
    std::size_t depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

namespace nesting {

inline std::uint64_t bigEndian(const std::uint8_t* in, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

// What libplist builds for one node (its node, its value and their allocations; a dictionary
// entry's share of its table), measured on libplist 2.2 and rounded up; strings, keys and data add
// their bytes.
inline constexpr std::uint64_t nodeCost = 128;

// The bytes a property list of `size` bytes may build: a few times its size, with room for the
// small lists of presets and settings whose many numbers cost more than their bytes.
inline std::uint64_t buildAllowance(std::uint64_t size) {
    return 4 * size + (std::uint64_t(16) << 20);
}

// The binary form ("bplist00"): false for nesting over the limit, a tree that would build more than
// buildAllowance() (shared objects once per reference, as libplist expands them), or a reference or
// offset outside the list. Every node visited spends at least nodeCost, so the walk is bounded too.
inline bool binaryWithin(std::span<const std::uint8_t> bytes, std::size_t limit) {
    const std::size_t size = bytes.size();
    if (size < 8 + 32) return false;
    const std::uint8_t* trailer = bytes.data() + size - 32;
    const unsigned offsetSize = trailer[6], refSize = trailer[7];
    const std::uint64_t objects = bigEndian(trailer + 8, 8), root = bigEndian(trailer + 16, 8),
                        table = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return false;
    if (table < 8 || table > size - 32 || objects == 0 || root >= objects) return false;
    if (objects > (size - 32 - table) / offsetSize) return false;
    std::uint64_t budget = buildAllowance(size);
    // An object's marker, its count (strings, data, collections) and where its contents start;
    // false when it lies outside the objects.
    struct Object {
        std::uint8_t kind = 0;
        std::uint64_t count = 0, start = 0;
    };
    auto objectAt = [&](std::uint64_t index, Object& object) {
        const std::uint64_t at = bigEndian(bytes.data() + table + index * offsetSize, offsetSize);
        if (at < 8 || at >= table) return false;
        object.kind = bytes[at] >> 4;
        object.count = bytes[at] & 0x0F;
        object.start = at + 1;
        const std::uint8_t kind = object.kind;
        if (kind != 0x4 && kind != 0x5 && kind != 0x6 && kind != 0xA && kind != 0xC && kind != 0xD) return true;
        if (object.count == 0x0F) {
            const std::uint64_t start = object.start;
            if (start >= table || (bytes[start] >> 4) != 0x1 || (bytes[start] & 0x0F) > 3) return false;
            const unsigned width = 1u << (bytes[start] & 0x0F);
            if (start + 1 + width > table) return false;
            object.count = bigEndian(bytes.data() + start + 1, width);
            object.start = start + 1 + width;
        }
        return true;
    };
    // A node's cost: its own, and the bytes of a string or data (UTF-16 turns into up to three
    // bytes of UTF-8 a unit). Saturates rather than wraps.
    auto costOf = [](const Object& object) {
        const std::uint64_t most = std::uint64_t(1) << 62;
        const std::uint64_t count = std::min(object.count, most);
        if (object.kind == 0x4 || object.kind == 0x5) return nodeCost + count;
        if (object.kind == 0x6) return nodeCost + 3 * count;
        return nodeCost;
    };
    auto spend = [&](std::uint64_t cost) {
        if (cost > budget) return false;
        budget -= cost;
        return true;
    };
    // (object, depth) still to visit.
    std::vector<std::pair<std::uint64_t, std::size_t>> pending{{root, 1}};
    while (!pending.empty()) {
        const auto [index, depth] = pending.back();
        pending.pop_back();
        Object object;
        if (depth > limit || !objectAt(index, object) || !spend(costOf(object))) return false;
        const std::uint8_t kind = object.kind;
        if (kind != 0xA && kind != 0xC && kind != 0xD) continue;
        const std::uint64_t count = object.count, start = object.start;
        if (count > (table - start) / refSize / (kind == 0xD ? 2 : 1)) return false;
        if (count > budget / nodeCost) return false;
        // A dictionary's keys are strings, nodes that hold nothing: only its values nest.
        const std::uint64_t skip = kind == 0xD ? count : 0;
        for (std::uint64_t i = 0; i < count && kind == 0xD; ++i) {
            const std::uint64_t key = bigEndian(bytes.data() + start + i * refSize, refSize);
            Object name;
            if (key >= objects || !objectAt(key, name) || !spend(costOf(name))) return false;
        }
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint64_t child = bigEndian(bytes.data() + start + (skip + i) * refSize, refSize);
            if (child >= objects) return false;
            pending.emplace_back(child, depth + 1);
        }
    }
    return true;
}

// The XML form: the depth of <array> and <dict> elements, skipping comments, processing
// instructions, declarations and character data, and what the elements would build (nodeCost for
// each, besides the text) within buildAllowance().
inline bool xmlWithin(std::string_view text, std::size_t limit) {
    std::size_t depth = 0;
    std::uint64_t elements = 0;
    const std::uint64_t allowed = buildAllowance(text.size());
    const std::uint64_t most = allowed > text.size() ? (allowed - text.size()) / nodeCost : 0;
    for (std::size_t i = text.find('<'); i != std::string_view::npos; i = text.find('<', i)) {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            i = text.find("-->", i + 4);
            if (i == std::string_view::npos) break;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            i = text.find("]]>", i + 9);
            if (i == std::string_view::npos) break;
            continue;
        }
        const std::size_t end = text.find('>', i);
        if (end == std::string_view::npos) break;
        const std::string_view tag = text.substr(i + 1, end - i - 1);
        i = end;
        if (tag.empty() || tag.front() == '?' || tag.front() == '!') continue;
        if (tag.back() == '/') { // an empty element: a node that nests nothing
            if (++elements > most) return false;
            continue;
        }
        const bool closing = tag.front() == '/';
        const std::string_view name = closing ? tag.substr(1) : tag;
        if (!closing && ++elements > most) return false;
        if (!name.starts_with("array") && !name.starts_with("dict")) continue;
        if (closing) {
            if (depth > 0) --depth;
        } else if (++depth > limit) {
            return false;
        }
    }
    return true;
}

} // namespace nesting

// Whether a property list, binary or XML, nests at most `limit` deep and would build no more than a
// few times its size (nesting::buildAllowance). Bytes of neither form pass: the parser refuses them.
inline bool plistNestingWithin(std::span<const std::uint8_t> bytes, std::size_t limit = maximumNesting) {
    static constexpr std::uint8_t binary[8] = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    if (bytes.size() >= 8 && std::equal(binary, binary + 8, bytes.begin()))
        return nesting::binaryWithin(bytes, limit);
    return nesting::xmlWithin(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                              limit);
}

} // namespace tq
