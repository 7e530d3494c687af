#pragma once
// PcmBuffer: audio in 32-bit floats for the device layer, the live player, recording and the
// self-tests: a format (rate, channel count, interleaved or one array per channel, channel
// layout), a fixed capacity allocated once, and a frame length that says how much of it is valid.
//
// PcmBufferList is what a render callback receives: one entry per buffer with its data pointer
// and byte size, the way a device hands its non-interleaved output over. A buffer's own list
// points into its storage; a device's list points into the device's memory.
//
// Nothing here allocates after construction, so a buffer may be used on the render thread; a
// buffer is used by one thread at a time.
#include <cstdint>
#include <vector>

namespace tq {

// How the channels are to be heard: stereo for two, mono for one, discrete in order otherwise.
enum class PcmLayout { mono, stereo, discreteInOrder };

struct PcmFormat {
    double rate = 48000;
    std::uint32_t channels = 2;
    bool interleaved = false;
    PcmLayout layout = PcmLayout::stereo;

    // The standard format: non-interleaved floats with the layout chosen by the channel count.
    static PcmFormat standard(double rate, std::uint32_t channels);
    bool operator==(const PcmFormat&) const = default;
};

struct PcmChannelBuffer {
    float* data = nullptr;
    std::uint32_t bytes = 0;
    // Channels interleaved in this buffer (1 for non-interleaved audio).
    std::uint32_t channels = 1;
};

// A fixed-capacity list of buffers; count() of them are in use.
class PcmBufferList {
  public:
    explicit PcmBufferList(std::uint32_t capacity = 0) : buffers_(capacity) {}
    std::uint32_t count() const { return count_; }
    void setCount(std::uint32_t count) {
        count_ = count <= buffers_.size() ? count : std::uint32_t(buffers_.size());
    }
    PcmChannelBuffer& operator[](std::uint32_t index) { return buffers_[index]; }
    const PcmChannelBuffer& operator[](std::uint32_t index) const { return buffers_[index]; }

  private:
    std::vector<PcmChannelBuffer> buffers_;
    std::uint32_t count_ = 0;
};

class PcmBuffer {
  public:
    PcmBuffer(const PcmFormat& format, std::uint32_t capacity);
    PcmBuffer(const PcmBuffer&) = delete;
    PcmBuffer& operator=(const PcmBuffer&) = delete;

    const PcmFormat& format() const { return format_; }
    std::uint32_t capacity() const { return capacity_; }
    std::uint32_t frameLength() const { return frameLength_; }
    // Limited to the capacity.
    void setFrameLength(std::uint32_t frames);

    // Non-interleaved: channel `index`; interleaved: the one array (index 0).
    float* channel(std::uint32_t index) { return channels_[index]; }
    const float* channel(std::uint32_t index) const { return channels_[index]; }
    // The channel pointers, for processors that take an array of them.
    float* const* channelPointers() { return channels_.data(); }
    // The buffer's own list, byte sizes following the frame length.
    PcmBufferList& bufferList() { return list_; }

  private:
    PcmFormat format_;
    std::uint32_t capacity_;
    std::uint32_t frameLength_ = 0;
    std::vector<float> storage_;
    std::vector<float*> channels_;
    PcmBufferList list_;
};

} // namespace tq
