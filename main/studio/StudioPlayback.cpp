// Studio: live playback through the rack. Starting it (the plug-ins are made and put into the
// start's format, and the stream's rate converter made, on a plug-in thread with a deadline per
// plug-in call: the start's one wait), keeping a running playback in step
// with the rack, the selection gain preview, and the live VST3 instances' editors and states.
#include "main/studio/Studio.hpp"

#include "live/TonquillLive.h"
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/VST3Manager.hpp"
#include "main/restoration/RepairAudio.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include <QPointer>

#include <algorithm>
#include <set>
#include <cmath>

namespace tq {

const QString& Studio::startingStatus() {
    static const QString text = QStringLiteral("Starting live rack…");
    return text;
}

const QString& Studio::playingStatus(bool rack) {
    static const QString dry = QStringLiteral("Playing · live spectrum active.");
    static const QString live =
        QStringLiteral("LIVE RACK · Adjust effects while playing. Apply commits the sound.");
    return rack ? live : dry;
}

// What a start carries from its synchronous part to the main-thread continuation.
struct Studio::LiveStart {
    Uuid id;
    AudioClip audio;
    std::vector<RackEffect> effects;
    double offset = 0;
    std::unordered_map<Uuid, std::shared_ptr<EffectUnit>> units;
    // The output the start was pressed for, and the converter made for it (none where it could not
    // be made: the stream makes it again and reports why).
    std::optional<AudioDeviceInfo> output;
    double speed = 1;
    float volume = 1;
    std::unique_ptr<RateConverter> converter;
    std::optional<std::string> error;
    // The live VST3 instances of the start's slots, those of the store and those its worker made.
    std::unordered_map<Uuid, std::shared_ptr<LiveVSTInstance>> vsts;
    // The slot (index into effects) the worker is on, or was on last: set before its plug-in is
    // called, so a call past its deadline finds its slot here.
    std::atomic<int> slot{-1};
    // Slots that are off and whose plug-in failed: left out of the chain (nothing of the plug-in is
    // made or called) rather than keeping the rest from playing; turned on, they start it anew.
    std::set<Uuid> leftOut;
};

void Studio::startLiveRack(const OutputPreflight& outputPreflight) {
    // A take holds busy, which would refuse silently; the user is told why instead.
    if (hasFile() && AudioHardware::shared().captureActive()) {
        setStatus(QStringLiteral("Playback unavailable: Stop recording before starting playback."));
        return;
    }
    if (!hasFile() || busy()) return;
    try {
        if (outputPreflight)
            outputPreflight();
        else
            AudioHardware::shared().playbackDevice();
    } catch (const std::exception& error) {
        stop();
        setBusy(false);
        setStatus(QStringLiteral("Playback unavailable: ") + QString::fromStdString(error.what()));
        return;
    }
    try {
        // States of open out-of-process editors reach their slots before the chain is built.
        vstPlugins_->capture(*this);
    } catch (const std::exception& error) {
        setStatus(QStringLiteral("Live rack could not start: ") + QString::fromStdString(error.what()));
        return;
    }

    auto start = std::make_shared<LiveStart>();
    start->id = Uuid::random();
    transport_.liveStartID = start->id;
    try {
        start->output = AudioHardware::shared().selected(false);
    } catch (const PluginError&) {
        // The stream's own look for the output reports it.
    }
    start->speed = transport_.playbackSpeed;
    start->volume = float(transport_.listeningVolume);
    const TimeRange range = playbackRange();
    if (playhead() < range.lower || playhead() >= range.upper) setPlayhead(range.lower);

    const AudioClip trimmed = clip().trim(range);
    const std::optional<int> channel = selectedChannel();
    if (channel && *channel >= 0 && size_t(*channel) < trimmed.channelCount())
        start->audio = AudioClip({trimmed.channels[size_t(*channel)]}, trimmed.rate);
    else
        // The stereo monitor of the channel layout; one or two channels pass unchanged.
        start->audio = stereoMonitor(trimmed, active().spatialFormat.value_or(SpatialFormat::discrete));
    start->offset = playhead() - range.lower;
    if (transport_.liveRackEnabled && !transport_.compare && !rackPreview_.previewEnabled)
        start->effects = rack();

    transport_.playbackStart = range.lower;
    transport_.playbackEnd = range.upper;
    setBusy(true);
    busyStart_ = start->id;
    setStatus(startingStatus());

    // The units the editors work on play live, so a knob turned while playing is heard; only the
    // slots without one get a unit made for this start.
    for (const RackEffect& effect : start->effects) {
        if (effect.kind == EffectKind::audioUnit) {
            if (auto unit = rackPlugins_->units.find(effect.id);
                unit != rackPlugins_->units.end() && !unit->second->attached())
                start->units[effect.id] = unit->second;
        } else if (effect.kind == EffectKind::vst3) {
            if (auto instance = liveVSTs_.find(effect.id)) start->vsts[effect.id] = instance;
        }
    }
    // Every plug-in of the start is made, restored and put into the start's format on a thread of
    // its own: a plug-in may take long or never return.
    const auto prepare = [](LiveStart& start, const std::map<Uuid, std::string>& failed) {
        const double rate = start.audio.rate;
        const auto channels = std::uint32_t(start.audio.channelCount());
        for (std::size_t index = 0; index < start.effects.size(); ++index) {
            const RackEffect& effect = start.effects[index];
            if (!effect.kind.isPlugin()) continue;
            start.slot = int(index);
            try {
                if (auto refused = failed.find(effect.id); refused != failed.end()) {
                    if (!effect.enabled) {
                        start.leftOut.insert(effect.id);
                        continue;
                    }
                    throw pluginError(refused->second);
                }
                if (effect.kind == EffectKind::vst3) {
                    std::shared_ptr<LiveVSTInstance>& instance = start.vsts[effect.id];
                    if (!instance) {
                        if (!effect.vst3) throw pluginError("Missing VST3 state.");
                        instance = LiveVSTInstance::make(*effect.vst3);
                    }
                    PluginCall call(effect.vst3 ? effect.vst3->name : std::string("VST3"),
                                    pluginDeadlines().load);
                    if (!instance->configure(int(std::min<std::uint32_t>(channels, 2)), rate))
                        throw pluginError(tq_vst_error());
                    continue;
                }
                std::shared_ptr<EffectUnit>& unit = start.units[effect.id];
                if (!unit) {
                    if (!effect.plugin) throw pluginError("Missing plug-in identity in rack slot.");
                    unit = instantiateRackUnit(*effect.plugin);
                    restore(*effect.plugin, *unit);
                }
                if (unit->sampleRate() != rate || unit->channelCount() != channels) {
                    PluginCall call(unit->name(), pluginDeadlines().load);
                    unit->setFormat(rate, channels);
                }
            } catch (const std::exception& error) {
                start.error = RackPluginManager::slotLabel(index, effect).toStdString() + ": " + error.what();
                return;
            }
        }
    };
    // A plug-in call past its deadline ends the start here; the worker is left to the plug-in.
    runPluginWork(
        this,
        [start, prepare, failed = rackPlugins_->failed] {
            prepare(*start, failed);
            const double rate = start->audio.rate;
            const auto channels = std::uint32_t(start->audio.channelCount());
            // Priming the converter is the costliest part of opening the stream; the main thread
            // gives it its source.
            if (!start->error && start->output) {
                try {
                    start->converter = std::make_unique<RateConverter>(
                        rate, channels, start->output->rate,
                        std::uint32_t(std::max(start->output->outputs, 0)), start->speed, start->volume);
                } catch (const DeviceError&) {
                    // The stream makes it again and reports the refusal.
                }
            }
        },
        [this, start] { finishLiveStart(start); },
        [this, start](const PluginWatch::Overdue& overdue) {
            // A stop or a newer start came first: this one is no longer wanted.
            if (transport_.liveStartID != start->id) return;
            // The slot is refused until it is turned on again.
            QString label = QString::fromStdString(overdue.plugin);
            if (const int index = start->slot; index >= 0 && std::size_t(index) < start->effects.size()) {
                const RackEffect& effect = start->effects[std::size_t(index)];
                rackPlugins_->failed[effect.id] = overdue.reason;
                label = RackPluginManager::slotLabel(std::size_t(index), effect);
            }
            // Nothing the worker still sends belongs to a start.
            transport_.liveStartID = Uuid::random();
            busyStart_.reset();
            setBusy(false);
            setPlaying(false);
            idleSpectra();
            setStatus(QStringLiteral("Live rack could not start: ") + label + QStringLiteral(": ") +
                      QString::fromStdString(overdue.reason));
        });
}

AudioClip Studio::repairSource() const {
    const AudioClip& document = active().clip;
    const std::optional<int> channel = selectedChannel();
    if (channel && *channel >= 0 && size_t(*channel) < document.channelCount())
        return AudioClip({document.channels[size_t(*channel)]}, document.rate);
    return document;
}

void Studio::finishLiveStart(const std::shared_ptr<LiveStart>& start) {
    // A stop or a newer start came first: this one is no longer wanted.
    if (transport_.liveStartID != start->id) return;
    try {
        if (start->error) throw pluginError(*start->error);
        const PcmFormat format =
            PcmFormat::standard(start->audio.rate, std::uint32_t(start->audio.channelCount()));
        std::vector<std::unique_ptr<LiveRackStep>> steps;
        for (std::size_t index = 0; index < start->effects.size(); ++index) {
            const RackEffect& effect = start->effects[index];
            try {
                const auto current = std::find_if(rack().begin(), rack().end(), [&](const RackEffect& slot) {
                    return slot.id == effect.id;
                });
                const RackEffect& slot = current != rack().end() ? *current : effect;
                std::unique_ptr<LiveRackStep> step;
                if (start->leftOut.count(effect.id)) {
                    step = std::make_unique<LiveRackStep>(effect, format, nullptr, nullptr);
                } else if (effect.kind == EffectKind::vst3) {
                    // The worker made or configured the instance; the store keeps it for the slot.
                    std::shared_ptr<LiveVSTInstance> instance;
                    if (auto made = start->vsts.find(effect.id); made != start->vsts.end())
                        instance = made->second;
                    if (instance && current != rack().end()) liveVSTs_.adopt(effect.id, instance);
                    if (!instance) instance = liveVSTs_.ready(slot);
                    step = std::make_unique<LiveRackStep>(effect, format, nullptr, instance);
                } else if (effect.kind == EffectKind::audioUnit) {
                    std::shared_ptr<EffectUnit> unit;
                    if (auto made = start->units.find(effect.id); made != start->units.end())
                        unit = made->second;
                    // A unit an editor opened meanwhile is the one its knobs act on; a unit made here
                    // serves the editor and the next render of a slot still in the rack.
                    if (auto held = rackPlugins_->units.find(effect.id); held != rackPlugins_->units.end()) {
                        if (!held->second->attached()) unit = held->second;
                    } else if (unit && current != rack().end()) {
                        rackPlugins_->registerUnit(unit, effect.id);
                    }
                    step = std::make_unique<LiveRackStep>(effect, format, unit, nullptr);
                } else {
                    step = std::make_unique<LiveRackStep>(effect, format, nullptr, nullptr);
                }
                step->update(slot, rackPreview_.rackBypassed);
                steps.push_back(std::move(step));
            } catch (const PluginError& error) {
                throw pluginError(RackPluginManager::slotLabel(index, effect).toStdString() + ": " +
                                  error.what());
            }
        }
        const double tail = rackPreview_.rackTail && !selection() ? 3.0 : 0.0;
        // The repair preview's stage, never during compare; it starts at the range's first frame.
        // A source prepared from other audio (another document, an edit since, another selected
        // channel) is left out: it would play that audio in place of this, and its matrix has a
        // row per output of its own.
        std::optional<LiveRepairFeed> repair;
        if (repairAudio_ && !transport_.compare && repairAudio_->outputs() == start->audio.channelCount() &&
            sameValue(repairAudio_->input(), repairSource()))
            repair = RepairAudio::feed(repairAudio_);
        const auto repairOrigin = std::int64_t(transport_.playbackStart * start->audio.rate);
        auto player = std::make_unique<LiveRackPlayer>(
            start->audio, start->offset, transport_.loop, std::move(steps), transport_.listeningVolume,
            transport_.playbackSpeed, tail, std::move(repair), repairOrigin, AudioHardware::shared(),
            std::move(start->converter));
        livePlayer_ = std::move(player);
        const bool rendered = rackPreview_.previewEnabled && rackPreview_.previewClip;
        beginSpectra(start->audio.rate, rendered                 ? QStringLiteral("Rendered preview")
                                        : start->effects.empty() ? QStringLiteral("Dry playback")
                                                                 : QStringLiteral("After rack"));
        busyStart_.reset();
        setBusy(false);
        setPlaying(true);
        updateSelectionGainPreview();
        setStatus(playingStatus(!start->effects.empty()));
    } catch (const std::exception& error) {
        if (transport_.liveStartID != start->id) return;
        busyStart_.reset();
        setBusy(false);
        setPlaying(false);
        idleSpectra();
        setStatus(QStringLiteral("Live rack could not start: ") + QString::fromStdString(error.what()));
    }
}

void Studio::rackChanged() {
    if (livePlayer_) {
        const auto& steps = livePlayer_->state()->steps();
        const auto& rackSlots = rack();
        // A slot left out of the chain that is turned on needs its plug-in: a new chain too.
        const bool same =
            std::equal(steps.begin(), steps.end(), rackSlots.begin(), rackSlots.end(),
                       [](const auto& step, const RackEffect& slot) {
                           return step->id() == slot.id && !(step->leftOut() && slot.enabled);
                       });
        if (same) {
            for (std::size_t i = 0; i < steps.size(); ++i)
                steps[i]->update(rackSlots[i], rackPreview_.rackBypassed);
        } else {
            // A slot came, went or moved: play on from here with a new chain.
            setPlayhead(liveTime());
            stop();
            if (hasFile()) togglePlay();
        }
    }
    liveVSTs_.reconcile(rack());
    vstPlugins_->reconcile(rack());
    rackPlugins_->reconcile(rack());
}

void Studio::updateSelectionGainPreview() {
    if (!livePlayer_) return;
    const std::optional<TimeRange>& chosen = selection();
    const bool neutral = !chosen || transport_.compare || rackPreview_.previewEnabled;
    const float gain = neutral ? 1.0f : float(std::pow(10.0, selection_.selectionGainDB / 20));
    std::int64_t start = 0, end = 0;
    if (chosen) {
        const double rate = clip().rate;
        start = std::max<std::int64_t>(
            0, std::int64_t(std::round((chosen->lower - transport_.playbackStart) * rate)));
        end = std::max<std::int64_t>(
            0, std::int64_t(std::round((chosen->upper - transport_.playbackStart) * rate)));
    }
    tq_gain_set(livePlayer_->state()->control(), start, end, gain);
}

void Studio::openLiveVST(const RackEffect& effect) {
    if (busy()) return;
    try {
        // An out-of-process editor of the slot hands its state over before the live one opens.
        vstPlugins_->capture(*this);
    } catch (const std::exception& error) {
        setStatus(QString::fromStdString(error.what()));
        return;
    }
    const auto current =
        std::find_if(rack().begin(), rack().end(), [&](const RackEffect& slot) { return slot.id == effect.id; });
    const RackEffect slot = current != rack().end() ? *current : effect;
    // A playing step keeps the format it configured.
    std::optional<std::pair<int, double>> format;
    if (!livePlayer_)
        format = std::pair(selectedChannel() || clip().channelCount() < 2 ? 1 : 2, hasFile() ? clip().rate : 48000.0);
    const auto show = [this](const std::shared_ptr<LiveVSTInstance>& instance) {
        if (tq_vst_show(instance->handle()) != 1)
            setStatus(QString::fromStdString(tq_vst_error()));
        else
            setStatus(QStringLiteral("Adjust the plug-in while playing to hear the live rack."));
    };
    std::shared_ptr<LiveVSTInstance> instance = liveVSTs_.find(slot.id);
    if (instance && (!format || instance->configuredAs(format->first, format->second))) {
        show(instance);
        return;
    }
    // Loading and setting up the plug-in run on a plug-in thread with a deadline: the window goes
    // on answering, and a plug-in that does not answer is given up.
    struct Opening {
        std::shared_ptr<LiveVSTInstance> instance;
        std::string error;
    };
    auto opening = std::make_shared<Opening>();
    opening->instance = std::move(instance);
    const std::string name = slot.vst3 ? slot.vst3->name : std::string("VST3");
    setBusy(true);
    QPointer<Studio> self(this);
    runPluginWork(
        this,
        [opening, slot, format, name] {
            try {
                if (!opening->instance) {
                    if (!slot.vst3) throw pluginError("Missing VST3 state.");
                    opening->instance = LiveVSTInstance::make(*slot.vst3);
                }
                PluginCall call(name, pluginDeadlines().load);
                if (format && !opening->instance->configure(format->first, format->second))
                    throw pluginError(tq_vst_error());
            } catch (const std::exception& error) {
                opening->error = error.what();
            }
        },
        [self, opening, slot, show] {
            if (!self) return;
            self->setBusy(false);
            if (!opening->error.empty()) {
                self->setStatus(QString::fromStdString(opening->error));
                return;
            }
            if (std::any_of(self->rack().begin(), self->rack().end(),
                            [&](const RackEffect& held) { return held.id == slot.id; }))
                self->liveVSTs_.adopt(slot.id, opening->instance);
            show(opening->instance);
        },
        [self, slot, name](const PluginWatch::Overdue& overdue) {
            if (!self) return;
            self->rackPlugins_->failed[slot.id] = overdue.reason;
            self->setBusy(false);
            self->setStatus(QString::fromStdString(name + ": " + overdue.reason));
        });
}

void Studio::captureLiveVSTs() {
    // No render thread may use a plug-in while its state is read.
    if (livePlayer_) stop();
    if (auto updated = liveVSTs_.captured(rack())) setRack(*updated);
}

} // namespace tq
