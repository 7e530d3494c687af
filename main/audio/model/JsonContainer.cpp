#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/NestingLimit.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <cmath>
#include <limits>

namespace tq {

using nlohmann::json;

JsonContainer::JsonContainer(json& object, std::string path)
    : read_(&object), write_(&object), path_(std::move(path)) {
    if (object.is_null()) object = json::object();
    if (!object.is_object()) throwWrongKindAt(path_);
}

JsonContainer::JsonContainer(const json& object, std::string path)
    : read_(&object), write_(nullptr), path_(std::move(path)) {
    if (!object.is_object()) throwWrongKindAt(path_);
}

const json& JsonContainer::value(std::string_view key) const {
    auto found = read_->find(key);
    if (found == read_->end() || found->is_null()) throwMissing(key);
    return *found;
}

json& JsonContainer::slot(std::string_view key) {
    if (!write_) throw pluginError("Internal error: writing into a read-only JSON container.");
    return (*write_)[std::string(key)];
}

bool JsonContainer::has(std::string_view key) const {
    auto found = read_->find(key);
    return found != read_->end() && !found->is_null();
}

std::vector<std::string> JsonContainer::keys() const {
    std::vector<std::string> result;
    result.reserve(read_->size());
    for (auto item = read_->begin(); item != read_->end(); ++item)
        result.push_back(item.key());
    return result;
}

std::string JsonContainer::getString(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_string()) throwWrongKind(key);
    return item.get<std::string>();
}

double JsonContainer::getNumber(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_number()) throwWrongKind(key);
    return item.get<double>();
}

std::int64_t JsonContainer::getInteger(std::string_view key) const {
    const json& item = value(key);
    if (item.is_number_unsigned()) {
        auto number = item.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<std::int64_t>::max())) throwWrongKind(key);
        return std::int64_t(number);
    }
    if (item.is_number_integer()) return item.get<std::int64_t>();
    if (item.is_number_float()) {
        // Whole numbers written with a fraction part ("1.0") still count.
        double number = item.get<double>();
        if (number == std::trunc(number) && number >= -9.2233720368547758e18 &&
            number < 9.2233720368547758e18)
            return std::int64_t(number);
    }
    throwWrongKind(key);
}

bool JsonContainer::getBool(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_boolean()) throwWrongKind(key);
    return item.get<bool>();
}

KeyedContainer::Bytes JsonContainer::getData(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_string()) throwWrongKind(key);
    auto bytes = base64Decoded(item.get_ref<const std::string&>());
    if (!bytes) throwWrongKind(key);
    return std::move(*bytes);
}

std::unique_ptr<const KeyedContainer> JsonContainer::getContainer(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_object()) throwWrongKind(key);
    return std::make_unique<const JsonContainer>(item, keyPath(key));
}

std::vector<std::unique_ptr<const KeyedContainer>>
JsonContainer::getContainerArray(std::string_view key) const {
    const json& item = value(key);
    if (!item.is_array()) throwWrongKind(key);
    std::vector<std::unique_ptr<const KeyedContainer>> result;
    result.reserve(item.size());
    const std::string base = keyPath(key);
    for (std::size_t i = 0; i < item.size(); ++i) {
        std::string path = base + "[" + std::to_string(i) + "]";
        if (!item[i].is_object()) throwWrongKindAt(path);
        result.push_back(std::make_unique<const JsonContainer>(item[i], std::move(path)));
    }
    return result;
}

void JsonContainer::setString(std::string_view key, std::string_view value) {
    slot(key) = std::string(value);
}

void JsonContainer::setNumber(std::string_view key, double value) {
    // nlohmann would write null, which then fails to read back; refuse instead.
    if (!std::isfinite(value)) throwUnwritable(key);
    slot(key) = value;
}

void JsonContainer::setInteger(std::string_view key, std::int64_t value) {
    slot(key) = value;
}

void JsonContainer::setBool(std::string_view key, bool value) {
    slot(key) = value;
}

void JsonContainer::setData(std::string_view key, const Bytes& value) {
    slot(key) = base64Encoded(value);
}

std::unique_ptr<KeyedContainer> JsonContainer::setContainer(std::string_view key) {
    json& item = slot(key);
    item = json::object();
    // Object members live in a std::map, so the reference survives later insertions.
    return std::make_unique<JsonContainer>(item, keyPath(key));
}

std::vector<std::unique_ptr<KeyedContainer>> JsonContainer::setContainerArray(std::string_view key,
                                                                              std::size_t count) {
    json& item = slot(key);
    item = json::array();
    auto& elements = item.get_ref<json::array_t&>();
    // Sized once, so the element references stay valid.
    elements.assign(count, json::object());
    std::vector<std::unique_ptr<KeyedContainer>> result;
    result.reserve(count);
    const std::string base = keyPath(key);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(std::make_unique<JsonContainer>(elements[i], base + "[" + std::to_string(i) + "]"));
    return result;
}

json parseJsonText(std::string_view text) {
    json parsed =
        jsonNestingWithin(text) ? json::parse(text, nullptr, false) : json(json::value_t::discarded);
    if (parsed.is_discarded())
        throw pluginError("The data couldn’t be read because it isn’t in the correct format.");
    return parsed;
}

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

} // namespace

std::string base64Encoded(const KeyedContainer::Bytes& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += alphabet[(group >> 6) & 63];
        text += alphabet[group & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16;
        if (rest == 2) group |= std::uint32_t(bytes[i + 1]) << 8;
        text += alphabet[group >> 18];
        text += alphabet[(group >> 12) & 63];
        text += rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<KeyedContainer::Bytes> base64Decoded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    KeyedContainer::Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (int k = 0; k < 4; ++k) {
            int value = k >= 4 - padding ? 0 : sextet(text[i + std::size_t(k)]);
            if (value < 0) return std::nullopt;
            group = group << 6 | std::uint32_t(value);
        }
        bytes.push_back(std::uint8_t(group >> 16));
        if (padding < 2) bytes.push_back(std::uint8_t(group >> 8));
        if (padding < 1) bytes.push_back(std::uint8_t(group));
    }
    return bytes;
}

void writeWholeNumbersAsIntegers(nlohmann::json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && std::fabs(number) < 9007199254740992.0 &&
            !(number == 0 && std::signbit(number)))
            value = std::int64_t(number);
        return;
    }
    if (value.is_structured())
        for (auto& item : value)
            writeWholeNumbersAsIntegers(item);
}

} // namespace tq
