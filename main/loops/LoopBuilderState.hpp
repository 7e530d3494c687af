#pragma once
// LoopBuilderState: the model of one opening of the loop builder. It holds the source audio, the
// recipe and seam search range the user edits, runs the seam search and the loop build in the
// background, caches the last built loop until the recipe changes, publishes the status line and
// the boundary editor's view range, makes "Create loop in new tab", and plays the loop live while
// the user keeps changing it (the audition).
//
// Background work: seam searches and builds run on the global thread pool on copies of the
// source and recipe; live re-renders on the state's own one-thread pool ("Tonquill.loop-preview").
// Each returns in one queued call to the main thread that holds the state weakly, so a released
// state receives nothing. Outcomes are matched by tokens: `generation` (is the recipe unchanged?),
// `auditionID` (is this audition still running?) and each job's own id (only the outcome of the
// most recently started job clears `working`).
//
// The audition plays on one LoopingPlayer, one output stream while it runs: each built loop is a
// voice; a re-render swaps in a new voice at the same relative position with a 25 ms crossfade,
// and the old voice leaves 40 ms later. Loops of three or more channels are heard through the
// stereo monitoring mix of the state's spatial format.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/SpatialFormat.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/loops/LoopRecipe.hpp"
#include "platform/devices/LoopingPlayer.hpp"
#endif

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QThreadPool;
class QTimer;

namespace tq {

class LocalSettingsHistory;
class Studio;

class LoopBuilderState : public QObject {
    Q_OBJECT
  public:
    static constexpr double kRenderDelay = 0.06;
    static constexpr double kSwapFade = 0.025;
    static constexpr double kRetireDelay = 0.04;
    static constexpr double kLeadIn = 0.25;

    // `studio` receives "Create loop in new tab"; none leaves that operation without effect.
    LoopBuilderState(AudioClip source, QString name, std::optional<SpatialFormat> spatial,
                     Studio* studio = nullptr, QObject* parent = nullptr);
    // Cancels a pending re-render and stops every player.
    ~LoopBuilderState() override;

    LocalSettingsHistory& settingsHistory() { return *settingsHistory_; }
    const AudioClip& source() const { return source_; }
    const QString& name() const { return name_; }
    const std::optional<SpatialFormat>& spatial() const { return spatial_; }
    double sourceDuration() const;

    const LoopRecipe& recipe() const { return recipe_; }
    // Every assignment invalidates the built loop.
    void setRecipe(const LoopRecipe& value);
    double searchMS() const { return searchMS_; }
    void setSearchMS(double value);
    bool working() const { return working_; }
    const std::optional<AudioClip>& result() const { return result_; }
    const QString& message() const { return message_; }
    bool auditioning() const { return auditioning_; }
    bool liveUpdating() const { return liveUpdating_; }
    double viewStart() const { return viewStart_; }
    double viewEnd() const { return viewEnd_; }
    // Per channel, the block peaks of the source for drawing (at most 2048 a channel).
    const std::vector<std::vector<float>>& waveform() const { return waveform_; }
    const Uuid& generation() const { return generation_; }
    const Uuid& auditionID() const { return auditionID_; }
    double volume() const { return volume_; }
    bool liveRendering() const { return liveRendering_; }
    bool liveWorkPending() const { return liveWork_ != nullptr; }
    QThreadPool& renderQueue() { return *renderQueue_; }

    // The playing voice and those fading out; the player they sound on (none while idle).
    const VoiceHandle& player() const { return player_; }
    const std::vector<VoiceHandle>& retiring() const { return retiring_; }
    LoopingPlayer* output() const { return output_.get(); }

    // How the audition reaches the device: `resolveDevice` throws the device's error (by default
    // the playback device's); `openStream` opens the stream for a new player (by default on the
    // playback device). Tests replace them to pull the player themselves (a null stream).
    std::function<void()> resolveDevice;
    std::function<std::unique_ptr<OutputStream>(LoopingPlayer&)> openStream;

    // Commands.
    void invalidate();
    double maxFade() const;
    void dragStart(double seconds);
    void dragEnd(double seconds);
    void dragFade(double seconds);
    void fitView();
    void zoomToLoop();
    void match();
    // Hands the loop of the current recipe to `completion`: at once when cached, else after a
    // build (not at all while working, on failure, or when the outcome is stale).
    void prepare(std::function<void(const AudioClip&)> completion);
    // "Create loop in new tab": the built loop as a new document of the studio.
    void createLoop();
    // The view went away: later outcomes are dropped, `working` is cleared and the audition stops.
    void detach();

    // The audition.
    void audition(double volume);
    void stop();

    // Internal steps of the audition, public for tests.
    void scheduleLive();
    void renderLive();
    // Makes a voice of `loop` and swaps it in; throws the device's or player's error.
    void install(const AudioClip& loop, bool restart);

  signals:
    void recipeChanged();
    void searchMSChanged();
    void workingChanged();
    void resultChanged();
    void messageChanged();
    void auditioningChanged();
    void liveUpdatingChanged();
    void viewStartChanged();
    void viewEndChanged();

  private:
    void setWorking(bool value);
    void setResult(std::optional<AudioClip> value);
    void setMessage(const QString& value);
    void setAuditioning(bool value);
    void setLiveUpdating(bool value);
    void setViewStart(double value);
    void setViewEnd(double value);
    // A seam search or build starts: the audition stops, `working` is set; the job's token and id.
    std::pair<Uuid, std::uint64_t> beginJob();
    // A job's outcome arrived: whether its token is still current. Only the most recently started
    // job clears `working`.
    bool acceptJob(std::uint64_t job, const Uuid& token);
    void retire(const VoiceHandle& voice);

    LocalSettingsHistory* settingsHistory_;
    AudioClip source_;
    QString name_;
    std::optional<SpatialFormat> spatial_;
    QPointer<Studio> studio_;
    LoopRecipe recipe_;
    double searchMS_ = 100;
    bool working_ = false;
    std::optional<AudioClip> result_;
    QString message_;
    bool auditioning_ = false;
    Uuid generation_;
    std::shared_ptr<LoopingPlayer> output_;
    VoiceHandle player_;
    std::vector<VoiceHandle> retiring_;
    QTimer* liveWork_ = nullptr;
    bool liveRendering_ = false;
    Uuid auditionID_;
    double volume_ = 1;
    QThreadPool* renderQueue_;
    bool liveUpdating_ = false;
    double viewStart_ = 0;
    double viewEnd_ = 0;
    std::vector<std::vector<float>> waveform_;
    std::uint64_t lastJob_ = 0;
};

// The per-channel block peaks of a clip: blocks of ceil(frames / 2048) samples (at least 1).
std::vector<std::vector<float>> loopWaveform(const AudioClip& clip);

} // namespace tq
