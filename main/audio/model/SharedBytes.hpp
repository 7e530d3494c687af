#pragma once
// SharedBytes: an immutable byte string held by a shared buffer, for the saved states of plug-in
// slots (up to 32 MiB each). Copying a value shares the buffer; assigning new bytes replaces the
// buffer and never writes into one that another value holds. A rack kept in every undo step and
// every per-document rack therefore costs its states once, and equality of two copies is decided
// by buffer identity before any byte is read.
//
// Reads convert to `const Bytes&`, so code that reads or codes a state takes it as it took the
// plain bytes. Any thread may read a value; one value is not changed by two threads at once.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace tq {

using Bytes = std::vector<std::uint8_t>;

class SharedBytes {
  public:
    SharedBytes() = default;
    // Implicit: a state is set from plain bytes like any other value.
    SharedBytes(Bytes bytes);
    SharedBytes(std::initializer_list<std::uint8_t> bytes) : SharedBytes(Bytes(bytes)) {}

    const Bytes& bytes() const { return buffer_ ? *buffer_ : empty_(); }
    operator const Bytes&() const { return bytes(); }

    std::size_t size() const { return bytes().size(); }
    bool empty() const { return bytes().empty(); }
    const std::uint8_t* data() const { return bytes().data(); }
    Bytes::const_iterator begin() const { return bytes().begin(); }
    Bytes::const_iterator end() const { return bytes().end(); }

    // Whether both hold the very same buffer (two empty values always do).
    bool sharesBufferWith(const SharedBytes& other) const { return buffer_ == other.buffer_; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
        return a.buffer_ == b.buffer_ || a.bytes() == b.bytes();
    }
    friend bool operator==(const SharedBytes& a, const Bytes& b) { return a.bytes() == b; }

  private:
    static const Bytes& empty_() {
        static const Bytes none;
        return none;
    }

    std::shared_ptr<const Bytes> buffer_;
};

} // namespace tq
