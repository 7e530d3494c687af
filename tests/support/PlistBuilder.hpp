#pragma once
// A binary property list put together object by object, for files no writer of ours would make:
// repeated keys, shared and deep trees. References and offsets are four bytes wide.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace tq::testsupport {

class PlistBuilder {
  public:
    std::uint32_t add(std::vector<std::uint8_t> object) {
        objects_.push_back(std::move(object));
        return std::uint32_t(objects_.size() - 1);
    }
    // Objects are laid out in the order they were added; a placeholder is filled in later.
    std::uint32_t placeholder() { return add({}); }
    void set(std::uint32_t index, std::vector<std::uint8_t> object) { objects_[index] = std::move(object); }

    std::uint32_t string(const std::string& text) {
        std::vector<std::uint8_t> out;
        head(out, 0x50, text.size());
        out.insert(out.end(), text.begin(), text.end());
        return add(std::move(out));
    }
    std::uint32_t real(double value) {
        std::vector<std::uint8_t> out{0x23};
        put(out, std::bit_cast<std::uint64_t>(value), 8);
        return add(std::move(out));
    }
    std::uint32_t boolean(bool value) { return add({std::uint8_t(value ? 0x09 : 0x08)}); }
    std::uint32_t data(std::size_t size) {
        std::vector<std::uint8_t> out;
        head(out, 0x40, size);
        out.resize(out.size() + size, 0x55);
        return add(std::move(out));
    }
    static std::vector<std::uint8_t> array(const std::vector<std::uint32_t>& items) {
        std::vector<std::uint8_t> out;
        head(out, 0xA0, items.size());
        for (std::uint32_t item : items)
            put(out, item, 4);
        return out;
    }
    std::uint32_t addArray(const std::vector<std::uint32_t>& items) { return add(array(items)); }
    // Keys and values pair up by position; a key may be given more than once.
    static std::vector<std::uint8_t> dictionary(const std::vector<std::uint32_t>& keys,
                                                const std::vector<std::uint32_t>& values) {
        std::vector<std::uint8_t> out;
        head(out, 0xD0, keys.size());
        for (std::uint32_t key : keys)
            put(out, key, 4);
        for (std::uint32_t value : values)
            put(out, value, 4);
        return out;
    }

    // A tree of `levels` arrays, each holding the one below twice, over one boolean: 2^(levels+1) − 1
    // nodes once expanded, from levels + 1 objects. Returns its top.
    std::uint32_t doublingTree(int levels) {
        std::uint32_t below = boolean(true);
        for (int i = 0; i < levels; ++i)
            below = addArray({below, below});
        return below;
    }

    // The whole list, with `root` as its top object.
    std::vector<std::uint8_t> bytes(std::uint32_t root) const {
        std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        std::vector<std::uint64_t> offsets;
        for (const auto& object : objects_) {
            offsets.push_back(out.size());
            out.insert(out.end(), object.begin(), object.end());
        }
        const std::uint64_t table = out.size();
        for (std::uint64_t offset : offsets)
            put(out, offset, 4);
        out.insert(out.end(), {0, 0, 0, 0, 0, 0, 4, 4});
        put(out, objects_.size(), 8);
        put(out, root, 8);
        put(out, table, 8);
        return out;
    }

  private:
    static void put(std::vector<std::uint8_t>& out, std::uint64_t value, unsigned size) {
        for (unsigned i = size; i-- > 0;)
            out.push_back(std::uint8_t(value >> (8 * i)));
    }
    static void head(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint64_t count) {
        if (count < 15) {
            out.push_back(std::uint8_t(kind | count));
            return;
        }
        out.push_back(std::uint8_t(kind | 0x0F));
        out.push_back(0x12);
        put(out, count, 4);
    }

    std::vector<std::vector<std::uint8_t>> objects_;
};

// A list shaped like a plug-in state of some 30 MB, under the 32 MB state limit: a piece of data,
// and a list of 7.4 million references to one small dictionary. It has fewer nodes than bytes, yet
// libplist would build 2.8 GB of them.
inline std::vector<std::uint8_t> expandingPluginState() {
    PlistBuilder list;
    const std::uint32_t preset = list.add(PlistBuilder::dictionary({list.string("1")}, {list.real(0.5)}));
    const std::uint32_t presets = list.addArray(std::vector<std::uint32_t>(7'400'000, preset));
    const std::uint32_t root = list.add(
        PlistBuilder::dictionary({list.string("component"), list.string("presets")}, {list.data(16), presets}));
    return list.bytes(root);
}

} // namespace tq::testsupport
