#include "main/devices/RecordingSink.hpp"

#include "main/audio/clip/PluginError.hpp"

#include <algorithm>
#include <cmath>
#include <new>
#include <set>

namespace tq {
namespace {

std::vector<int> checkedMapping(double rate, std::vector<int> mapping) {
    const std::set<int> distinct(mapping.begin(), mapping.end());
    if (!(std::isfinite(rate) && rate > 0) || mapping.empty() || mapping.size() > 16 ||
        distinct.size() != mapping.size() || *distinct.begin() < 0)
        throw pluginError("Invalid recording channel configuration.");
    return mapping;
}

std::int64_t limitFrames(double rate, size_t channels, double maxSeconds) {
    const std::int64_t byBytes = std::int64_t(268435456) / std::int64_t(channels * 4);
    const double bySeconds = maxSeconds * rate;
    if (!(bySeconds < double(byBytes))) return byBytes;
    return std::max<std::int64_t>(0, std::int64_t(bySeconds));
}

} // namespace

RecordingSink::RecordingSink(std::filesystem::path url, double rate, std::vector<int> mapping,
                             double maxSeconds)
    : url(std::move(url)), format(PcmFormat{rate, std::uint32_t(checkedMapping(rate, mapping).size()), false,
                                            PcmLayout::discreteInOrder}),
      mapping(std::move(mapping)), maxFrames(limitFrames(rate, this->mapping.size(), maxSeconds)) {
    try {
        scratch_.resize(size_t(kScratchFrames) * this->mapping.size());
    } catch (const std::bad_alloc&) {
        throw pluginError("Could not allocate the recording buffer.");
    }
    file_ = std::make_unique<TakeWriter>(this->url, rate, std::uint32_t(this->mapping.size()));
}

RecordingSink::~RecordingSink() {
    finish();
}

void RecordingSink::consume(const PcmBuffer& buffer) {
    std::lock_guard guard(lock_);
    if (finished_ || failure_ || frames_ >= maxFrames || !file_) return;
    const PcmFormat& input = buffer.format();
    bool usable = !input.interleaved && input.rate == format.rate;
    for (int index : mapping)
        usable = usable && std::uint32_t(index) < input.channels && buffer.channel(std::uint32_t(index));
    if (!usable) {
        failure_ = "The input format changed during recording.";
        return;
    }
    const std::int64_t n = std::min<std::int64_t>(maxFrames - frames_, buffer.frameLength());
    if (n < 1) {
        peak_ = 0;
        return;
    }
    const size_t channels = mapping.size();
    float m = 0;
    for (std::int64_t o = 0; o < n; o += kScratchFrames) {
        const std::uint32_t count = std::uint32_t(std::min<std::int64_t>(kScratchFrames, n - o));
        for (size_t c = 0; c < channels; ++c) {
            const float* source = buffer.channel(std::uint32_t(mapping[c])) + o;
            float* target = scratch_.data() + c;
            for (std::uint32_t i = 0; i < count; ++i, target += channels) {
                const float s = source[i];
                if (!std::isfinite(s)) {
                    failure_ = "The input supplied invalid samples.";
                    return;
                }
                *target = s;
                m = std::max(m, std::fabs(s));
            }
        }
        try {
            file_->append(scratch_.data(), count);
        } catch (const std::exception& error) {
            failure_ = error.what();
            return;
        }
        frames_ += count;
    }
    peak_ = m;
    clipped_ = clipped_ || m >= 1.0f;
}

void RecordingSink::fail(const std::string& failure) {
    std::lock_guard guard(lock_);
    if (!failure_) failure_ = failure;
}

void RecordingSink::finish() {
    std::lock_guard guard(lock_);
    finished_ = true;
    if (!file_) return;
    try {
        file_->close();
    } catch (const std::exception& error) {
        if (!failure_) failure_ = error.what();
    }
    file_.reset();
}

RecordingSink::State RecordingSink::state() const {
    std::lock_guard guard(lock_);
    return State{frames_, peak_, clipped_, failure_, maxFrames, finished_};
}

} // namespace tq
