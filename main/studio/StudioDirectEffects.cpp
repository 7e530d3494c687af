// The direct effects operations that work on a Studio: validity of the preview, the background
// render with its cancellation, Apply as one edit, the reference measurement and its suggested
// cuts, and the before/after audition. Jobs capture their input and come back to the main thread
// by a queued call on the model; a Studio that is gone by then is not touched.
#include "main/directfx/DirectEffectsModel.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/bench/BenchAudio.hpp"
#include "main/directfx/DirectSampleScan.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"
#include "platform/devices/LoopingPlayer.hpp"

#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <span>
#include <optional>
#include <string>
#include <variant>

namespace tq {

namespace {

constexpr int64_t sampleLimit = 32000000;
constexpr std::size_t channelLimit = 8;

CancelTest testOf(const std::shared_ptr<DirectCancellation>& token) {
    return [token] { return token->isRequested(); };
}

// A shown envelope whose points are not all at unity (a NaN gain counts as not flat).
bool pendingFade(const Studio& studio) {
    if (!studio.showEnvelope()) return false;
    for (const EnvelopePoint& point : studio.envelopePoints())
        if (!(std::fabs(point.gain - 1) <= 1e-6)) return true;
    return false;
}

std::vector<std::span<const float>> spansOf(const AudioClip& clip) {
    std::vector<std::span<const float>> spans;
    for (const Channel& channel : clip.channels)
        spans.emplace_back(*channel);
    return spans;
}

// Runs `work` on the global pool and hands its result to `done` on the main thread, in the
// model's context.
template <class Result>
void runDirectJob(DirectEffectsModel* model, std::function<Result()> work,
                  std::function<void(Result&)> done) {
    QThreadPool::globalInstance()->start([model, work = std::move(work), done = std::move(done)]() mutable {
        auto result = std::make_shared<Result>(work());
        QMetaObject::invokeMethod(
            model, [result, done = std::move(done)]() { done(*result); }, Qt::QueuedConnection);
    });
}

struct RenderResult {
    AudioClip audio;
    DirectSampleScan scan;
    std::optional<DirectPeakEnvelope> before;
    std::optional<DirectPeakEnvelope> after;
    CharacterProfile profile;
    CharacterProfile baseline;
    // An effect that could not render (the multiband engine refusing the rate).
    std::optional<std::string> error;
};

// `render` with an allocation that fails anywhere in it ending the render with the memory message.
template <class Render> std::function<RenderResult()> renderWithinMemory(Render render) {
    return [render = std::move(render)]() {
        try {
            return render();
        } catch (const std::bad_alloc&) {
            RenderResult failed;
            failed.error = kMemoryRanOutMessage;
            return failed;
        }
    };
}

} // namespace

bool DirectEffectsModel::valid(const Studio& studio) const {
    return sourceID_ && *sourceID_ == studio.active().id && sourceRevision_ == studio.revision() && output_ &&
           !studio.compare() && !studio.previewEnabled();
}

void DirectEffectsModel::render(Studio& studio) {
    if (!studio.hasFile() || studio.busy() || studio.compare() || studio.previewEnabled() ||
        studio.analysing() || working_ || studio.selectedChannel())
        return;
    if (!(studio.selectionGainDB() == 0)) {
        setMessage(QStringLiteral("Apply or reset the gain preview before Direct rendering."));
        return;
    }
    if (pendingFade(studio)) {
        setMessage(QStringLiteral("Apply or reset the visible fade curve before Direct rendering."));
        return;
    }
    const AudioClip source = studio.active().clip;
    const Uuid file = studio.active().id;
    const int revision = studio.revision();
    Modules enabled;
    for (const RackEffect& module : modules(file))
        if (module.enabled) enabled.push_back(module);
    const std::size_t channels = source.channelCount();
    const int64_t frames = source.frames();
    if (channels < 1 || channels > channelLimit || frames < 1 || frames > sampleLimit / int64_t(channels)) {
        setMessage(QStringLiteral(
            "This review limits direct processing to 32 million samples. Streaming support is pending."));
        return;
    }
    // Each module renders a new copy of the audio from the one before it; the render holds at most
    // two besides the document's own.
    if (!roomForWork(studio, sampleBytes(source) * std::min<uint64_t>(enabled.size(), 2))) {
        setMessage(QString::fromUtf8(kMemoryRanOutMessage));
        return;
    }

    clearPreview();
    auto token = std::make_shared<DirectCancellation>();
    cancellation_ = token;
    token_ = Uuid::random();
    const Uuid tokenValue = token_;
    setWorking(true);
    setProgress(0);
    studio.setBusy(true);
    studio.stop();
    setMessage(QStringLiteral("Rendering direct modules\u2026"));

    QPointer<Studio> owner(&studio);
    runDirectJob<RenderResult>(
        this, renderWithinMemory([this, source, enabled, token, tokenValue]() {
            const CancelTest cancelled = testOf(token);
            RenderResult result;
            result.audio = source;
            const std::size_t n = enabled.size();
            bool stopped = false;
            for (std::size_t i = 0; i < n; ++i) {
                if (cancelled()) {
                    stopped = true;
                    break;
                }
                try {
                    result.audio = effectProcessed(result.audio, enabled[i], cancelled);
                } catch (const std::exception& failure) {
                    result.error = failureMessage(failure);
                    result.audio = AudioClip();
                    return result;
                }
                const double fraction = double(i + 1) * 0.7 / double(std::max<std::size_t>(n, 1));
                QMetaObject::invokeMethod(
                    this,
                    [this, tokenValue, fraction] {
                        if (token_ == tokenValue) setProgress(fraction);
                    },
                    Qt::QueuedConnection);
            }
            result.scan = stopped ? DirectSampleScan{DirectSampleScan::Outcome::cancelled, 0}
                                  : directSampleScan(result.audio.channels, cancelled);
            if (result.scan.outcome == DirectSampleScan::Outcome::peak) {
                result.before = DirectPeakEnvelope::make(source.channels, cancelled);
                result.after = DirectPeakEnvelope::make(result.audio.channels, cancelled);
            }
            result.profile = SoundCharacter::analyse(spansOf(result.audio), result.audio.rate, cancelled);
            result.baseline = SoundCharacter::analyse(spansOf(source), source.rate, cancelled);
            // A cancelled render's audio is never published: release it here rather than on the
            // main thread, where unmapping a long clip would hold up the end of the cancel.
            if (cancelled()) result.audio = AudioClip();
            return result;
        }),
        [this, owner, source, token, tokenValue, file, revision](RenderResult& result) {
            finishJob();
            if (!owner) return;
            Studio& studio = *owner;
            studio.setBusy(false);
            if (token->isRequested()) {
                setMessage(QStringLiteral("Render cancelled; source audio unchanged."));
                return;
            }
            if (result.error) {
                setMessage(QString::fromStdString(*result.error));
                return;
            }
            if (token_ != tokenValue || studio.active().id != file || studio.revision() != revision) {
                setMessage(QStringLiteral("Source changed; preview discarded."));
                return;
            }
            if (result.scan.outcome == DirectSampleScan::Outcome::nonFinite || !result.before ||
                !result.after) {
                setMessage(QStringLiteral("Processing produced non-finite samples; result rejected."));
                return;
            }
            setProgress(1);
            beforePeaks_ = std::move(result.before);
            afterPeaks_ = std::move(result.after);
            input_ = source;
            setOutput(std::move(result.audio));
            setProfile(std::move(result.profile));
            baseline_ = std::move(result.baseline);
            setSourceID(file);
            sourceRevision_ = revision;
            setMessage(result.scan.peak > 1.0f
                           ? QStringLiteral("Preview exceeds 0 dBFS. Reduce module gain before applying.")
                           : QStringLiteral("Preview ready. Mint: before \u2022 amber: after \u2022 common "
                                            "amplitude and time axes."));
        });
}

void DirectEffectsModel::apply(Studio& studio) {
    if (!valid(studio) || !studio.canEdit()) return;
    if (working_ || studio.selectedChannel() || !(studio.selectionGainDB() == 0) || !output_) return;
    if (pendingFade(studio)) {
        setMessage(QStringLiteral("Apply or reset the visible fade curve before applying Direct effects."));
        return;
    }
    const DirectSampleScan scan = directSampleScan(output_->channels, neverCancelled);
    if (scan.outcome != DirectSampleScan::Outcome::peak || scan.peak > 1.0f) {
        setMessage(QStringLiteral("Apply withheld: reduce gain to keep sample peaks at or below 0 dBFS."));
        return;
    }
    const Session& document = studio.active();
    studio.commit(QStringLiteral("Direct effects"), *output_, document.markers, document.music);
    clearPreview();
    const Uuid file = studio.active().id;
    Modules bypassed = modules(file);
    for (RackEffect& module : bypassed)
        module.enabled = false;
    drafts_[file] = std::move(bypassed);
    emit draftsChanged();
    undoSettings_[file].clear();
    redoSettings_[file].clear();
    lastSettingsFile_.reset();
    setMessage(QStringLiteral("Applied as one undoable edit. Modules bypassed to avoid processing twice."));
}

void DirectEffectsModel::setReference(Studio& studio) {
    if (!studio.hasFile() || studio.busy() || working_) return;
    const AudioClip source = studio.active().clip;
    const QString name = studio.active().name;
    const Uuid id = studio.active().id;
    auto token = std::make_shared<DirectCancellation>();
    cancellation_ = token;
    setWorking(true);
    setProgress(0);

    QPointer<Studio> owner(&studio);
    runDirectJob<CharacterProfile>(
        this,
        [source, token] { return SoundCharacter::analyse(spansOf(source), source.rate, testOf(token)); },
        [this, owner, token, name, id](CharacterProfile& profile) {
            finishJob();
            if (!owner) return;
            if (token->isRequested()) {
                setMessage(QStringLiteral("Reference analysis cancelled."));
                return;
            }
            reference_ = profile;
            emit referenceChanged();
            if (referenceName_ != name) {
                referenceName_ = name;
                emit referenceNameChanged();
            }
            if (referenceID_ != id) {
                referenceID_ = id;
                emit referenceIDChanged();
            }
            setMessage(profile.reason
                           ? QString::fromStdString(*profile.reason)
                           : QStringLiteral("Reference measured. Select a comparable file, then render "
                                            "its direct modules."));
        });
}

void DirectEffectsModel::corrections(Studio& studio) {
    if (!valid(studio) || !baseline_ || !reference_) return;
    const std::vector<CharacterSuggestion> cuts =
        SoundCharacter::suggestions(*baseline_, *reference_, strength_);
    if (cuts.empty()) {
        setMessage(QStringLiteral("No supported correction proposals for this comparison."));
        return;
    }
    const Uuid file = studio.active().id;
    const Modules& list = modules(file);
    if (std::none_of(list.begin(), list.end(),
                     [](const RackEffect& module) { return module.kind == EffectKind::parametric; })) {
        // A stored list may lack the module; loading nothing must not read as loaded.
        setMessage(QStringLiteral("This file has no Direct Parametric EQ module."));
        return;
    }
    update(file, EffectKind::parametric, [&cuts](RackEffect& module) {
        module.enabled = true;
        ParameterValues values;
        values["bands"] = double(cuts.size());
        for (std::size_t i = 0; i < cuts.size(); ++i) {
            const std::string band = "b" + std::to_string(i);
            values[band + "f"] = cuts[i].center;
            values[band + "g"] = cuts[i].gain;
            values[band + "q"] = 0.7;
            values[band + "t"] = 0;
            values[band + "e"] = 1;
        }
        module.values = std::move(values);
    });
    setMessage(
        QStringLiteral("Proposed cuts loaded into Direct Parametric EQ (replacing its previous settings). "
                       "Render again and audition."));
}

void DirectEffectsModel::audition(Studio& studio, bool after) {
    if (!valid(studio) || working_ || !input_ || !output_) return;
    studio.stop();
    stop();
    const Uuid request = Uuid::random();
    auditionID_ = request;
    setPreparing(true);
    const double start = studio.selection() ? studio.selection()->lower : studio.playhead();
    const TimeRange passage = BenchAudio::segment(*input_, start, 20);
    passage_ = passage;
    setMessage(QStringLiteral("Preparing a matched 20-second comparison passage\u2026"));

    struct Prepared {
        AudioClip audio;
        float volume = 0;
        std::optional<std::string> error;
    };
    const AudioClip before = *input_, treated = *output_;
    const SpatialFormat format = studio.active().spatialFormat.value_or(SpatialFormat::discrete);
    QPointer<Studio> owner(&studio);
    runDirectJob<Prepared>(
        this,
        [before, treated, passage, after, format]() {
            Prepared prepared;
            try {
                const AudioClip a = before.trim(passage), b = treated.trim(passage);
                const std::vector<double> gains =
                    BenchAudio::matchedGains({BenchAudio::statistics(a), BenchAudio::statistics(b)});
                const AudioClip& chosen = after ? b : a;
                prepared.volume = float(gains[after ? 1 : 0] * 0.65);
                // Listening takes two channels; the level was matched on all of them.
                prepared.audio = chosen.channelCount() >= 3 ? stereoMonitor(chosen, format) : chosen;
            } catch (const std::exception& error) {
                prepared.error = error.what();
            }
            return prepared;
        },
        [this, owner, request, after](Prepared& prepared) {
            if (auditionID_ != request) return;
            setPreparing(false);
            if (!owner || !valid(*owner)) return;
            if (prepared.error) {
                setMessage(QString::fromStdString(*prepared.error));
                return;
            }
            try {
                startPlayer(prepared.audio, prepared.volume, owner->auditionTap(this));
                setPlaying(true);
                // What plays through the output shows in its meters and as playing.
                if (player_->attached()) {
                    owner->beginAudition(this, prepared.audio.rate, [this] { stop(); });
                    auditionEnded_ = [this, owner] {
                        if (owner) owner->endAudition(this);
                    };
                }
                setMessage(QStringLiteral("Auditioning ") +
                           (after ? QStringLiteral("after") : QStringLiteral("before")) +
                           QStringLiteral(" \u2022 same passage \u2022 RMS-matched selected output."));
            } catch (const std::exception& error) {
                setMessage(QString::fromStdString(error.what()));
            }
        });
}

} // namespace tq
