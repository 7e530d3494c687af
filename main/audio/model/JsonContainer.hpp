#pragma once
// JsonContainer: a KeyedContainer over a JSON object held by nlohmann::json. Binary data is
// Base64 text (standard alphabet, padded); numbers must be finite, since JSON has no NaN or
// infinity. A container made from a const object only reads; one made from a mutable value
// writes into it (turning a null value into an empty object).
#include "main/audio/model/KeyedContainer.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace tq {

class JsonContainer final : public KeyedContainer {
  public:
    // Writes into `object` (and reads it). Throws when it is neither an object nor null.
    explicit JsonContainer(nlohmann::json& object, std::string path = {});
    // Reads `object` only. Throws the reader's error when it is not an object.
    explicit JsonContainer(const nlohmann::json& object, std::string path = {});

    std::string codingPath() const override { return path_; }

    bool has(std::string_view key) const override;
    std::vector<std::string> keys() const override;
    std::string getString(std::string_view key) const override;
    double getNumber(std::string_view key) const override;
    std::int64_t getInteger(std::string_view key) const override;
    bool getBool(std::string_view key) const override;
    Bytes getData(std::string_view key) const override;
    std::unique_ptr<const KeyedContainer> getContainer(std::string_view key) const override;
    std::vector<std::unique_ptr<const KeyedContainer>> getContainerArray(std::string_view key) const override;

    void setString(std::string_view key, std::string_view value) override;
    void setNumber(std::string_view key, double value) override;
    void setInteger(std::string_view key, std::int64_t value) override;
    void setBool(std::string_view key, bool value) override;
    void setData(std::string_view key, const Bytes& value) override;
    std::unique_ptr<KeyedContainer> setContainer(std::string_view key) override;
    std::vector<std::unique_ptr<KeyedContainer>> setContainerArray(std::string_view key,
                                                                   std::size_t count) override;

  private:
    // The value under the key; throws the missing-value error when it is absent or null.
    const nlohmann::json& value(std::string_view key) const;
    nlohmann::json& slot(std::string_view key);

    const nlohmann::json* read_;
    nlohmann::json* write_;
    std::string path_;
};

// Encodes a value with its coding (an `encode(const T&, KeyedContainer&)` overload) as a JSON object.
template <class T> nlohmann::json encodeJson(const T& value) {
    nlohmann::json object = nlohmann::json::object();
    JsonContainer container(object);
    encode(value, container);
    return object;
}

// Whole numbers become integers (-0 excepted: JSON tools keep its sign), so that a file written
// from the value is already in the canonical form those tools print it in.
void writeWholeNumbersAsIntegers(nlohmann::json& value);

// Parses JSON text; malformed text throws the reader's error as a PluginError.
nlohmann::json parseJsonText(std::string_view text);

// Base64 with the standard alphabet and padding. Decoding is strict: any other character, a
// length that is no multiple of four or misplaced padding gives nothing.
std::string base64Encoded(const KeyedContainer::Bytes& bytes);
std::optional<KeyedContainer::Bytes> base64Decoded(std::string_view text);

} // namespace tq
