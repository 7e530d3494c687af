#pragma once
// KeyedContainer: the one interface the effect model's coding is written against. A container is
// a dictionary of named values: text, numbers, integers, booleans, binary data, nested containers
// and arrays of nested containers. JSON objects (rack files, presets) and property-list
// dictionaries (project files) implement it; each decides how its values look (binary data is
// Base64 text in JSON, a data element in a property list).
//
// Reading is strict: a missing key or a value of the wrong kind throws a PluginError with the
// reader's message, so that a whole decode fails on the first bad field. A JSON null counts as
// missing. Writing replaces any value under the key.
//
// A container is a view into its document: handles it returns stay valid while the document
// lives and its structure is not changed elsewhere. Not thread-safe; one thread per document.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

class KeyedContainer {
  public:
    using Bytes = std::vector<std::uint8_t>;

    virtual ~KeyedContainer() = default;

    // Where the container sits in its document, for messages ("" at the top, then
    // "effects[1].values" and so on).
    virtual std::string codingPath() const = 0;

    // Reading.
    // True when the key holds a value (JSON null does not count).
    virtual bool has(std::string_view key) const = 0;
    // Every key, in the container's order.
    virtual std::vector<std::string> keys() const = 0;
    virtual std::string getString(std::string_view key) const = 0;
    // Any number, whole or not.
    virtual double getNumber(std::string_view key) const = 0;
    // A whole number (JSON may write it as 3.0).
    virtual std::int64_t getInteger(std::string_view key) const = 0;
    virtual bool getBool(std::string_view key) const = 0;
    virtual Bytes getData(std::string_view key) const = 0;
    virtual std::unique_ptr<const KeyedContainer> getContainer(std::string_view key) const = 0;
    virtual std::vector<std::unique_ptr<const KeyedContainer>>
    getContainerArray(std::string_view key) const = 0;

    // Writing.
    virtual void setString(std::string_view key, std::string_view value) = 0;
    // Throws when the container cannot hold the number (JSON holds no NaN or infinity).
    virtual void setNumber(std::string_view key, double value) = 0;
    virtual void setInteger(std::string_view key, std::int64_t value) = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setData(std::string_view key, const Bytes& value) = 0;
    // Puts a new, empty container under the key and returns a handle that writes into it.
    virtual std::unique_ptr<KeyedContainer> setContainer(std::string_view key) = 0;
    // Puts an array of `count` new, empty containers under the key (an empty array for 0).
    virtual std::vector<std::unique_ptr<KeyedContainer>> setContainerArray(std::string_view key,
                                                                           std::size_t count) = 0;

    // The path of a key inside this container, such as "effects[1].kind".
    std::string keyPath(std::string_view key) const;
    // The messages of a bad read or write, naming the key with its path. Implementations use them,
    // and so do the codings for checks above the container (a text that is no effect kind).
    [[noreturn]] void throwMissing(std::string_view key) const;
    [[noreturn]] void throwWrongKind(std::string_view key) const;
    [[noreturn]] void throwUnwritable(std::string_view key) const;
    // The wrong-kind message for a whole path (a container that is no dictionary, an array element).
    [[noreturn]] static void throwWrongKindAt(const std::string& path);
};

} // namespace tq
