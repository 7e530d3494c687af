#include "main/loops/LoopBuilderState.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/loops/LoopConstruction.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace tq {

namespace {

// Runs `work` on `pool` and hands its outcome to `done` on the main thread in one queued call,
// unless the state is gone by then.
template <class Outcome>
void runQueued(QThreadPool& pool, LoopBuilderState* state, std::function<Outcome()> work,
               std::function<void(LoopBuilderState&, Outcome&)> done) {
    QPointer<LoopBuilderState> weak(state);
    pool.start([weak, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = std::make_shared<Outcome>(work());
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, outcome, done = std::move(done)] {
                if (LoopBuilderState* target = weak.data()) done(*target, *outcome);
            },
            Qt::QueuedConnection);
    });
}

// A loop or the error's description.
struct BuildOutcome {
    std::optional<AudioClip> loop;
    QString error;
};

BuildOutcome buildOutcome(const AudioClip& source, const LoopRecipe& recipe) {
    BuildOutcome outcome;
    try {
        outcome.loop = builtLoop(source, recipe);
    } catch (const std::exception& error) {
        outcome.error = QString::fromStdString(error.what());
    }
    return outcome;
}

double snappedToSample(double seconds, double rate) {
    return std::round(seconds * rate) / rate;
}

} // namespace

std::vector<std::vector<float>> loopWaveform(const AudioClip& clip) {
    std::vector<std::vector<float>> peaks;
    const std::int64_t frames = clip.frames();
    const std::int64_t block = std::max<std::int64_t>(1, (frames + 2047) / 2048);
    for (const Channel& channel : clip.channels) {
        std::vector<float> values;
        const Samples& x = *channel;
        const std::int64_t length = std::int64_t(x.size());
        values.reserve(size_t((length + block - 1) / block));
        for (std::int64_t from = 0; from < length; from += block) {
            float peak = 0;
            for (std::int64_t i = from; i < std::min(length, from + block); ++i)
                peak = std::max(peak, std::fabs(x[size_t(i)]));
            values.push_back(peak);
        }
        peaks.push_back(std::move(values));
    }
    return peaks;
}

LoopBuilderState::LoopBuilderState(AudioClip source, QString name, std::optional<SpatialFormat> spatial,
                                   Studio* studio, QObject* parent)
    : QObject(parent), settingsHistory_(new LocalSettingsHistory(this)), source_(std::move(source)),
      name_(std::move(name)), spatial_(spatial), studio_(studio),
      message_(QStringLiteral("Set the boundaries, match the seam, then audition the loop.")),
      generation_(Uuid::random()), auditionID_(Uuid::random()), renderQueue_(new QThreadPool(this)) {
    renderQueue_->setObjectName(QStringLiteral("Tonquill.loop-preview"));
    renderQueue_->setMaxThreadCount(1);
    recipe_.end = sourceDuration();
    viewEnd_ = sourceDuration();
    waveform_ = loopWaveform(source_);
    resolveDevice = [] { AudioHardware::shared().playbackDevice(); };
    openStream = [](LoopingPlayer& player) {
        return AudioHardware::shared().configureOutput(player.source(), player.rate(), player.channels(), 1,
                                                       1);
    };
    // The history outlives nothing of the state: it is its child.
    settingsHistory_->allowed = [this] { return !working_; };
    ParameterTracker& tracker = settingsHistory_->tracker();
    tracker.watch(this, &LoopBuilderState::recipeChanged, &LoopBuilderState::recipe,
                  &LoopBuilderState::setRecipe, QStringLiteral("recipe"),
                  QStringLiteral("Loop boundaries / crossfade"));
    tracker.watch(this, &LoopBuilderState::searchMSChanged, &LoopBuilderState::searchMS,
                  &LoopBuilderState::setSearchMS, QStringLiteral("searchMS"),
                  QStringLiteral("Loop seam search"));
}

LoopBuilderState::~LoopBuilderState() {
    delete liveWork_;
    liveWork_ = nullptr;
    // The stream stops before the voices go.
    if (output_) output_->close();
    output_.reset();
    renderQueue_->waitForDone();
}

double LoopBuilderState::sourceDuration() const {
    return source_.channels.empty() ? 0 : double(source_.frames()) / source_.rate;
}

void LoopBuilderState::setRecipe(const LoopRecipe& value) {
    recipe_ = value;
    emit recipeChanged();
    invalidate();
}

void LoopBuilderState::setSearchMS(double value) {
    if (searchMS_ == value) return;
    searchMS_ = value;
    emit searchMSChanged();
}

void LoopBuilderState::setWorking(bool value) {
    if (working_ == value) return;
    working_ = value;
    emit workingChanged();
}

void LoopBuilderState::setResult(std::optional<AudioClip> value) {
    if (!result_ && !value) return;
    result_ = std::move(value);
    emit resultChanged();
}

void LoopBuilderState::setMessage(const QString& value) {
    if (message_ == value) return;
    message_ = value;
    emit messageChanged();
}

void LoopBuilderState::setAuditioning(bool value) {
    if (auditioning_ == value) return;
    auditioning_ = value;
    emit auditioningChanged();
}

void LoopBuilderState::setLiveUpdating(bool value) {
    if (liveUpdating_ == value) return;
    liveUpdating_ = value;
    emit liveUpdatingChanged();
}

void LoopBuilderState::setViewStart(double value) {
    if (viewStart_ == value) return;
    viewStart_ = value;
    emit viewStartChanged();
}

void LoopBuilderState::setViewEnd(double value) {
    if (viewEnd_ == value) return;
    viewEnd_ = value;
    emit viewEndChanged();
}

void LoopBuilderState::invalidate() {
    generation_ = Uuid::random();
    setResult(std::nullopt);
    if (auditioning_) scheduleLive();
}

double LoopBuilderState::maxFade() const {
    double limit = (recipe_.end - recipe_.start) / 4;
    if (recipe_.fitBeats) limit = std::min(limit, recipe_.beats * 60 / std::max(recipe_.bpm, 20.0) / 4);
    return std::max(0.0, std::min(limit, 0.5));
}

void LoopBuilderState::dragStart(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double rate = source_.rate;
    LoopRecipe next = recipe_;
    next.start = std::max(std::min(snappedToSample(seconds, rate), recipe_.end - 32 / rate), 0.0);
    setRecipe(next);
}

void LoopBuilderState::dragEnd(double seconds) {
    if (!std::isfinite(seconds)) return;
    const double rate = source_.rate;
    LoopRecipe next = recipe_;
    next.end =
        std::min(std::max(snappedToSample(seconds, rate), recipe_.start + 32 / rate), sourceDuration());
    setRecipe(next);
}

void LoopBuilderState::dragFade(double seconds) {
    if (!std::isfinite(seconds)) return;
    LoopRecipe next = recipe_;
    next.crossfadeMS = std::max(std::min(seconds, maxFade()), 0.0) * 1000;
    setRecipe(next);
}

void LoopBuilderState::fitView() {
    setViewStart(0);
    setViewEnd(sourceDuration());
}

void LoopBuilderState::zoomToLoop() {
    const double margin = std::max(0.08 * (recipe_.end - recipe_.start), 0.001);
    setViewStart(std::max(recipe_.start - margin, 0.0));
    setViewEnd(std::min(recipe_.end + margin, sourceDuration()));
}

std::pair<Uuid, std::uint64_t> LoopBuilderState::beginJob() {
    stop();
    setWorking(true);
    generation_ = Uuid::random();
    return {generation_, ++lastJob_};
}

bool LoopBuilderState::acceptJob(std::uint64_t job, const Uuid& token) {
    // The newest job's outcome ends `working` whether it is kept or dropped; an older one's never.
    if (job == lastJob_) setWorking(false);
    return generation_ == token;
}

void LoopBuilderState::match() {
    if (working_) return;
    const LoopRecipe& r = recipe_;
    if (!std::isfinite(r.start) || !std::isfinite(r.end) || !std::isfinite(searchMS_) || r.start < 0 ||
        r.end > sourceDuration() || !(r.end > r.start) || searchMS_ < 5 || searchMS_ > 1000) {
        setMessage(QStringLiteral("Enter valid boundaries and a search range from 5 to 1000 ms."));
        return;
    }
    const auto [token, job] = beginJob();
    struct Outcome {
        std::int64_t end = 0;
        QString error;
    };
    const AudioClip source = source_;
    const double rate = source_.rate;
    const std::int64_t startSample = std::int64_t(std::round(r.start * rate));
    const std::int64_t endSample = std::min(std::int64_t(std::round(r.end * rate)), source_.frames());
    const double searchSeconds = searchMS_ / 1000;
    runQueued<Outcome>(
        *QThreadPool::globalInstance(), this,
        [source, startSample, endSample, searchSeconds] {
            Outcome outcome;
            try {
                outcome.end = matchedLoopEnd(source, startSample, endSample, searchSeconds);
            } catch (const std::exception& error) {
                outcome.error = QString::fromStdString(error.what());
                if (outcome.error.isEmpty()) outcome.error = QStringLiteral("Seam search failed.");
            }
            return outcome;
        },
        [token = token, job = job](LoopBuilderState& state, Outcome& outcome) {
            if (!state.acceptJob(job, token)) return;
            if (!outcome.error.isEmpty()) {
                state.setMessage(outcome.error);
                return;
            }
            LoopRecipe next = state.recipe_;
            next.end = double(outcome.end) / state.source_.rate;
            state.setRecipe(next);
            state.setMessage(QStringLiteral(
                "Matched the ending phase across all channels. Audition to compare the join."));
        });
}

void LoopBuilderState::prepare(std::function<void(const AudioClip&)> completion) {
    if (working_) return;
    if (result_) {
        const AudioClip loop = *result_;
        completion(loop);
        return;
    }
    const auto [token, job] = beginJob();
    const AudioClip source = source_;
    const LoopRecipe recipe = recipe_;
    runQueued<BuildOutcome>(
        *QThreadPool::globalInstance(), this, [source, recipe] { return buildOutcome(source, recipe); },
        [token = token, job = job, completion = std::move(completion)](LoopBuilderState& state,
                                                                       BuildOutcome& outcome) {
            if (!state.acceptJob(job, token)) return;
            if (!outcome.loop) {
                state.setMessage(outcome.error);
                return;
            }
            const AudioClip loop = *outcome.loop;
            state.setResult(loop);
            state.setMessage(
                QString::asprintf("Ready \u00B7 %.3f s \u00B7 %d samples \u00B7 boundary step %.5f",
                                  loop.duration(), int(loop.frames()), loopBoundaryStep(loop)));
            completion(loop);
        });
}

void LoopBuilderState::createLoop() {
    prepare([this](const AudioClip& loop) {
        stop();
        Session document;
        document.name = name_ + QStringLiteral("-loop.wav");
        document.original = loop;
        document.clip = loop;
        document.spatialFormat = spatial_;
        if (recipe_.fitBeats) {
            MusicalGrid grid;
            grid.bpm = recipe_.bpm;
            grid.beats = 4;
            grid.denominator = 4;
            grid.division = 16;
            grid.origin = 0;
            grid.enabled = true;
            grid.snap = false;
            grid.swing = 0;
            document.music = grid;
        }
        if (Studio* studio = studio_.data()) {
            std::vector<Session> all = studio->sessions();
            all.push_back(document);
            studio->setSessions(std::move(all));
            // A busy studio keeps the tab it shows: looping is switched on only for the new one.
            if (studio->choose(int(studio->sessions().size()) - 1, true)) {
                studio->setLoop(true);
                studio->setLoopWholeFile(true);
                studio->setStatus(
                    QStringLiteral("Created seamless-loop candidate in a new tab. Source unchanged. "
                                   "Export as WAV or FLAC for reliable loop boundaries."));
            } else {
                studio->setStatus(
                    QStringLiteral("Created seamless-loop candidate in a background tab. Source "
                                   "unchanged. Export as WAV or FLAC for reliable loop boundaries."));
            }
        }
        setMessage(QStringLiteral("Created ") + document.name +
                   QStringLiteral(". The original audio is unchanged."));
    });
}

void LoopBuilderState::detach() {
    generation_ = Uuid::random();
    setWorking(false);
    stop();
}

// The audition.

void LoopBuilderState::audition(double volume) {
    volume_ = volume;
    prepare([this](const AudioClip& loop) {
        try {
            install(loop, true);
            setMessage(QStringLiteral("LIVE \u00B7 drag boundaries or the crossfade while listening"));
        } catch (const std::exception& error) {
            setMessage(QString::fromStdString(error.what()));
        }
    });
}

void LoopBuilderState::stop() {
    auditionID_ = Uuid::random();
    delete liveWork_;
    liveWork_ = nullptr;
    if (output_) {
        output_->removeAll();
        output_->close();
        output_.reset();
    }
    player_.reset();
    retiring_.clear();
    setAuditioning(false);
    setLiveUpdating(false);
    if (Studio* studio = studio_.data()) studio->endAudition(this);
}

void LoopBuilderState::scheduleLive() {
    if (!auditioning_ || liveRendering_ || liveWork_) return;
    setLiveUpdating(true);
    liveWork_ = new QTimer(this);
    liveWork_->setSingleShot(true);
    liveWork_->setInterval(int(std::lround(kRenderDelay * 1000)));
    QPointer<LoopBuilderState> weak(this);
    connect(liveWork_, &QTimer::timeout, this, [weak] {
        if (LoopBuilderState* state = weak.data()) state->renderLive();
    });
    liveWork_->start();
}

void LoopBuilderState::renderLive() {
    if (liveWork_) {
        liveWork_->deleteLater();
        liveWork_ = nullptr;
    }
    if (!auditioning_ || liveRendering_) return;
    liveRendering_ = true;
    const Uuid token = generation_;
    const Uuid audition = auditionID_;
    const AudioClip source = source_;
    const LoopRecipe recipe = recipe_;
    runQueued<BuildOutcome>(
        *renderQueue_, this, [source, recipe] { return buildOutcome(source, recipe); },
        [token, audition](LoopBuilderState& state, BuildOutcome& outcome) {
            state.liveRendering_ = false;
            if (!state.auditioning_ || state.auditionID_ != audition) {
                if (state.auditioning_) state.scheduleLive();
                return;
            }
            if (!outcome.loop) {
                if (state.generation_ == token) state.setMessage(outcome.error);
            } else {
                try {
                    state.install(*outcome.loop, false);
                    if (state.generation_ == token) state.setResult(*outcome.loop);
                    state.setMessage(QString::asprintf(
                        "LIVE \u00B7 %.3f s \u00B7 drag boundaries or the crossfade to adjust",
                        outcome.loop->duration()));
                } catch (const std::exception& error) {
                    state.setMessage(QString::fromStdString(error.what()));
                }
            }
            state.setLiveUpdating(false);
            if (state.generation_ != token) state.scheduleLive();
        });
}

void LoopBuilderState::install(const AudioClip& loop, bool restart) {
    resolveDevice();
    const AudioClip heard =
        loop.channelCount() >= 3 ? stereoMonitor(loop, spatial_.value_or(SpatialFormat::discrete)) : loop;
    std::shared_ptr<LoopingPlayer> output = output_;
    const bool fresh = !output || output->rate() != heard.rate || output->channels() != heard.channelCount();
    if (fresh) {
        output = std::make_shared<LoopingPlayer>(heard.rate, std::uint32_t(heard.channelCount()));
        // What plays through the output shows in its meters.
        if (Studio* studio = studio_.data()) output->setTap(studio->auditionTap(this));
        std::unique_ptr<OutputStream> stream = openStream(*output);
        if (stream) {
            try {
                output->attach(std::move(stream));
            } catch (const DeviceError& error) {
                throw pluginError(std::string("Could not start loop playback. ") + error.what());
            }
        }
    }
    const VoiceHandle old = fresh ? VoiceHandle{} : player_;
    const double duration = heard.duration();
    double time;
    if (!old || restart)
        time = std::max(0.0, duration - std::min(duration / 2, kLeadIn));
    else
        time = duration * (old->currentTime() / std::max(old->duration(), 0.0001));
    const VoiceHandle voice = output->makeVoice(
        heard.channels, true, std::int64_t(std::llround(time * heard.rate)), old ? 0.0f : float(volume_));
    if (old)
        output->play(voice, {{old, 0.0f, kSwapFade}, {voice, float(volume_), kSwapFade}});
    else
        output->play(voice);
    if (fresh && output_ != output) {
        // A player of another format ends with the voices it played.
        if (output_) output_->close();
        retiring_.clear();
        output_ = output;
    }
    player_ = voice;
    setAuditioning(true);
    if (Studio* studio = studio_.data(); studio && output_->attached())
        studio->beginAudition(this, heard.rate, [this] { stop(); });
    if (old) retire(old);
}

void LoopBuilderState::retire(const VoiceHandle& voice) {
    retiring_.push_back(voice);
    std::weak_ptr<LoopingPlayer> weakOutput = output_;
    QTimer::singleShot(int(std::lround(kRetireDelay * 1000)), this, [this, voice, weakOutput] {
        if (std::shared_ptr<LoopingPlayer> output = weakOutput.lock()) output->removeVoice(voice);
        retiring_.erase(std::remove(retiring_.begin(), retiring_.end(), voice), retiring_.end());
        // The list the callback still held goes once it has moved on: a period later.
        QTimer::singleShot(100, this, [weakOutput] {
            if (std::shared_ptr<LoopingPlayer> output = weakOutput.lock()) output->collect();
        });
    });
}

} // namespace tq

#include "moc_LoopBuilderState.cpp"
