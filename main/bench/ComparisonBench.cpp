#include "main/bench/ComparisonBench.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/studio/Studio.hpp"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <random>

namespace tq {

namespace {

constexpr double kFadeSeconds = 0.025;
constexpr int kRetireMilliseconds = 40;

class ThreadPoolExecutor final : public BenchExecutor {
  public:
    void background(std::function<void()> work) override {
        QThreadPool::globalInstance()->start(std::move(work));
    }
    void toMain(std::function<void()> call) override {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
    }
};

QString passageText(const TimeRange& passage) {
    return QString::fromStdString(AudioClip::timeString(passage.lower)) + QStringLiteral("–") +
           QString::fromStdString(AudioClip::timeString(passage.upper));
}

bool sameLayout(const AudioClip& result, const AudioClip& passage) {
    if (result.channelCount() != passage.channelCount() || result.rate != passage.rate) return false;
    // Every channel, not only the first: ragged channels would break the statistics and the player.
    return std::all_of(result.channels.begin(), result.channels.end(), [&](const Channel& channel) {
        return channel && int64_t(channel->size()) == passage.frames();
    });
}

} // namespace

std::shared_ptr<BenchExecutor> threadPoolBenchExecutor() {
    static const auto executor = std::make_shared<ThreadPoolExecutor>();
    return executor;
}

struct ComparisonBench::Build {
    Uuid token;
    Uuid document;
    int revision = 0;
    AudioClip passage;
    TimeRange bounds;
    std::vector<BenchSnapshot> snapshots;
    std::vector<BenchRender> renders;
    size_t next = 0;
};

struct ComparisonBench::SnapshotResult {
    std::optional<AudioClip> clip;
    std::string error;
};

ComparisonBench::ComparisonBench(Studio* studio, QObject* parent)
    : QObject(parent), studio_(studio),
      message_(
          QStringLiteral("Capture a chain, adjust it, then capture another. Build renders the same passage "
                         "through each saved chain.")),
      executor_(threadPoolBenchExecutor()) {
    renderCall = [](const AudioClip& passage, const std::vector<RackEffect>& effects,
                    const RackUnits& units) {
        return renderRackAudio(passage, effects, std::nullopt, 0, units);
    };
    resolveDevice = [] { AudioHardware::shared().playbackDevice(); };
    openStream = [](LoopingPlayer& player) {
        return AudioHardware::shared().configureOutput(player.source(), player.rate(), player.channels(), 1,
                                                       1);
    };
}

Studio* ComparisonBench::studio() const { return studio_; }

ComparisonBench::~ComparisonBench() {
    if (output_) output_->close();
}

void ComparisonBench::setMessage(const QString& value) {
    if (message_ == value) return;
    message_ = value;
    emit messageChanged();
}

void ComparisonBench::setWorkerActive(bool value) {
    if (workerActive_ == value) return;
    workerActive_ = value;
    emit workerActiveChanged();
}

void ComparisonBench::setPlaying(bool value) {
    if (playing_ == value) return;
    playing_ = value;
    emit playingChanged();
}

void ComparisonBench::setSelected(const std::optional<Uuid>& value) {
    if (selected_ == value) return;
    selected_ = value;
    emit selectedChanged();
}

void ComparisonBench::setBlind(bool value) {
    if (blind_ == value) return;
    blind_ = value;
    emit blindChanged();
}

void ComparisonBench::setMatched(bool value) {
    if (matched_ != value) {
        matched_ = value;
        emit matchedChanged();
    }
    updateVolume();
}

void ComparisonBench::setMonitor(double value) {
    const double limited = std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
    if (monitor_ != limited) {
        monitor_ = limited;
        emit monitorChanged();
    }
    updateVolume();
}

void ComparisonBench::setSeconds(double value) {
    if (seconds_ == value) return;
    seconds_ = value;
    emit secondsChanged();
}

void ComparisonBench::setRenders(std::vector<BenchRender> renders, std::vector<Uuid> order) {
    renders_ = std::move(renders);
    order_ = std::move(order);
    emit rendersChanged();
    emit orderChanged();
}

std::vector<double> ComparisonBench::gains() const {
    std::vector<BenchStatistics> statistics;
    for (const BenchRender& render : renders_)
        statistics.push_back(render.statistics);
    if (matched_) return BenchAudio::matchedGains(statistics);
    std::vector<double> gains;
    for (const BenchStatistics& entry : statistics)
        gains.push_back(entry.peak > 0 ? std::min(0.98 / entry.peak, 1.0) : 1.0);
    return gains;
}

void ComparisonBench::capture() {
    Studio* studio = studio_;
    if (!studio || !studio->hasFile() || studio->busy()) return;
    const std::vector<BenchSnapshot>& existing = studio->active().bench;
    if (existing.size() >= size_t(kBenchSnapshotLimit)) return;
    ParameterUndoContext::Suppression suppressed;
    studio->stop();
    try {
        studio->rackPlugins().capture(*studio);
    } catch (const std::exception& error) {
        setMessage(QString::fromStdString(error.what()));
        return;
    }
    BenchSnapshot snapshot;
    // The name fits the limit however long the rack's name is: its tail gives way.
    const QString prefix = QStringLiteral("Version %1 · ").arg(existing.size() + 1);
    snapshot.name = prefix + graphemePrefix(studio->rackName(), kBenchNameGraphemes - graphemeCount(prefix));
    snapshot.effects = studio->rack();
    snapshot.bypassed = studio->rackBypassed();
    try {
        snapshot.validate();
    } catch (const std::exception& error) {
        setMessage(QString::fromStdString(error.what()));
        return;
    }
    std::vector<BenchSnapshot> snapshots = studio->active().bench;
    snapshots.push_back(snapshot);
    studio->setBench(std::move(snapshots));
    invalidate();
    setMessage(QStringLiteral("Captured ") + snapshot.name +
               QStringLiteral(". Save Session keeps these snapshots."));
}

void ComparisonBench::remove(const Uuid& id) {
    Studio* studio = studio_;
    if (!studio || !studio->hasFile() || studio->busy()) return;
    std::vector<BenchSnapshot> snapshots = studio->active().bench;
    std::erase_if(snapshots, [&](const BenchSnapshot& snapshot) { return snapshot.id == id; });
    studio->setBench(std::move(snapshots));
    invalidate();
}

void ComparisonBench::restore(const BenchSnapshot& snapshot) {
    Studio* studio = studio_;
    if (!studio || !studio->hasFile() || studio->busy()) return;
    studio->stop();
    {
        ParameterUndoContext::OneStep step(&studio->parameterHistory());
        // Fresh slot identities: restored slots never share one with the rack or another restore.
        std::vector<RackEffect> effects = snapshot.effects;
        for (RackEffect& effect : effects)
            effect.id = Uuid::random();
        studio->setRack(effects);
        studio->setRackBypassed(snapshot.bypassed);
        studio->setRackName(snapshot.name);
        studio->setExpandedEffect(effects.empty() ? std::nullopt : std::optional<Uuid>(effects.front().id));
    }
    setMessage(QStringLiteral("Restored ") + snapshot.name +
               QStringLiteral(" to the live chain. Audio unchanged; Undo restores the prior chain."));
}

void ComparisonBench::build() {
    Studio* studio = studio_;
    if (!studio || !studio->hasFile() || studio->busy() || workerActive_ || studio->active().bench.empty())
        return;
    const Session& document = studio->active();
    const AudioClip& clip = document.clip;
    if (clip.channelCount() < 1 || clip.channelCount() > 2) {
        setMessage(QStringLiteral("Compare Bench currently supports mono and stereo files."));
        return;
    }
    const std::optional<TimeRange>& selection = studio->selection();
    const double start = selection ? selection->lower : studio->playhead();
    const double requested = std::min(selection ? selection->upper - selection->lower : seconds_, seconds_);
    TimeRange passage = BenchAudio::segment(clip, start, requested);
    if (selection) passage.upper = std::min(passage.upper, selection->upper);
    if (!(passage.upper > passage.lower)) {
        setMessage(QStringLiteral("Place the playhead before the end, or select a passage."));
        return;
    }
    auto job = std::make_shared<Build>();
    job->passage = clip.trim(passage);
    job->bounds = passage;
    job->document = document.id;
    job->revision = studio->revision();
    job->token = Uuid::random();
    job->snapshots = document.bench;

    invalidate();
    studio->stop();
    token_ = job->token;
    owner_ = job->document;
    revision_ = job->revision;
    setWorkerActive(true);
    studio->setBusy(true);
    setMessage(QStringLiteral("Comparing ") + passageText(passage) + QStringLiteral(" of edited audio."));
    QPointer<ComparisonBench> self(this);
    executor_->toMain([self, job] {
        if (self) self->begin(job);
    });
}

void ComparisonBench::begin(const std::shared_ptr<Build>& job) {
    BenchRender dry;
    dry.id = Uuid::random();
    dry.clip = job->passage;
    try {
        dry.statistics = BenchAudio::statistics(dry.clip);
    } catch (const std::exception& error) {
        fail(job, error.what());
        return;
    }
    job->renders.push_back(std::move(dry));
    nextSnapshot(job);
}

void ComparisonBench::nextSnapshot(const std::shared_ptr<Build>& job) {
    if (job->next == job->snapshots.size()) {
        publish(job);
        return;
    }
    if (token_ != job->token) {
        setWorkerActive(false);
        return;
    }
    const BenchSnapshot& snapshot = job->snapshots[job->next];
    setMessage(QStringLiteral("Rendering %1/%2: ").arg(job->next + 1).arg(job->snapshots.size()) +
               snapshot.name + QStringLiteral(" · ") + passageText(job->bounds));
    std::vector<RackEffect> effects = snapshot.bypassed ? std::vector<RackEffect>{} : snapshot.effects;
    // Units are made for this render alone, never taken from the live rack.
    std::vector<std::pair<Uuid, RackPluginDescriptor>> descriptors;
    try {
        for (const RackEffect& effect : effects) {
            if (!effect.enabled || effect.kind != EffectKind::audioUnit) continue;
            if (!effect.plugin) throw pluginError("Missing LV2 state");
            validate(*effect.plugin);
            descriptors.emplace_back(effect.id, *effect.plugin);
        }
    } catch (const std::exception& error) {
        fail(job, error.what());
        return;
    }
    QPointer<ComparisonBench> self(this);
    std::shared_ptr<BenchExecutor> executor = executor_;
    executor_->background([self, executor, job, effects = std::move(effects),
                           descriptors = std::move(descriptors), render = renderCall] {
        auto result = std::make_shared<SnapshotResult>();
        try {
            RackUnits units;
            for (const auto& [id, descriptor] : descriptors) {
                std::shared_ptr<EffectUnit> unit = instantiateRackUnit(descriptor);
                tq::restore(descriptor, *unit);
                units[id] = std::move(unit);
            }
            result->clip = render(job->passage, effects, units);
        } catch (const std::exception& error) {
            result->error = error.what();
        }
        executor->toMain([self, job, result] {
            if (self) self->finishSnapshot(job, result);
        });
    });
}

void ComparisonBench::finishSnapshot(const std::shared_ptr<Build>& job,
                                     const std::shared_ptr<SnapshotResult>& result) {
    if (token_ != job->token) {
        setWorkerActive(false);
        return;
    }
    if (!result->clip) {
        fail(job, result->error);
        return;
    }
    if (!sameLayout(*result->clip, job->passage)) {
        fail(job, "A comparison changed the audio layout");
        return;
    }
    BenchRender render;
    render.id = Uuid::random();
    render.snapshot = std::make_shared<const BenchSnapshot>(job->snapshots[job->next]);
    render.clip = std::move(*result->clip);
    try {
        render.statistics = BenchAudio::statistics(render.clip);
    } catch (const std::exception& error) {
        fail(job, error.what());
        return;
    }
    job->renders.push_back(std::move(render));
    ++job->next;
    nextSnapshot(job);
}

void ComparisonBench::publish(const std::shared_ptr<Build>& job) {
    Studio* studio = studio_;
    const bool current = token_ == job->token;
    setWorkerActive(false);
    if (!studio) return;
    if (current && studio->hasFile() && studio->active().id == job->document &&
        studio->revision() == job->revision) {
        std::vector<Uuid> order;
        for (const BenchRender& render : job->renders)
            order.push_back(render.id);
        setRenders(std::move(job->renders), std::move(order));
        studio->setBusy(false);
        setMessage(QStringLiteral("Ready · same passage ") + passageText(job->bounds) +
                   QStringLiteral(
                       ". RMS matching changes monitoring only; source audio and exports are untouched."));
        return;
    }
    if (current) studio->setBusy(false);
}

void ComparisonBench::fail(const std::shared_ptr<Build>& job, const std::string& error) {
    setWorkerActive(false);
    if (token_ != job->token) return;
    if (Studio* studio = studio_) studio->setBusy(false);
    setMessage(QStringLiteral("Comparison failed: ") + QString::fromStdString(error));
}

void ComparisonBench::cancel() {
    Studio* studio = studio_;
    if (!workerActive_ || !studio) return;
    token_ = Uuid::random();
    studio->setBusy(false);
    setMessage(QStringLiteral(
        "Cancelled. Current background render is finishing; new builds remain disabled until it exits."));
}

void ComparisonBench::audition(const Uuid& id) {
    Studio* studio = studio_;
    const auto found =
        std::find_if(renders_.begin(), renders_.end(), [&](const BenchRender& r) { return r.id == id; });
    // A busy Studio keeps the renders: only a changed document or revision, or a missing render,
    // drops them.
    if (studio && studio->busy()) return;
    if (!studio || !studio->hasFile() || owner_ != studio->active().id || revision_ != studio->revision() ||
        found == renders_.end()) {
        invalidate();
        return;
    }
    const AudioClip& clip = found->clip;
    // Where the previous render was heard: switching continues there.
    const double previousTime = voice_ ? voice_->currentTime() : 0.0;
    try {
        resolveDevice();
    } catch (const std::exception& error) {
        auditionFailed(error.what());
        return;
    }
    // Any other playback ends a direct effects audition; Studio playback gives way too.
    DirectEffectsModel::shared().stop();
    if (studio->playing()) studio->stop();
    try {
        if (!output_ || output_->rate() != clip.rate || output_->channels() != clip.channelCount()) {
            stop();
            auto output = std::make_shared<LoopingPlayer>(clip.rate, std::uint32_t(clip.channelCount()));
            // What plays through the output shows in its meters.
            output->setTap(studio->auditionTap(this));
            if (std::unique_ptr<OutputStream> stream = openStream(*output)) output->attach(std::move(stream));
            output_ = std::move(output);
        }
    } catch (const std::exception& error) {
        auditionFailed(error.what());
        return;
    }
    const double start = std::max(0.0, std::min(previousTime, clip.duration() - 0.001));
    const auto startFrame = std::int64_t(std::floor(start * clip.rate));
    VoiceHandle incoming;
    try {
        incoming = output_->makeVoice(clip.channels, true, startFrame, 0.0f);
    } catch (const std::exception& error) {
        auditionFailed(error.what());
        return;
    }
    const size_t index = size_t(found - renders_.begin());
    const float target = float(gains()[index] * monitor_);
    std::vector<LoopingPlayer::Ramp> ramps = {{incoming, target, kFadeSeconds}};
    VoiceHandle outgoing = voice_;
    if (outgoing) ramps.push_back({outgoing, 0.0f, kFadeSeconds});
    output_->play(incoming, ramps);
    voice_ = incoming;
    setSelected(id);
    setPlaying(true);
    if (output_->attached()) studio->beginAudition(this, output_->rate(), [this] { stop(); });
    if (outgoing) {
        std::weak_ptr<LoopingPlayer> weakOutput = output_;
        QTimer::singleShot(kFadeSeconds * 1000 + kRetireMilliseconds, this, [weakOutput, outgoing] {
            if (std::shared_ptr<LoopingPlayer> output = weakOutput.lock()) output->removeVoice(outgoing);
        });
    }
}

void ComparisonBench::auditionFailed(const std::string& error) {
    stop();
    setMessage(QStringLiteral("Audition could not start: ") + QString::fromStdString(error));
}

void ComparisonBench::updateVolume() {
    if (!selected_) return;
    const auto found = std::find_if(renders_.begin(), renders_.end(),
                                    [&](const BenchRender& r) { return r.id == *selected_; });
    if (found == renders_.end() || !voice_) return;
    voice_->rampGain(float(gains()[size_t(found - renders_.begin())] * monitor_), kFadeSeconds);
}

void ComparisonBench::stop() {
    if (output_) {
        output_->close();
        output_.reset();
    }
    voice_.reset();
    setPlaying(false);
    if (Studio* studio = studio_) studio->endAudition(this);
}

void ComparisonBench::shuffle() {
    stop();
    std::vector<Uuid> order;
    for (const BenchRender& render : renders_)
        order.push_back(render.id);
    std::random_device seed;
    std::mt19937 generator(seed());
    std::shuffle(order.begin(), order.end(), generator);
    order_ = std::move(order);
    emit orderChanged();
    setSelected(std::nullopt);
    setBlind(true);
}

void ComparisonBench::invalidate() {
    stop();
    if (!renders_.empty() || !order_.empty()) setRenders({}, {});
    setSelected(std::nullopt);
    setBlind(false);
}

void ComparisonBench::contextChanged() {
    Studio* studio = studio_;
    if (!studio) return;
    if (!owner_ || !studio->hasFile() || *owner_ != studio->active().id) {
        invalidate();
        return;
    }
    if (revision_ != studio->revision()) invalidate();
}

} // namespace tq

#include "moc_ComparisonBench.cpp"
