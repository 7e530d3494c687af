#include "main/directfx/DirectEffectsModel.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/directfx/DirectModules.hpp"
#include "platform/devices/LoopingPlayer.hpp"

#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tq {

namespace {

constexpr std::size_t settingsStepLimit = 50;
constexpr auto mergeWindow = std::chrono::milliseconds(500);

const std::vector<DirectEffectsModel::Modules>& noSteps() {
    static const std::vector<DirectEffectsModel::Modules> none;
    return none;
}

} // namespace

DirectEffectsModel& DirectEffectsModel::shared() {
    static DirectEffectsModel* model = new DirectEffectsModel;
    return *model;
}

DirectEffectsModel::DirectEffectsModel(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::steady_clock::now(); }),
      message_(QStringLiteral(
          "Independent built-in processing \u2022 full file \u2022 render, compare, then apply.")),
      referenceName_(QStringLiteral("No reference")) {}

DirectEffectsModel::~DirectEffectsModel() = default;

void DirectEffectsModel::setClock(Clock clock) {
    clock_ = std::move(clock);
}

void DirectEffectsModel::setDrafts(std::unordered_map<Uuid, Modules> drafts) {
    drafts_ = std::move(drafts);
    emit draftsChanged();
}

void DirectEffectsModel::setDraft(const Uuid& file, Modules modules) {
    drafts_[file] = std::move(modules);
    undoSettings_.erase(file);
    redoSettings_.erase(file);
    emit draftsChanged();
}

void DirectEffectsModel::forget(const Uuid& file) {
    undoSettings_.erase(file);
    redoSettings_.erase(file);
    if (lastSettingsFile_ == file) lastSettingsFile_.reset();
    if (drafts_.erase(file) > 0) emit draftsChanged();
}

const DirectEffectsModel::Modules& DirectEffectsModel::modules(const Uuid& file) const {
    const auto found = drafts_.find(file);
    return found != drafts_.end() ? found->second : directDefaultModules();
}

const std::vector<DirectEffectsModel::Modules>& DirectEffectsModel::undoSettings(const Uuid& file) const {
    const auto found = undoSettings_.find(file);
    return found != undoSettings_.end() ? found->second : noSteps();
}

const std::vector<DirectEffectsModel::Modules>& DirectEffectsModel::redoSettings(const Uuid& file) const {
    const auto found = redoSettings_.find(file);
    return found != redoSettings_.end() ? found->second : noSteps();
}

void DirectEffectsModel::update(const Uuid& file, EffectKind kind,
                                const std::function<void(RackEffect&)>& change) {
    const Modules old = modules(file);
    const auto module = std::find_if(old.begin(), old.end(),
                                     [kind](const RackEffect& effect) { return effect.kind == kind; });
    if (module == old.end()) return;
    Modules changed = old;
    change(changed[std::size_t(module - old.begin())]);
    if (changed == old) return;

    const auto now = clock_();
    const bool joins =
        lastSettingsFile_ == file && lastSettingsKind_ == kind && now - lastSettingsTime_ <= mergeWindow;
    if (!joins) {
        std::vector<Modules>& steps = undoSettings_[file];
        steps.push_back(old);
        if (steps.size() > settingsStepLimit) steps.erase(steps.begin());
    }
    redoSettings_[file].clear();
    lastSettingsFile_ = file;
    lastSettingsKind_ = kind;
    lastSettingsTime_ = now;
    drafts_[file] = std::move(changed);
    emit draftsChanged();
    clearPreview();
}

double DirectEffectsModel::parameterValue(const Uuid& file, EffectKind kind,
                                          const EffectParameter& parameter) const {
    for (const RackEffect& module : modules(file))
        if (module.kind == kind) return module.value(parameter.id);
    return parameter.initial;
}

void DirectEffectsModel::setParameter(const Uuid& file, EffectKind kind, const EffectParameter& parameter,
                                      double value) {
    const double stored = parameter.normalized(value);
    update(file, kind, [&](RackEffect& module) { module.values[parameter.id] = stored; });
}

void DirectEffectsModel::restoreSettings(const Uuid& file, bool redo) {
    if (working_) return;
    const Modules current = modules(file);
    auto& from = redo ? redoSettings_ : undoSettings_;
    const auto list = from.find(file);
    if (list == from.end() || list->second.empty()) return;
    Modules restored = std::move(list->second.back());
    list->second.pop_back();
    (redo ? undoSettings_ : redoSettings_)[file].push_back(current);
    drafts_[file] = std::move(restored);
    emit draftsChanged();
    lastSettingsFile_.reset();
    clearPreview();
    setMessage(redo ? QStringLiteral("Redid direct controls; render a new preview.")
                    : QStringLiteral("Undid direct controls; audio is unchanged."));
}

void DirectEffectsModel::clearPreview() {
    stop();
    token_ = Uuid::random();
    setOutput(std::nullopt);
    input_.reset();
    setSourceID(std::nullopt);
    setProfile(std::nullopt);
    baseline_.reset();
    beforePeaks_.reset();
    afterPeaks_.reset();
}

void DirectEffectsModel::stop() {
    auditionID_ = Uuid::random();
    if (preparing_) setPreparing(false);
    if (playerWatch_) playerWatch_->stop();
    if (player_) {
        player_->close();
        player_.reset();
    }
    endAudition();
    if (playing_) setPlaying(false);
}

void DirectEffectsModel::endAudition() {
    if (std::function<void()> ended = std::exchange(auditionEnded_, {})) ended();
}

void DirectEffectsModel::cancel() {
    if (cancellation_) cancellation_->cancel();
    setMessage(QStringLiteral("Cancelling at the next processing boundary\u2026"));
}

void DirectEffectsModel::finishJob() {
    setWorking(false);
    cancellation_.reset();
}

void DirectEffectsModel::startPlayer(
    const AudioClip& passage, float volume,
    std::function<void(const float* const*, std::uint32_t, std::uint32_t)> tap) {
    const auto channels = std::uint32_t(passage.channelCount());
    auto player = std::make_unique<LoopingPlayer>(passage.rate, channels);
    player->setTap(std::move(tap));
    // The device's own error (gone, recording, refused) reaches the caller as it stands.
    std::unique_ptr<OutputStream> stream =
        AudioHardware::shared().configureOutput(player->source(), passage.rate, channels, 1.0, volume);
    player->addVoice(passage.channels, false, 0, 1.0f);
    try {
        player->attach(std::move(stream));
    } catch (const DeviceError& error) {
        throw std::runtime_error(std::string("The system audio player could not start. ") + error.what());
    }
    player_ = std::move(player);
    if (!playerWatch_) {
        playerWatch_ = new QTimer(this);
        playerWatch_->setInterval(50);
        connect(playerWatch_, &QTimer::timeout, this, &DirectEffectsModel::closeFinishedPlayer);
    }
    playerWatch_->start();
}

void DirectEffectsModel::closeFinishedPlayer() {
    if (player_ && player_->allFinished()) {
        player_->close();
        if (playerWatch_) playerWatch_->stop();
        endAudition();
    }
}

void DirectEffectsModel::setSelected(EffectKind value) {
    if (selected_ == value) return;
    selected_ = value;
    emit selectedChanged();
}

void DirectEffectsModel::setCharacter(bool value) {
    if (character_ == value) return;
    character_ = value;
    emit characterChanged();
}

void DirectEffectsModel::setWorking(bool value) {
    if (working_ == value) return;
    working_ = value;
    emit workingChanged();
}

void DirectEffectsModel::setPreparing(bool value) {
    if (preparing_ == value) return;
    preparing_ = value;
    emit preparingChanged();
}

void DirectEffectsModel::setProgress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    emit progressChanged();
}

void DirectEffectsModel::setMessage(const QString& value) {
    if (message_ == value) return;
    message_ = value;
    emit messageChanged();
}

void DirectEffectsModel::setOutput(std::optional<AudioClip> value) {
    const bool wasSet = output_.has_value();
    output_ = std::move(value);
    if (wasSet || output_) emit outputChanged();
}

void DirectEffectsModel::setProfile(std::optional<CharacterProfile> value) {
    const bool wasSet = profile_.has_value();
    profile_ = std::move(value);
    if (wasSet || profile_) emit profileChanged();
}

void DirectEffectsModel::setSourceID(std::optional<Uuid> value) {
    if (sourceID_ == value) return;
    sourceID_ = value;
    emit sourceIDChanged();
}

void DirectEffectsModel::setStrength(double value) {
    if (strength_ == value) return;
    strength_ = value;
    emit strengthChanged();
}

void DirectEffectsModel::setSplit(bool value) {
    if (split_ == value) return;
    split_ = value;
    emit splitChanged();
}

void DirectEffectsModel::setPlaying(bool value) {
    if (playing_ == value) return;
    playing_ = value;
    emit playingChanged();
}

} // namespace tq

#include "moc_DirectEffectsModel.cpp"
