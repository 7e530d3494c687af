#pragma once
// LoopingPlayer: the program's one player of in-memory audio on an output device, for the
// auditions that play rendered audio rather than the document (the loop builder, the compare
// bench, the direct effects). One player is one output stream; what it plays are voices.
//
// A voice plays shared, immutable channel buffers directly (no copy): a frame position that wraps
// endlessly (a looping voice) or stops at the end (a once-only voice, which then reports
// finished()), and a gain that moves linearly to a target over a given time. The voices of a
// player mix at the player's rate into its channel count; one libsoxr converter (RateConverter,
// inside OutputStream) takes the mix to the device's rate. A voice with one channel feeds every
// mix channel; otherwise voice channel c feeds mix channel c. Callers that hold three or more
// channels mix them down for listening before they make a voice.
//
// How it works: the main thread builds each new list of voices and publishes it through one
// atomic pointer; the render callback loads the newest list at the start of a period and says
// which one it saw. A list the callback can no longer reach, with the voices only it held, is
// freed on the main thread by collect() (which every main-thread operation calls). Commands to a
// voice (gain ramps, a new position) cross as atomics. The callback takes no lock and allocates
// nothing; it touches no reference count.
//
// Threads: everything is main-thread only except renderMix() and the OutputSource render, which
// run on the render thread (a test or a benchmark may call renderMix() itself while no stream is
// attached), and the read-only voice queries, which any thread may call.
#include "platform/devices/OutputStream.hpp"
#include "platform/devices/RateConverter.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace tq {

// One channel of samples, shared with the clip it came from.
using VoiceChannel = std::shared_ptr<const std::vector<float>>;

class LoopingPlayer;

// One sound of a player. Made by LoopingPlayer::addVoice; the handle may outlive the player.
class PlayerVoice {
  public:
    // Frames per channel (the first channel's length).
    std::int64_t frames() const { return frames_; }
    double rate() const { return rate_; }
    double duration() const { return rate_ > 0 ? double(frames_) / rate_ : 0; }
    bool loops() const { return loops_; }
    // The next frame the callback plays (any thread). A seek not yet taken up reads as done.
    std::int64_t position() const;
    double currentTime() const { return rate_ > 0 ? double(position()) / rate_ : 0; }
    // The gain the callback applied last (any thread).
    float gain() const { return gain_.load(std::memory_order_relaxed); }
    // A once-only voice that played its last frame and was not sent back since (any thread).
    bool finished() const {
        return seek_.load(std::memory_order_acquire) == 0 && finished_.load(std::memory_order_acquire);
    }

    // Main thread. Moves the gain linearly from where it stands to `target` over `seconds`
    // (at once when `seconds` is not above 0), starting in the next period. A newer ramp replaces
    // a running one from where it is.
    void rampGain(float target, double seconds) { command(target, seconds, 0); }
    // Main thread. Continues from `frame` (limited to 0 ... frames − 1; a once-only voice that had
    // finished plays again).
    void setPosition(std::int64_t frame);

    const std::vector<VoiceChannel>& channels() const { return channels_; }

    PlayerVoice(std::vector<VoiceChannel> channels, double rate, bool loops, std::int64_t start, float gain);

  private:
    friend class LoopingPlayer;
    // A ramp that waits until the callback has loaded the voice list `armedAt` (0: at once).
    void command(float target, double seconds, std::uint64_t armedAt);
    // Render thread: takes up commands that are due with the voice list `listSerial`.
    void takeCommands(std::uint64_t listSerial);
    // Render thread: adds this voice's next `count` frames into `mix`.
    void mixInto(float* const* mix, std::uint32_t mixChannels, std::uint32_t count);

    std::vector<VoiceChannel> channels_;
    std::vector<const float*> data_;
    std::int64_t frames_;
    double rate_;
    bool loops_;

    // Render-thread state, published for readers.
    std::int64_t cursor_ = 0;
    std::atomic<std::int64_t> position_{0};
    std::atomic<float> gain_{0};
    std::atomic<bool> finished_{false};
    float current_ = 0;
    double rampFrom_ = 0;
    double rampTo_ = 0;
    std::uint32_t rampDone_ = 0;
    std::uint32_t rampTotal_ = 0;
    std::uint64_t rampSeen_ = 0;

    // Main-thread commands. The ramp: target float bits << 32 | frames, the list it waits for,
    // and a serial written last (odd while the main thread writes). A seek: the frame plus one
    // (0: none).
    std::atomic<std::uint64_t> rampCommand_{0};
    std::atomic<std::uint64_t> rampArmedAt_{0};
    std::atomic<std::uint64_t> rampSerial_{0};
    std::atomic<std::int64_t> seek_{0};
};

using VoiceHandle = std::shared_ptr<PlayerVoice>;

class LoopingPlayer : private OutputSource {
  public:
    // Voices mix at `rate` Hz into `channels` channels (1 ... 64). Throws DeviceError otherwise.
    LoopingPlayer(double rate, std::uint32_t channels);
    // Stops the stream first, so that no callback runs while the voices go.
    ~LoopingPlayer() override;
    LoopingPlayer(const LoopingPlayer&) = delete;
    LoopingPlayer& operator=(const LoopingPlayer&) = delete;

    double rate() const { return rate_; }
    std::uint32_t channels() const { return channels_; }

    // What a stream of this player plays: pass it, rate() and channels() to the stream's maker
    // (AudioHardware::configureOutput), then hand the stream to attach().
    OutputSource& source() { return *this; }
    // Takes the stream and starts it. Throws DeviceError (the stream is closed again).
    void attach(std::unique_ptr<OutputStream> stream);
    // Stops and closes the stream (the voices stay); only the first call acts.
    void close();
    bool attached() const { return stream_ != nullptr; }
    OutputStream* stream() const { return stream_.get(); }

    // A voice over `channels` (all of one length, at least one frame, at the player's rate),
    // starting at `start` (limited to 0 ... frames − 1) with the gain `gain`; not yet heard.
    // Throws DeviceError for channels that cannot play.
    VoiceHandle makeVoice(std::vector<VoiceChannel> channels, bool loops, std::int64_t start,
                          float gain) const;
    // A gain ramp that starts together with a voice.
    struct Ramp {
        VoiceHandle voice;
        float target = 0;
        double seconds = 0;
    };
    // Adds `voice` to the mix (none: only the ramps) from the next period, and starts `ramps` in
    // the very period where it is first heard: a crossfade begins on both voices at one frame.
    void play(const VoiceHandle& voice, const std::vector<Ramp>& ramps = {});
    // makeVoice and play in one.
    VoiceHandle addVoice(std::vector<VoiceChannel> channels, bool loops, std::int64_t start, float gain);
    // Takes the voice out of the mix at once. Its handle stays readable.
    void removeVoice(const VoiceHandle& voice);
    // Takes every voice out of the mix.
    void removeAll();
    std::size_t voiceCount() const { return current_ ? current_->voices.size() : 0; }
    // Whether every voice is a once-only voice that finished (true without voices).
    bool allFinished() const;

    // Frees the voice lists the renderer has let go of (it loaded a newer one since). Called by
    // the operations above and by close(); callers with a timer may call it too.
    void collect();
    // Lists kept for the callback that collect() could not free yet (tests).
    std::size_t retainedLists() const { return retired_.size(); }

    // Render thread, or while no stream is attached, any one thread that stands in for it (tests,
    // benchmarks): the mix of the next `frames` frames at the player's rate into `out`
    // (channels() buffers), overwritten, not added to.
    void renderMix(float* const* out, std::uint32_t frames);

    // What the output meters see: called on the render thread with each period's mix once made
    // (channels() buffers of `frames` frames at the player's rate); it must neither lock nor
    // allocate. Set on the main thread while no stream is attached.
    using MixTap = std::function<void(const float* const* mix, std::uint32_t channels, std::uint32_t frames)>;
    void setTap(MixTap tap) { tap_ = std::move(tap); }

  private:
    struct VoiceList {
        std::uint64_t serial = 0;
        std::vector<VoiceHandle> voices;
        std::vector<PlayerVoice*> raw;
    };
    int render(std::uint32_t frames, PcmBufferList& buffers) override;
    void publish(std::vector<VoiceHandle> voices);

    double rate_;
    std::uint32_t channels_;
    std::unique_ptr<OutputStream> stream_;
    std::shared_ptr<VoiceList> current_;
    std::deque<std::shared_ptr<VoiceList>> retired_;
    std::uint64_t nextSerial_ = 1;
    std::atomic<VoiceList*> published_{nullptr};
    // The serial of the list the callback loaded last (0: none yet).
    std::atomic<std::uint64_t> seen_{0};
    std::vector<float*> scratch_;
    MixTap tap_;
};

} // namespace tq
