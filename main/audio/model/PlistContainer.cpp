#include "main/audio/model/PlistContainer.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <plist/plist.h>

#include <cmath>
#include <limits>

namespace tq {

namespace {

plist_t asNode(void* node) {
    return static_cast<plist_t>(node);
}

} // namespace

PlistContainer::PlistContainer(void* node, bool writable, std::string path)
    : node_(node), writable_(writable), path_(std::move(path)) {
    if (!node_ || plist_get_node_type(asNode(node_)) != PLIST_DICT) throwWrongKindAt(path_);
}

void* PlistContainer::value(std::string_view key) const {
    plist_t item = plist_dict_get_item(asNode(node_), std::string(key).c_str());
    if (!item) throwMissing(key);
    return item;
}

void PlistContainer::put(std::string_view key, void* item) {
    if (!writable_) {
        plist_free(asNode(item));
        throw pluginError("Internal error: writing into a read-only property-list container.");
    }
    // Replaces (and frees) any value under the key.
    plist_dict_set_item(asNode(node_), std::string(key).c_str(), asNode(item));
}

bool PlistContainer::has(std::string_view key) const {
    return plist_dict_get_item(asNode(node_), std::string(key).c_str()) != nullptr;
}

std::vector<std::string> PlistContainer::keys() const {
    std::vector<std::string> result;
    plist_dict_iter iterator = nullptr;
    plist_dict_new_iter(asNode(node_), &iterator);
    for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(asNode(node_), iterator, &key, &item);
        if (!key) break;
        result.emplace_back(key);
        free(key);
    }
    free(iterator);
    return result;
}

std::string PlistContainer::getString(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) != PLIST_STRING) throwWrongKind(key);
    char* text = nullptr;
    plist_get_string_val(item, &text);
    std::string result = text ? text : "";
    free(text);
    return result;
}

double PlistContainer::getNumber(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(item, &number);
        return number;
    }
    if (plist_get_node_type(item) == PLIST_UINT) return double(getInteger(key));
    throwWrongKind(key);
}

std::int64_t PlistContainer::getInteger(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) == PLIST_UINT) {
        // libplist keeps every integer element as 64 raw bits; signed ones come back as written.
        std::uint64_t raw = 0;
        plist_get_uint_val(item, &raw);
        return std::int64_t(raw);
    }
    if (plist_get_node_type(item) == PLIST_REAL) {
        double number = 0;
        plist_get_real_val(item, &number);
        if (number == std::trunc(number) && number >= -9.2233720368547758e18 &&
            number < 9.2233720368547758e18)
            return std::int64_t(number);
    }
    throwWrongKind(key);
}

bool PlistContainer::getBool(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) != PLIST_BOOLEAN) throwWrongKind(key);
    std::uint8_t flag = 0;
    plist_get_bool_val(item, &flag);
    return flag != 0;
}

KeyedContainer::Bytes PlistContainer::getData(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) != PLIST_DATA) throwWrongKind(key);
    char* data = nullptr;
    std::uint64_t length = 0;
    plist_get_data_val(item, &data, &length);
    Bytes result(reinterpret_cast<const std::uint8_t*>(data),
                 reinterpret_cast<const std::uint8_t*>(data) + length);
    free(data);
    return result;
}

std::unique_ptr<const KeyedContainer> PlistContainer::getContainer(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) != PLIST_DICT) throwWrongKind(key);
    return std::make_unique<const PlistContainer>(item, false, keyPath(key));
}

std::vector<std::unique_ptr<const KeyedContainer>>
PlistContainer::getContainerArray(std::string_view key) const {
    plist_t item = asNode(value(key));
    if (plist_get_node_type(item) != PLIST_ARRAY) throwWrongKind(key);
    std::vector<std::unique_ptr<const KeyedContainer>> result;
    const std::string base = keyPath(key);
    const std::uint32_t count = plist_array_get_size(item);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string path = base + "[" + std::to_string(i) + "]";
        plist_t element = plist_array_get_item(item, i);
        if (!element || plist_get_node_type(element) != PLIST_DICT) throwWrongKindAt(path);
        result.push_back(std::make_unique<const PlistContainer>(element, false, std::move(path)));
    }
    return result;
}

void PlistContainer::setString(std::string_view key, std::string_view value) {
    put(key, plist_new_string(std::string(value).c_str()));
}

void PlistContainer::setNumber(std::string_view key, double value) {
    put(key, plist_new_real(value));
}

void PlistContainer::setInteger(std::string_view key, std::int64_t value) {
    // Only integers from 0 up are stored as integer elements: libplist writes the others as
    // 128-bit unsigned values, which other readers take for huge positive numbers.
    if (value < 0) throwUnwritable(key);
    put(key, plist_new_uint(std::uint64_t(value)));
}

void PlistContainer::setBool(std::string_view key, bool value) {
    put(key, plist_new_bool(value ? 1 : 0));
}

void PlistContainer::setData(std::string_view key, const Bytes& value) {
    put(key, plist_new_data(reinterpret_cast<const char*>(value.data()), value.size()));
}

std::unique_ptr<KeyedContainer> PlistContainer::setContainer(std::string_view key) {
    plist_t item = plist_new_dict();
    put(key, item);
    return std::make_unique<PlistContainer>(item, true, keyPath(key));
}

std::vector<std::unique_ptr<KeyedContainer>> PlistContainer::setContainerArray(std::string_view key,
                                                                               std::size_t count) {
    plist_t array = plist_new_array();
    put(key, array);
    std::vector<std::unique_ptr<KeyedContainer>> result;
    const std::string base = keyPath(key);
    for (std::size_t i = 0; i < count; ++i) {
        plist_t element = plist_new_dict();
        plist_array_append_item(array, element);
        result.push_back(
            std::make_unique<PlistContainer>(element, true, base + "[" + std::to_string(i) + "]"));
    }
    return result;
}

PlistDocument::PlistDocument() : root_(plist_new_dict(), [](void* node) { plist_free(asNode(node)); }) {}

PlistDocument PlistDocument::parse(const KeyedContainer::Bytes& bytes) {
    plist_t parsed = nullptr;
    if (!bytes.empty() && bytes.size() <= std::numeric_limits<std::uint32_t>::max() &&
        plistNestingWithin(bytes))
        plist_from_memory(reinterpret_cast<const char*>(bytes.data()), std::uint32_t(bytes.size()), &parsed);
    if (!parsed) KeyedContainer::throwWrongKindAt("");
    PlistDocument document;
    document.root_.reset(parsed, [](void* node) { plist_free(asNode(node)); });
    if (plist_get_node_type(parsed) != PLIST_DICT) KeyedContainer::throwWrongKindAt("");
    return document;
}

KeyedContainer::Bytes PlistDocument::binary() const {
    char* data = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(asNode(root_.get()), &data, &length);
    if (!data) throw pluginError("The data couldn’t be written because it isn’t in the correct format.");
    KeyedContainer::Bytes result(reinterpret_cast<const std::uint8_t*>(data),
                                 reinterpret_cast<const std::uint8_t*>(data) + length);
    plist_to_bin_free(data);
    return result;
}

KeyedContainer::Bytes encodePlist(const std::function<void(KeyedContainer&)>& encode) {
    PlistDocument document;
    PlistContainer root = document.root();
    encode(root);
    return document.binary();
}

} // namespace tq
