#pragma once
// BrowserPreviewPlayer: plays one decoded clip for the computer browser's preview on the chosen
// output device: an OutputStream (PortAudio, converted to the device rate by libsoxr) that runs
// from attach() until the player goes, rendering silence while paused or past the end. Play,
// pause, current time (read and set), duration and volume, as a small file player offers them.
//
// The render thread reads the clip (shared, immutable channels) and two atomics: the play flag
// and the frame position; it allocates nothing and takes no lock. Everything else: main thread.
#include "main/audio/clip/AudioClip.hpp"
#include "platform/devices/OutputStream.hpp"

#include <atomic>
#include <memory>

namespace tq {

class AudioHardware;

class BrowserPreviewPlayer : public OutputSource {
  public:
    explicit BrowserPreviewPlayer(AudioClip clip);
    ~BrowserPreviewPlayer() override;

    // Opens and starts the output stream on the registry's playback device, silent until play().
    // Throws the registry's or the device's error.
    void attach(AudioHardware& hardware, float volume);

    // Starts playing from the current time; returns whether it plays (false without a stream or
    // at the end of the clip).
    bool play();
    void pause();
    bool playing() const { return playing_.load(); }
    double duration() const { return clip_.duration(); }
    double currentTime() const;
    void setCurrentTime(double seconds);
    void setVolume(float volume);
    // Whether the output went from under the stream (its sound server went, or the session that
    // held it ended): the player then sounds no more and is only to be let go of.
    bool lost() const { return stream_ && stream_->lost(); }

    int render(std::uint32_t frames, PcmBufferList& buffers) override;

  private:
    AudioClip clip_;
    std::unique_ptr<OutputStream> stream_;
    std::atomic<bool> playing_{false};
    std::atomic<std::int64_t> position_{0};
};

} // namespace tq
