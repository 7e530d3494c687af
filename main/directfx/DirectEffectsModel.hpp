#pragma once
// DirectEffectsModel: the direct effects studio's one model. Every file has its own list of
// built-in effect modules (the shared default list until its first change), with a settings undo
// history of its own; the model renders the enabled modules over the active file's edited audio in
// the background into one preview (before and after audio, their peak overviews and sound
// characters), auditions a matched passage of either, measures a reference, turns suggestions into
// parametric EQ cuts, and applies the preview as one undoable edit. The document's rack is never
// used or changed.
//
// One instance (shared()), main thread only. Observed fields announce a change through their own
// signal; the others change silently. Background jobs run on the global thread pool over captured
// values and return by a queued call with the model as context; a job whose Studio is gone meanwhile
// only clears the model's job state. The operations that take a Studio are defined in
// main/studio/StudioDirectEffects.cpp (built with tq_studio).
#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/model/RackEffect.hpp"
#include "main/directfx/DirectPeakEnvelope.hpp"
#include "main/loudness/DirectCancellation.hpp"
#include "main/loudness/SoundCharacter.hpp"
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QTimer;

namespace tq {

class LoopingPlayer;
class Studio;

class DirectEffectsModel : public QObject {
    Q_OBJECT
  public:
    using Modules = std::vector<RackEffect>;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static DirectEffectsModel& shared();
    explicit DirectEffectsModel(QObject* parent = nullptr);
    ~DirectEffectsModel() override;

    // The clock of the settings merge window (steady_clock::now unless a test sets another).
    void setClock(Clock clock);

    // Modules and their settings history.
    const std::unordered_map<Uuid, Modules>& drafts() const { return drafts_; }
    void setDrafts(std::unordered_map<Uuid, Modules> drafts);
    // A file's stored list, as opening a project gives it; its settings history starts empty.
    void setDraft(const Uuid& file, Modules modules);
    // A closed document's draft and settings history go with its tab.
    void forget(const Uuid& file);
    // The file's draft, else the shared default modules.
    const Modules& modules(const Uuid& file) const;
    // Applies `change` to the file's first module of `kind` and records the settings step (merged
    // with the last one within 0.5 s for the same file and kind). Nothing for a kind the list lacks
    // or a change that alters nothing.
    void update(const Uuid& file, EffectKind kind, const std::function<void(RackEffect&)>& change);
    // What a parameter control shows and writes: the module's legal value (the default when the
    // file has no module of that kind), and the write of a new number (non-finite gives the
    // default, held to the range, whole-number rows rounded) through update().
    double parameterValue(const Uuid& file, EffectKind kind, const EffectParameter& parameter) const;
    void setParameter(const Uuid& file, EffectKind kind, const EffectParameter& parameter, double value);
    bool canUndoSettings(const Uuid& file) const { return !undoSettings(file).empty(); }
    bool canRedoSettings(const Uuid& file) const { return !redoSettings(file).empty(); }
    // Earlier and taken-back module lists of a file, oldest first.
    const std::vector<Modules>& undoSettings(const Uuid& file) const;
    const std::vector<Modules>& redoSettings(const Uuid& file) const;
    void restoreSettings(const Uuid& file, bool redo);

    // Drops the preview (and stops the audition); the job state and the reference stay.
    void clearPreview();
    // Stops the audition; the preview stays.
    void stop();

    // Rendering, cancellation and Apply (StudioDirectEffects.cpp).
    bool valid(const Studio& studio) const;
    void render(Studio& studio);
    void cancel();
    void apply(Studio& studio);
    // Reference matching.
    void setReference(Studio& studio);
    void corrections(Studio& studio);
    // Plays the matched passage before or after the modules once on the output device.
    void audition(Studio& studio, bool after);

    // Observed fields.
    EffectKind selected() const { return selected_; }
    void setSelected(EffectKind value);
    bool character() const { return character_; }
    void setCharacter(bool value);
    bool working() const { return working_; }
    bool preparing() const { return preparing_; }
    double progress() const { return progress_; }
    const QString& message() const { return message_; }
    void setMessage(const QString& value);
    const std::optional<AudioClip>& output() const { return output_; }
    void setOutput(std::optional<AudioClip> value);
    const std::optional<CharacterProfile>& profile() const { return profile_; }
    const std::optional<CharacterProfile>& reference() const { return reference_; }
    const QString& referenceName() const { return referenceName_; }
    const std::optional<Uuid>& referenceID() const { return referenceID_; }
    const std::optional<Uuid>& sourceID() const { return sourceID_; }
    void setSourceID(std::optional<Uuid> value);
    double strength() const { return strength_; }
    void setStrength(double value);
    bool split() const { return split_; }
    void setSplit(bool value);
    bool playing() const { return playing_; }

    // Plain fields.
    const std::optional<DirectPeakEnvelope>& beforePeaks() const { return beforePeaks_; }
    const std::optional<DirectPeakEnvelope>& afterPeaks() const { return afterPeaks_; }
    const std::shared_ptr<DirectCancellation>& cancellation() const { return cancellation_; }
    const Uuid& auditionID() const { return auditionID_; }
    const std::optional<AudioClip>& input() const { return input_; }
    const std::optional<CharacterProfile>& baseline() const { return baseline_; }
    int64_t sourceRevision() const { return sourceRevision_; }
    void setSourceRevision(int64_t value) { sourceRevision_ = value; }
    const Uuid& token() const { return token_; }
    LoopingPlayer* player() const { return player_.get(); }
    // The passage of the latest audition request (seconds of the source).
    const std::optional<TimeRange>& auditionPassage() const { return passage_; }

  signals:
    void draftsChanged();
    void selectedChanged();
    void characterChanged();
    void workingChanged();
    void preparingChanged();
    void progressChanged();
    void messageChanged();
    void outputChanged();
    void profileChanged();
    void referenceChanged();
    void referenceNameChanged();
    void referenceIDChanged();
    void sourceIDChanged();
    void strengthChanged();
    void splitChanged();
    void playingChanged();

  private:
    void setWorking(bool value);
    void setPreparing(bool value);
    void setProgress(double value);
    void setPlaying(bool value);
    void setProfile(std::optional<CharacterProfile> value);
    // Ends a job: working off, no token (the studio's busy state is the caller's).
    void finishJob();
    // Starts the player on the output device with a once-only voice. Throws the device's error when
    // the output cannot be made, and "The system audio player could not start." with the device's
    // reason when the stream does not start. `tap` gets each period's mix on the render thread.
    void startPlayer(const AudioClip& passage, float volume,
                     std::function<void(const float* const*, std::uint32_t, std::uint32_t)> tap = {});
    void closeFinishedPlayer();

    std::unordered_map<Uuid, Modules> drafts_;
    std::unordered_map<Uuid, std::vector<Modules>> undoSettings_;
    std::unordered_map<Uuid, std::vector<Modules>> redoSettings_;
    std::optional<Uuid> lastSettingsFile_;
    std::optional<EffectKind> lastSettingsKind_;
    std::chrono::steady_clock::time_point lastSettingsTime_{};
    Clock clock_;

    EffectKind selected_ = EffectKind::eq;
    bool character_ = false;
    bool working_ = false;
    bool preparing_ = false;
    double progress_ = 0;
    std::optional<DirectPeakEnvelope> beforePeaks_;
    std::optional<DirectPeakEnvelope> afterPeaks_;
    std::shared_ptr<DirectCancellation> cancellation_;
    Uuid auditionID_ = Uuid::random();
    QString message_;
    std::optional<AudioClip> output_;
    std::optional<AudioClip> input_;
    std::optional<CharacterProfile> profile_;
    std::optional<CharacterProfile> baseline_;
    std::optional<CharacterProfile> reference_;
    QString referenceName_;
    std::optional<Uuid> referenceID_;
    std::optional<Uuid> sourceID_;
    int64_t sourceRevision_ = -1;
    double strength_ = 0.5;
    bool split_ = false;
    bool playing_ = false;
    std::unique_ptr<LoopingPlayer> player_;
    std::optional<TimeRange> passage_;
    // Closes the player's stream once its passage has played out.
    QTimer* playerWatch_ = nullptr;
    // Tells the studio the audition no longer plays through the output (once).
    std::function<void()> auditionEnded_;
    void endAudition();
    Uuid token_ = Uuid::random();
};

} // namespace tq
