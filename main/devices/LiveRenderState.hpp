#pragma once
// LiveRenderState: everything the render callback of live playback needs, and fill(), that
// callback's body. Each call takes the next frames of the clip (looping when asked), lets the
// repair preview overwrite the first and last channel when one is given, applies the selection
// gain preview, runs the rack steps in order, writes the device buffers and publishes the play
// position and the output peak in the control block; on the way it feeds the spectrum rings.
//
// A step that fails makes the output silent for good and the position -1, which Studio's tick
// turns into "Live effect failed. Playback stopped.".
//
// The peak: tq_peak holds the peak of the last call only, and calls come far more often than the
// 1/30 s tick reads it, so fill() also raises a peak-since-read (an atomic maximum) that the tick
// takes and resets with takePeakSinceRead(); no loud period between two ticks is lost.
//
// Held by std::shared_ptr so that a reader of its spectrum ring may keep it alive past the player.
// Threads: construction and destruction on the main thread; fill() on the render thread only,
// where it takes no lock and allocates nothing.
#include "main/audio/clip/AudioClip.hpp"
#include "main/devices/LiveRackStep.hpp"
#include "platform/devices/OutputStream.hpp"
#include "platform/devices/PcmBuffer.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct TqControlBlock;
struct TqSpectrumRing;
struct TqRepairSource;

namespace tq {

// The live repair preview's source as the render path uses it: the library's repair handle
// (owned by the repair model) and the mix matrix of its output channels.
struct LiveRepairFeed {
    std::shared_ptr<TqRepairSource> source;
    std::vector<double> matrix;
};

class LiveRenderState final : public OutputSource {
  public:
    static constexpr std::uint32_t kSlice = 1024;

    // `offset` and `tail` in seconds (finite).
    LiveRenderState(const AudioClip& samples, double offset, bool loop,
                    std::vector<std::unique_ptr<LiveRackStep>> steps, double tail,
                    std::optional<LiveRepairFeed> repair = std::nullopt, std::int64_t repairOrigin = 0);
    ~LiveRenderState() override;
    LiveRenderState(const LiveRenderState&) = delete;
    LiveRenderState& operator=(const LiveRenderState&) = delete;

    // Render thread. `frames` frames into the first `channels` buffers of `buffers`; a status.
    int fill(std::uint32_t frames, PcmBufferList& buffers);
    int render(std::uint32_t frames, PcmBufferList& buffers) override { return fill(frames, buffers); }

    // Any thread: the largest output magnitude since the last call, and back to 0.
    float takePeakSinceRead() { return peakSinceRead_.exchange(0.0f); }

    TqControlBlock* control() const { return control_; }
    TqSpectrumRing* spectrumQueue() const { return spectrumQueue_; }
    TqSpectrumRing* repairQueue() const { return repairQueue_; }
    // The render format (the clip's rate and channels).
    const PcmFormat& format() const { return source_.format(); }
    double rate() const { return source_.format().rate; }
    const AudioClip& samples() const { return samples_; }
    const std::vector<std::unique_ptr<LiveRackStep>>& steps() const { return steps_; }
    bool loop() const { return loop_; }
    std::int64_t frames() const { return frames_; }
    std::int64_t sourceFrames() const { return sourceFrames_; }
    std::uint32_t channels() const { return channels_; }
    // Render-thread values, for tests that drive fill() themselves.
    std::int64_t cursor() const { return cursor_; }
    std::int64_t rendered() const { return rendered_; }
    bool failed() const { return failed_; }

  private:
    void raisePeakSinceRead(float peak);

    TqSpectrumRing* spectrumQueue_;
    PcmBuffer analyserInput_;
    PcmBuffer source_;
    AudioClip samples_;
    PcmBuffer scratch_;
    std::vector<std::unique_ptr<LiveRackStep>> steps_;
    TqControlBlock* control_;
    bool loop_;
    std::int64_t frames_;
    std::int64_t sourceFrames_;
    std::uint32_t channels_;
    std::optional<LiveRepairFeed> repair_;
    std::int64_t repairOrigin_;
    TqSpectrumRing* repairQueue_ = nullptr;
    std::int64_t cursor_ = 0;
    std::int64_t rendered_ = 0;
    bool failed_ = false;
    std::vector<const float*> clipChannels_;
    std::atomic<float> peakSinceRead_{0.0f};
};

} // namespace tq
