#pragma once
// LiveRackPlayer: one run of live playback. Its render state (LiveRenderState) is the source of an
// output stream on the output chosen in AudioHardware; the stream converts the clip's rate to the
// device's, applies the speed (varispeed) and the listening volume. Studio holds at most one
// player; a player is never restarted (a new start builds a new one).
//
// done() counts what is still on its way to the listener: the stream's output latency plus the
// converter's delay, and 0.15 s more, after the render state reached its last frame.
//
// Main thread only; the render thread touches only the state and its steps, through the stream.
#include "main/devices/AudioHardware.hpp"
#include "main/devices/LiveRenderState.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq {

class LiveRackPlayer {
  public:
    // A running player. Throws the registry's errors (PluginError), or DeviceError when the
    // device refuses the stream or does not start. `converter`: one prepared for the stream (see
    // AudioHardware::configureOutput).
    LiveRackPlayer(const AudioClip& audio, double offset, bool loop,
                   std::vector<std::unique_ptr<LiveRackStep>> steps, double volume, double rate, double tail,
                   std::optional<LiveRepairFeed> repair = std::nullopt, std::int64_t repairOrigin = 0,
                   AudioHardware& hardware = AudioHardware::shared(),
                   std::unique_ptr<RateConverter> converter = nullptr);
    ~LiveRackPlayer();
    LiveRackPlayer(const LiveRackPlayer&) = delete;
    LiveRackPlayer& operator=(const LiveRackPlayer&) = delete;

    // Seconds into the audio: max(0, the control block's position) ÷ the render rate.
    double position() const;
    // The run has played out (never for a looping run).
    bool done();
    // Stops and closes the stream; the state and steps are then no longer used. Only the first
    // call acts.
    void stop();

    // "Playback cannot keep up: NAME takes N ms of each M ms block." when a step took longer than
    // real time for several slices within about a second; nothing otherwise. Call it from the
    // playback's regular look (the tick).
    std::optional<std::string> keepUpWarning();

    // The first step whose processor call has run longer than `seconds` (a plug-in that does not
    // return from its processing), by its index.
    std::optional<std::size_t> stuckStep(double seconds) const;

    void setSpeed(double speed);
    void setVolume(double volume);

    const std::shared_ptr<LiveRenderState>& state() const { return state_; }
    // The open stream (none after stop()).
    OutputStream* stream() const { return stream_.get(); }

  private:
    std::shared_ptr<LiveRenderState> state_;
    std::unique_ptr<OutputStream> stream_;
    std::optional<std::chrono::steady_clock::time_point> endedAt_;
    bool stopped_ = false;
    // Each step's overrun count when the current second of looks began.
    std::vector<std::uint32_t> overrunsSeen_;
    std::chrono::steady_clock::time_point windowStart_;
};

} // namespace tq
