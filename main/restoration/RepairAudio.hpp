#pragma once
// RepairAudio: one prepared source of the live repair preview. It copies the audio into a repair
// source of the live library, band-split once by two low-pass sections (200 Hz and 4 kHz, lower at
// low rates), so that a change of the repair settings costs the library twelve words and no audio
// work; and it keeps the matrix that mixes its channels to the monitoring output (the stereo
// monitor of the channel layout, expressed as weights).
//
// Shared by the preview, Studio's repair stage and a running live player (std::shared_ptr). The
// library source is freed with the last holder, on the main thread: a holder let go elsewhere (a
// spectrum worker keeping the render state alive) hands the deletion to the main thread. The render
// thread never holds it.
//
// Building copies and filters the whole clip: run it off the main thread. Afterwards the planes are
// only read; handle() may then be used by the render thread (tq_repair_block) and the main thread
// (tq_repair_set, tq_repair_sample) at once.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/devices/LiveRenderState.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

struct TqRepairSource;

namespace tq {

inline constexpr const char* kRepairTooLong = "This file is too long for the live repair preview.";

class RepairAudio {
  public:
    // Builds the source for `clip`. Throws PluginError kRepairTooLong for a clip the library
    // cannot hold (see fits) or whose planes cannot be allocated.
    static std::shared_ptr<RepairAudio> make(const AudioClip& clip, SpatialFormat spatial);
    ~RepairAudio();
    RepairAudio(const RepairAudio&) = delete;
    RepairAudio& operator=(const RepairAudio&) = delete;

    TqRepairSource* handle() const { return handle_; }
    // The audio the source was built from, sharing the caller's sample buffers.
    const AudioClip& input() const { return input_; }
    // One row of channel weights per monitor output.
    const std::vector<double>& matrix() const { return matrix_; }
    size_t outputs() const;

    // The render path's view of a source: it keeps `audio` alive for as long as it renders.
    static LiveRepairFeed feed(const std::shared_ptr<RepairAudio>& audio);

    // b0 b1 b2 a1 a2 of the two band-split low-pass sections at `rate`.
    static std::array<double, 10> filters(double rate);
    // The weights of stereoMonitor of an N × N identity clip: channels × outputs values.
    static std::vector<double> monitorMatrix(size_t channels, double rate, SpatialFormat spatial);
    // Whether a clip of this size fits: frames and channels in 32 bits, and the three planes
    // within `budget` bytes (0: half this computer's memory).
    static bool fits(std::int64_t frames, size_t channels, std::uint64_t budget = 0);

  private:
    RepairAudio(TqRepairSource* handle, AudioClip input, std::vector<double> matrix);

    TqRepairSource* handle_;
    AudioClip input_;
    std::vector<double> matrix_;
};

} // namespace tq
