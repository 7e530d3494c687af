#pragma once
// AudioRecorder: the recording controller, one per Studio (Studio::recorder()). It records one
// take at a time from the chosen input device into a float WAV file in the recovery folder
// ($XDG_DATA_HOME/Tonquill/Recordings), shows time, level and clip ten times a second, and when
// the take ends asks where to save it (through Dialogs) and opens it as a new tab.
//
// How it works: start() stops playback, takes the studio's busy flag, marks capture active in the
// device registry and begins at once (the microphone needs no permission on Linux). A take is an
// InputStream on the input device that selected(input: true) resolves, feeding a RecordingSink on
// the stream's worker thread; the recorder meets that thread only at the sink's lock. A stream
// that ends by itself is the configuration-change notice: the device is looked up again by UID
// and, unchanged, restarted at most twice. Every way out goes through stop(reason).
//
// Main thread only. The studio is reached through RecorderHost, so the recorder also runs without
// one (the crash test's small program).
#include <QObject>
#include <QSettings>
#include <QString>
#include <QTimer>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/RecordingSink.hpp"
#include "platform/devices/InputStream.hpp"
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tq {

// What the recorder uses of its studio.
struct RecorderHost {
    std::function<bool()> busy;
    std::function<void(bool)> setBusy;
    // Stops the studio's playback.
    std::function<void()> stopPlayback;
    // Opens the file as a new tab (Studio::load).
    std::function<void(const QString&)> open;
    // Puts a word where the user looks while the take opens (the studio's status line).
    std::function<void(const QString&)> tell;
};

inline constexpr const char* kRecordingFolderKey = "Tonquill.RecordingFolder";

class AudioRecorder : public QObject {
    Q_OBJECT
  public:
    AudioRecorder(RecorderHost host, AudioHardware& hardware, QSettings& settings, QObject* parent = nullptr);
    ~AudioRecorder() override;

    static QString initialMessage();
    // The recovery folder of takes and a fresh take name.
    static QString recoveryFolder();
    static QString takeName();

    bool recording() const { return recording_; }
    bool pending() const { return pending_; }
    double elapsed() const { return elapsed_; }
    double peakDB() const { return peakDB_; }
    bool clipped() const { return clipped_; }
    const QString& message() const { return message_; }
    void setMessage(const QString& message);
    // 1 one input ("Mono"), 2 an adjacent pair ("Stereo"), 0 all inputs up to 16.
    int channelMode() const { return channelMode_; }
    void setChannelMode(int mode);
    int firstChannel() const { return firstChannel_; }
    void setFirstChannel(int channel);
    const QString& recordingFormat() const { return recordingFormat_; }

    // The Record button.
    void start();
    // Ends the current request or take, finishes the file, saves and opens it. The Stop button
    // passes no reason.
    void stop(const std::optional<QString>& reason = std::nullopt);
    // One 0.1 s step of a running take.
    void tick();
    // The input stream ended by itself: the device is checked and the stream restarted.
    void configurationChanged();

    // For tests: the clock of the stall check, the running take's stream and sink.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    void setClock(Clock clock) { clock_ = std::move(clock); }
    InputStream* inputStream() const { return stream_.get(); }
    const RecordingSink* sink() const { return sink_.get(); }
    QTimer* timer() const { return timer_; }

  signals:
    void recordingChanged();
    void pendingChanged();
    void elapsedChanged();
    void peakDBChanged();
    void clippedChanged();
    void messageChanged();
    void channelModeChanged();
    void firstChannelChanged();
    void recordingFormatChanged();

  private:
    // A take saved at `target`: the folder remembered and the message said.
    void saved(const QString& target, const std::optional<QString>& reason);
    // Copies the take to a target on another file system off the main thread, busy meanwhile, then
    // says so and opens what was saved (the take itself when the copy failed).
    // A take that could not be saved where asked: the message, the host's status and an alert all
    // name the cause and the recovery copy kept.
    void saveFailed(const std::optional<QString>& reason, const QString& failure, const QString& take);
    void copyInBackground(const QString& take, const QString& target, const std::optional<QString>& reason);
    void begin(const Uuid& id);
    void fail(const QString& text);
    std::unique_ptr<InputStream> openStream(const AudioDeviceInfo& device);
    void save(const RecordingSink& sink, const std::optional<QString>& reason);
    template <class T, class Signal> void publish(T& field, const T& value, Signal signal) {
        if (field == value) return;
        field = value;
        emit(this->*signal)();
    }

    RecorderHost host_;
    AudioHardware& hardware_;
    QSettings& settings_;
    bool recording_ = false;
    bool pending_ = false;
    double elapsed_ = 0;
    double peakDB_ = -120;
    bool clipped_ = false;
    QString message_;
    int channelMode_ = 1;
    int firstChannel_ = 0;
    QString recordingFormat_;
    std::unique_ptr<InputStream> stream_;
    std::shared_ptr<RecordingSink> sink_;
    QTimer* timer_ = nullptr;
    Uuid requestID_ = Uuid::random();
    Clock clock_ = [] { return std::chrono::steady_clock::now(); };
    std::chrono::steady_clock::time_point lastBufferTime_ = clock_();
    std::int64_t lastFrames_ = 0;
    QString inputDeviceUID_;
    int inputChannelCount_ = 0;
    int recoveryAttempts_ = 0;
};

} // namespace tq
