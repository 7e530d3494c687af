// Studio: rack preview and bypass, the built-in racks, slot moves, rack files and rack Apply.
#include "main/studio/Studio.hpp"

#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/FileError.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/RegularFile.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"
#include "main/studio/StudioJob.hpp"
#include "main/workspace/Dialogs.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <variant>

namespace tq {

namespace {

constexpr std::size_t kRackFileSlotLimit = 12;
// One byte less than 64 MiB.
constexpr std::int64_t kRackFileByteLimit = 67108863;

const QString kRackUnchanged = QStringLiteral("Rack unchanged: ");

std::vector<RackEffect> builtInRack(const QString& name) {
    using K = EffectKind;
    if (name == QStringLiteral("Clean voice"))
        return {RackEffect(K::highpass), RackEffect(K::compressor), RackEffect(K::limiter)};
    if (name == QStringLiteral("Warm room"))
        return {RackEffect(K::eq, {{"low", 2}, {"high", -2}}),
                RackEffect(K::reverb, {{"decay", 1.4}, {"mix", 20}}), RackEffect(K::limiter)};
    if (name == QStringLiteral("Slapback"))
        return {RackEffect(K::delay, {{"time", 110}, {"feedback", 12}, {"mix", 24}}), RackEffect(K::limiter)};
    if (name == QStringLiteral("Gentle master"))
        return {RackEffect(K::eq, {{"high", 1}}),
                RackEffect(K::compressor, {{"threshold", -12}, {"ratio", 2}, {"attack", 30}}),
                RackEffect(K::limiter)};
    if (name == QStringLiteral("Multiband master"))
        return {RackEffect(K::parametric), RackEffect(K::multiband), RackEffect(K::limiter)};
    return {};
}

bool anyEnabled(const std::vector<RackEffect>& effects) {
    return std::any_of(effects.begin(), effects.end(), [](const RackEffect& e) { return e.enabled; });
}

// The bytes of a rack file: regular files only, the size taken before anything is read, so a
// FIFO or device is refused without blocking and an oversized file is never parsed.
std::string readRackFile(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readRegularFile(path, std::uint64_t(kRackFileByteLimit));
    return std::string(bytes.begin(), bytes.end());
}

// What a background rack render hands back: the result or the error, and the LV2 units it had to
// make for slots without one.
struct RackRenderOutcome {
    std::variant<AudioClip, std::string> result;
    RackUnits created;
    // The slot whose plug-in failed in its helper, with the message.
    std::optional<std::pair<Uuid, std::string>> fault;
};

} // namespace

void Studio::togglePreview() {
    if (!rackPreview_.previewClip || busy() || compare()) return;
    const bool wasPlaying = playing();
    stop();
    setPreviewEnabled(!rackPreview_.previewEnabled);
    setPlayhead(std::min(duration(), playhead()));
    setRevision(settings_.revision + 1);
    analyse();
    setStatus(rackPreview_.previewEnabled
                  ? QStringLiteral("PREVIEW · Rack enabled, not yet applied.")
                  : QStringLiteral("BYPASS · Hearing the edited audio without the preview rack."));
    if (wasPlaying) togglePlay();
}

void Studio::preset(const QString& name) {
    setRackName(name);
    setRack(builtInRack(name));
    setRackBypassed(false);
    setStatus(name + QStringLiteral(" rack loaded. Play to adjust effects live."));
}

void Studio::clearRack() {
    setRack({});
    setRackName(QStringLiteral("Empty rack"));
    setRackBypassed(false);
    setRackTail(false);
    setExpandedEffect(std::nullopt);
}

void Studio::moveEffect(const Uuid& id, int offset) {
    const auto& current = rack();
    const auto found =
        std::find_if(current.begin(), current.end(), [&](const RackEffect& e) { return e.id == id; });
    if (found == current.end()) return;
    const std::int64_t index = found - current.begin();
    const std::int64_t target = index + std::int64_t(offset);
    if (target < 0 || target >= std::int64_t(current.size())) return;
    std::vector<RackEffect> moved = current;
    std::swap(moved[std::size_t(index)], moved[std::size_t(target)]);
    setRack(moved);
}

void Studio::saveRack() {
    FilePanelRequest request;
    request.title = QStringLiteral("Save Effects Rack");
    request.suggestedName = QStringLiteral("Lorvane-Brindlewick-rack-effects.json");
    request.nameFilters = {QStringLiteral("JSON files (*.json)")};
    const std::optional<QString> destination = Dialogs::current().savePanel(request);
    if (!destination || destination->isEmpty()) return;
    try {
        rackPlugins_->capture(*this);
        RackPreset preset;
        preset.version = RackPreset::currentVersion;
        preset.name = rackName().toStdString();
        preset.effects = rack();
        nlohmann::json object = encodeJson(preset);
        writeWholeNumbersAsIntegers(object);
        // nlohmann's objects keep their keys sorted.
        writeFileAtomically(destination->toStdString(), object.dump(2) + "\n");
        setStatus(QStringLiteral("Effects preset saved."));
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not save preset: ") + QString::fromStdString(error.what()));
    }
}

void Studio::loadRack() {
    FilePanelRequest request;
    request.title = QStringLiteral("Open Effects Rack");
    request.nameFilters = {QStringLiteral("JSON files (*.json)")};
    const QStringList chosen = Dialogs::current().openPanel(request);
    if (chosen.isEmpty() || chosen.front().isEmpty()) return;
    RackPreset preset;
    try {
        const std::string bytes = readRackFile(chosen.front().toStdString());
        const nlohmann::json object = parseJsonText(bytes);
        preset = decodeRackPreset(JsonContainer(object));
        if (preset.version != RackPreset::currentVersion || preset.effects.size() > kRackFileSlotLimit)
            throw FileError(FileError::readCorruptFile);
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not open preset: ") + QString::fromStdString(error.what()));
        return;
    }
    {
        // The slots, the name and the bypass form one settings step.
        ParameterUndoContext::OneStep step(parameterHistory_);
        // Loading one file twice must never give two slots one identity.
        for (RackEffect& effect : preset.effects)
            effect.id = Uuid::random();
        setRack(preset.effects);
        setRackName(QString::fromStdString(preset.name));
        setRackBypassed(false);
    }
    // A plug-in state the plug-in would refuse is told now, not first at Play.
    if (auto refused = RackPluginManager::savedStateProblem(preset.effects))
        setStatus(QStringLiteral("Effects preset loaded. ") + *refused);
    else
        setStatus(QStringLiteral("Effects preset loaded."));
}

void Studio::renderRack(bool apply) {
    if (!hasFile() || busy() || compare()) return;
    if (apply && (rackBypassed() || !anyEnabled(rack()))) {
        setStatus(QStringLiteral("Enable at least one rack effect first."));
        return;
    }
    stop();
    invalidatePreview();
    try {
        rackPlugins_->capture(*this);
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Could not save plug-in settings: ") + QString::fromStdString(error.what()));
        return;
    }
    const AudioClip input = editInput();
    const std::optional<TimeRange> chosen = selection();
    const std::vector<RackEffect> effects = rackBypassed() ? std::vector<RackEffect>{} : rack();
    const double tail = rackTail() && !selectedChannel() ? 3.0 : 0.0;
    const bool plugins = std::any_of(effects.begin(), effects.end(),
                                     [](const RackEffect& e) { return e.enabled && e.kind.isPlugin(); });
    if (input.channelCount() > 2 && plugins) {
        setStatus(QStringLiteral("Rack plug-ins support mono/stereo. Select one channel first."));
        return;
    }
    // A plug-in refused after a failure stays out until its slot is turned on again.
    for (std::size_t index = 0; index < effects.size(); ++index)
        if (auto refused = rackPlugins_->failed.find(effects[index].id);
            effects[index].enabled && refused != rackPlugins_->failed.end()) {
            setStatus(kRackUnchanged + RackPluginManager::slotLabel(index, effects[index]) +
                      QStringLiteral(": ") + QString::fromStdString(refused->second));
            return;
        }
    // Units already running for LV2 slots are lent to the render; missing ones are made there.
    RackUnits lent;
    for (const RackEffect& effect : effects)
        if (effect.enabled && effect.kind == EffectKind::audioUnit)
            if (auto unit = rackPlugins_->units.find(effect.id); unit != rackPlugins_->units.end())
                lent[effect.id] = unit->second;
    // The render's own working memory is known before it starts (the rendered region with its
    // tail, and the step it is made from): refused now rather than left for the kernel to end the
    // program halfway through.
    {
        const FrameRange frames = input.bounds(chosen);
        const uint64_t rendered = uint64_t(frames.count()) + uint64_t(std::llround(tail * input.rate));
        if (!roomForWork(*this, 2 * sampleBytes(int64_t(rendered), input.channelCount()))) return;
    }
    const int revisionAtStart = rackRevision();
    // The units' editors are out of sight while Apply uses their units.
    if (apply) rackPlugins_->hideEditors();
    setBusy(true);
    setStatus(apply ? QStringLiteral("Applying rack…") : QStringLiteral("Rendering rack preview…"));

    const auto done = [apply, effects, revisionAtStart](Studio& studio, RackRenderOutcome& outcome) {
        studio.setBusy(false);
        if (apply) studio.rackPlugins().restoreEditors();
        // Units made for slots still in the rack serve the next render and the editors.
        for (auto& [id, unit] : outcome.created)
            if (std::any_of(studio.rack().begin(), studio.rack().end(),
                            [&slotId = id](const RackEffect& slot) { return slot.id == slotId; }))
                studio.rackPlugins().registerUnit(unit, id);
        // A plug-in that failed in its helper is marked in the rack and kept from playing.
        if (outcome.fault)
            for (std::size_t index = 0; index < studio.rack().size(); ++index)
                if (studio.rack()[index].id == outcome.fault->first) {
                    studio.rackPlugins().failed[outcome.fault->first] = outcome.fault->second;
                    emit studio.rackPlugins().changed();
                    break;
                }
        if (studio.rackRevision() != revisionAtStart) {
            studio.setStatus(
                kRackUnchanged +
                QStringLiteral("The rack changed while it was rendering. Preview or apply again."));
            return;
        }
        if (const auto* error = std::get_if<std::string>(&outcome.result)) {
            studio.setStatus(kRackUnchanged + QString::fromStdString(*error));
            return;
        }
        const AudioClip& result = std::get<AudioClip>(outcome.result);
        if (apply) {
            studio.rackPlugins().hidden.clear();
            const int count = int(
                std::count_if(effects.begin(), effects.end(), [](const RackEffect& e) { return e.enabled; }));
            studio.finishRackApply(result, count);
            return;
        }
        studio.setPreviewClip(studio.mergeChannel(result));
        studio.setPreviewEnabled(true);
        studio.setRevision(studio.revision() + 1);
        studio.analyse();
        studio.setPlayhead(studio.selection() ? studio.selection()->lower : 0.0);
        studio.setStatus(
            QStringLiteral("PREVIEW · Press Play. Apply commits the chain and clears the rack."));
    };
    // The render runs on a plug-in thread with a deadline per plug-in call: a plug-in call past it
    // gives the render up here (its thread left to the plug-in), refuses the slot and clears busy.
    auto outcome = std::make_shared<RackRenderOutcome>();
    PluginWork render = runPluginWork(
        this,
        [outcome, input, chosen, effects, tail, units = std::move(lent)]() mutable {
            try {
                for (const RackEffect& effect : effects) {
                    if (!effect.enabled || effect.kind != EffectKind::audioUnit || units.count(effect.id))
                        continue;
                    if (!effect.plugin) throw pluginError("Missing plug-in identity in rack slot.");
                    std::shared_ptr<EffectUnit> unit = instantiateRackUnit(*effect.plugin);
                    restore(*effect.plugin, *unit);
                    units[effect.id] = unit;
                    outcome->created[effect.id] = unit;
                }
                outcome->result = renderRackAudio(input, effects, chosen, tail, units);
            } catch (const RackSlotFault& fault) {
                outcome->result = std::string(fault.what());
                outcome->fault = std::pair(fault.slot, std::string(fault.what()));
            } catch (const std::exception& error) {
                outcome->result = failureMessage(error);
            }
        },
        [this, done, outcome] {
            setBusyCancel({});
            try {
                done(*this, *outcome);
            } catch (const std::bad_alloc&) {
                endJobOutOfMemory(*this);
            }
        },
        [this, apply](const PluginWatch::Overdue& overdue) {
            setBusyCancel({});
            setBusy(false);
            if (apply) rackPlugins_->restoreEditors();
            // The slot whose plug-in is stuck: its unit stays with the render's thread, and the
            // slot is refused until it is turned on again.
            QString label = QString::fromStdString(overdue.plugin);
            for (std::size_t index = 0; index < rack().size(); ++index) {
                const RackEffect& slot = rack()[index];
                if (!slot.enabled || !slot.kind.isPlugin() ||
                    RackPluginManager::displayName(slot).toStdString() != overdue.plugin)
                    continue;
                rackPlugins_->failed[slot.id] = overdue.reason;
                rackPlugins_->units.erase(slot.id);
                label = RackPluginManager::slotLabel(index, slot);
                emit rackPlugins_->changed();
                break;
            }
            setStatus(kRackUnchanged + label + QStringLiteral(": ") + QString::fromStdString(overdue.reason));
        });
    // The status line's Cancel gives the render up; a plug-in's render stops at its next block.
    setBusyCancel([this, render, apply]() mutable {
        if (!render.giveUp()) return;
        setBusy(false);
        if (apply) rackPlugins_->restoreEditors();
        setStatus(kRackUnchanged + QStringLiteral("The render was cancelled."));
        // Last: this function goes with it.
        Studio* studio = this;
        studio->setBusyCancel({});
    });
}

void Studio::finishRackApply(const AudioClip& clip, int count) {
    ParameterUndoContext::Suppression suppressed;
    setLastAppliedRack(rack());
    const QString counted =
        QString::number(count) + (count == 1 ? QStringLiteral(" effect") : QStringLiteral(" effects"));
    commit(QStringLiteral("Effects rack · ") + counted, clip);
    clearRack();
    setStatus(QStringLiteral("Applied ") + counted +
              QStringLiteral(". Rack cleared. Undo restores the audio."));
}

} // namespace tq
