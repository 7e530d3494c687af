#pragma once
// PlistContainer: a KeyedContainer over a property-list dictionary held by libplist, and the
// binary property-list document it belongs to. Whole numbers are integer elements, other numbers
// real elements (NaN and infinities included, which the binary form holds), binary data a data
// element. Reading a number accepts an integer or a real element; reading a whole number accepts
// a real only when it holds a whole value.
//
// Meant for small lists (settings, a document's grid); the project file streams its big sample
// arrays itself. Not thread-safe; one thread per document.
#include "main/audio/model/KeyedContainer.hpp"

#include <functional>
#include <memory>
#include <string>

namespace tq {

class PlistContainer final : public KeyedContainer {
  public:
    // `node` is a libplist dictionary node (plist_t) of a document that outlives the container.
    // With `writable` false the container only reads.
    PlistContainer(void* node, bool writable, std::string path = {});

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
    void* value(std::string_view key) const;
    void put(std::string_view key, void* item);

    void* node_;
    bool writable_;
    std::string path_;
};

// A binary property list whose top element is a dictionary.
class PlistDocument {
  public:
    // An empty dictionary.
    PlistDocument();
    // Parses a binary (or XML) property list. Throws the reader's wrong-kind error when the bytes
    // are no property list or its top element is no dictionary.
    static PlistDocument parse(const KeyedContainer::Bytes& bytes);

    PlistContainer root() { return PlistContainer(root_.get(), true); }
    PlistContainer root() const { return PlistContainer(root_.get(), false); }
    // The document in the binary property-list format.
    KeyedContainer::Bytes binary() const;

  private:
    std::shared_ptr<void> root_;
};

// Encodes with a coding that writes into a container, as a binary property list.
KeyedContainer::Bytes encodePlist(const std::function<void(KeyedContainer&)>& encode);

} // namespace tq
