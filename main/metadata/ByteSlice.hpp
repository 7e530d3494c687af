#pragma once
// ByteSlice: a read-only run of bytes inside one shared buffer. Every chunk payload of a file
// read into a WaveDocument is a view into the one buffer of that file, so a file is held once;
// values never change once made, so a view behaves as an independent copy.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tq {

class ByteSlice {
  public:
    ByteSlice() = default;
    // Takes the bytes over as a buffer of their own.
    explicit ByteSlice(std::vector<std::uint8_t> bytes)
        : buffer_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))),
          size_(buffer_->size()) {}
    // Bytes [offset, offset + size) of `buffer`, which the view keeps alive.
    ByteSlice(std::shared_ptr<const std::vector<std::uint8_t>> buffer, std::size_t offset, std::size_t size)
        : buffer_(std::move(buffer)), offset_(offset), size_(size) {}
    static ByteSlice of(std::string_view text) {
        return ByteSlice(std::vector<std::uint8_t>(text.begin(), text.end()));
    }

    const std::uint8_t* data() const { return buffer_ ? buffer_->data() + offset_ : nullptr; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t operator[](std::size_t i) const { return data()[i]; }
    std::span<const std::uint8_t> span() const { return {data(), size_}; }
    std::vector<std::uint8_t> copy() const { return {data(), data() + size_}; }
    // Bytes [from, from + count) of this view, sharing its buffer.
    ByteSlice slice(std::size_t from, std::size_t count) const { return {buffer_, offset_ + from, count}; }

    friend bool operator==(const ByteSlice& a, const ByteSlice& b) {
        return a.size_ == b.size_ && (a.size_ == 0 || std::equal(a.data(), a.data() + a.size_, b.data()));
    }

  private:
    std::shared_ptr<const std::vector<std::uint8_t>> buffer_;
    std::size_t offset_ = 0;
    std::size_t size_ = 0;
};

} // namespace tq
