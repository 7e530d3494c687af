#pragma once
// ComparisonBench: the compare bench's controller. It keeps nothing of a document but the renders
// of its last build: snapshots live in Session.bench. It captures the live rack as a snapshot,
// restores one as a single undoable settings step, renders one passage of the edited audio dry and
// through every snapshot, and auditions the renders in a loop at matched level, blind if asked.
//
// A build is a state machine on the main thread: each snapshot's plug-in units are made and its
// rack is rendered off the main thread (one task per snapshot, one at a time), and the result
// comes back in one queued call. Stale work is recognised by the build token (checked before each
// snapshot, after each render and at the end) and by the document and revision (at the end). The
// hand-offs go through a BenchExecutor, which tests replace to step a build by hand.
//
// The audition plays on one LoopingPlayer: one output stream with two voices, so a switch fades
// the outgoing render while the incoming one rises, at the same position; the voices share the
// renders' buffers.
//
// Main thread only. The Studio holds the bench (Studio::comparisonController) and the bench holds
// the Studio weakly: every operation does nothing once the Studio is gone.
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

#ifndef Q_MOC_RUN
#include "main/bench/BenchRender.hpp"
#include "main/bench/BenchSnapshot.hpp"
#include "platform/devices/LoopingPlayer.hpp"
#include "platform/lv2/EffectUnit.hpp"
#endif

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tq {

class Studio;

// Where a build's work runs: `background` away from the main thread, `toMain` queued back to it.
class BenchExecutor {
  public:
    virtual ~BenchExecutor() = default;
    virtual void background(std::function<void()> work) = 0;
    virtual void toMain(std::function<void()> call) = 0;
};
// QThreadPool's global pool and a queued call to the application object.
std::shared_ptr<BenchExecutor> threadPoolBenchExecutor();

class ComparisonBench : public QObject {
    Q_OBJECT
  public:
    explicit ComparisonBench(Studio* studio, QObject* parent = nullptr);
    ~ComparisonBench() override;

    // Makes the bench's tool view (ownership to the caller). The view layer sits above this model:
    // the program installs the factory at launch; Studio::showComparisonBench shows nothing without.
    using ViewFactory = std::function<QWidget*(Studio& studio, ComparisonBench& bench)>;
    static ViewFactory& viewFactory();

    Studio* studio() const;

    const std::vector<BenchRender>& renders() const { return renders_; }
    const std::vector<Uuid>& order() const { return order_; }
    const std::optional<Uuid>& selected() const { return selected_; }
    bool blind() const { return blind_; }
    // Revealing: false keeps the shuffled order.
    void setBlind(bool value);
    bool matched() const { return matched_; }
    void setMatched(bool value);
    // Listening volume 0...1 of the audition.
    double monitor() const { return monitor_; }
    void setMonitor(double value);
    // The requested passage length in seconds.
    double seconds() const { return seconds_; }
    void setSeconds(double value);
    const QString& message() const { return message_; }
    bool workerActive() const { return workerActive_; }
    bool playing() const { return playing_; }

    const std::optional<Uuid>& owner() const { return owner_; }
    int revision() const { return revision_; }
    const Uuid& token() const { return token_; }

    // One gain per render, in render order: matched levels, or peak limiting alone.
    std::vector<double> gains() const;

    void capture();
    void remove(const Uuid& id);
    void restore(const BenchSnapshot& snapshot);
    void build();
    void cancel();
    void audition(const Uuid& id);
    void stop();
    void shuffle();
    void updateVolume();
    void invalidate();
    void contextChanged();

    // The audition's player and the voice heard last (none while stopped).
    LoopingPlayer* player() const { return output_.get(); }
    const VoiceHandle& voice() const { return voice_; }

    // Seams for tests and benchmarks.
    void setExecutor(std::shared_ptr<BenchExecutor> executor) { executor_ = std::move(executor); }
    // Renders one snapshot's effects over the passage, off the main thread (renderRackAudio).
    using RenderCall =
        std::function<AudioClip(const AudioClip& passage, const std::vector<RackEffect>& effects,
                                const std::map<Uuid, std::shared_ptr<EffectUnit>>& units)>;
    RenderCall renderCall;
    // How the audition reaches the device: `resolveDevice` throws the device's error (by default
    // the playback device's); `openStream` opens the stream for a new player (by default on the
    // playback device); a null stream leaves the player unattached, for a caller that pulls its
    // mix itself.
    std::function<void()> resolveDevice;
    std::function<std::unique_ptr<OutputStream>(LoopingPlayer&)> openStream;

  signals:
    void rendersChanged();
    void orderChanged();
    void selectedChanged();
    void blindChanged();
    void matchedChanged();
    void monitorChanged();
    void secondsChanged();
    void messageChanged();
    void workerActiveChanged();
    void playingChanged();

  private:
    struct Build;
    struct SnapshotResult;
    void setMessage(const QString& value);
    void setWorkerActive(bool value);
    void setPlaying(bool value);
    void setSelected(const std::optional<Uuid>& value);
    void setRenders(std::vector<BenchRender> renders, std::vector<Uuid> order);
    void begin(const std::shared_ptr<Build>& job);
    void nextSnapshot(const std::shared_ptr<Build>& job);
    void finishSnapshot(const std::shared_ptr<Build>& job, const std::shared_ptr<SnapshotResult>& result);
    void publish(const std::shared_ptr<Build>& job);
    void fail(const std::shared_ptr<Build>& job, const std::string& error);
    void auditionFailed(const std::string& error);

    QPointer<Studio> studio_;
    std::vector<BenchRender> renders_;
    std::vector<Uuid> order_;
    std::optional<Uuid> selected_;
    bool blind_ = false;
    bool matched_ = true;
    double monitor_ = 0.65;
    double seconds_ = 10;
    QString message_;
    bool workerActive_ = false;
    bool playing_ = false;
    std::optional<Uuid> owner_;
    int revision_ = 0;
    Uuid token_ = Uuid::random();
    std::shared_ptr<BenchExecutor> executor_;
    std::shared_ptr<LoopingPlayer> output_;
    VoiceHandle voice_;
};

} // namespace tq
