#include "platform/devices/PcmBuffer.hpp"

#include <algorithm>

namespace tq {

PcmFormat PcmFormat::standard(double rate, std::uint32_t channels) {
    const PcmLayout layout = channels == 2   ? PcmLayout::stereo
                             : channels == 1 ? PcmLayout::mono
                                             : PcmLayout::discreteInOrder;
    return PcmFormat{rate, channels, false, layout};
}

PcmBuffer::PcmBuffer(const PcmFormat& format, std::uint32_t capacity)
    : format_(format), capacity_(capacity),
      storage_(std::size_t(capacity) * std::max<std::uint32_t>(format.channels, 1), 0.0f),
      list_(format.interleaved ? 1 : format.channels) {
    const std::uint32_t arrays = format.interleaved ? 1 : format.channels;
    const std::size_t stride = format.interleaved ? 0 : capacity;
    for (std::uint32_t c = 0; c < arrays; ++c)
        channels_.push_back(storage_.data() + c * stride);
    list_.setCount(arrays);
    for (std::uint32_t c = 0; c < arrays; ++c)
        list_[c] = PcmChannelBuffer{channels_[c], 0, format.interleaved ? format.channels : 1};
    setFrameLength(capacity);
}

void PcmBuffer::setFrameLength(std::uint32_t frames) {
    frameLength_ = std::min(frames, capacity_);
    const std::uint32_t perBuffer = format_.interleaved ? format_.channels : 1;
    for (std::uint32_t c = 0; c < list_.count(); ++c)
        list_[c].bytes = frameLength_ * perBuffer * std::uint32_t(sizeof(float));
}

} // namespace tq
