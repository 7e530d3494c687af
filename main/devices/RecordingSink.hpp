#pragma once
// RecordingSink: writes one recording take. The capture worker hands it every input buffer; it
// picks the take's channels (mapping: input channel per take channel), checks the samples,
// appends them to the take's float WAV file (TakeWriter) through one preallocated 8192-frame
// scratch, and keeps what the recorder shows: frames written, the last buffer's peak, a sticky
// clip flag and the first failure. It never throws from consume(): a failure is stored as text,
// and once one is stored nothing more is written. It stops by itself at its length limit
// (the smaller of maxSeconds and 256 MiB of samples).
//
// Threads: consume() on the capture worker; the recorder reads state() and finishes on the main
// thread. One mutex serialises them, held for a whole consume (file writes included), so a finish
// never cuts a write in half.
#include "main/devices/TakeWriter.hpp"
#include "platform/devices/PcmBuffer.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class RecordingSink {
  public:
    // Throws "Invalid recording channel configuration." for a rate that is not finite and positive
    // or a mapping that is empty, above 16 entries, repeated or negative; the writer's error when
    // the file cannot be made.
    RecordingSink(std::filesystem::path url, double rate, std::vector<int> mapping, double maxSeconds);
    ~RecordingSink();

    void consume(const PcmBuffer& buffer);
    // Stores `failure` unless one is stored already (the capture ring's overflow comes this way).
    void fail(const std::string& failure);
    // Ends the take: later buffers are ignored, and the file is closed.
    void finish();

    struct State {
        std::int64_t frames = 0;
        float peak = 0;
        bool clipped = false;
        std::optional<std::string> failure;
        std::int64_t maxFrames = 0;
        bool finished = false;
    };
    // A consistent snapshot, read under the lock.
    State state() const;

    const std::filesystem::path url;
    const PcmFormat format;
    const std::vector<int> mapping;
    const std::int64_t maxFrames;

    static constexpr std::uint32_t kScratchFrames = 8192;

  private:
    mutable std::mutex lock_;
    std::unique_ptr<TakeWriter> file_;
    std::int64_t frames_ = 0;
    float peak_ = 0;
    bool clipped_ = false;
    std::optional<std::string> failure_;
    bool finished_ = false;
    std::vector<float> scratch_; // interleaved, as the file holds it
};

} // namespace tq
