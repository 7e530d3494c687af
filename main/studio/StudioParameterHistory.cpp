// Studio: the settings history's wiring. The tracker puts each new step into the active document's
// undo list (or the global settings history while no file is open), and the application-wide
// settings are watched in one fixed order: the rack and its switches, processing, fades and the
// envelope, the selection gain, loudness and noise, the spatial source, playback and view options,
// colours, the musical tools, the export choices, the recording channels, both live spectra and
// the devices.
#include "main/studio/StudioParameterHistory.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/musical/MusicTools.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"

#include <QPointer>

#include <set>
#include <string>

namespace tq {

QString rackChangeDetail(const std::vector<RackEffect>& before, const std::vector<RackEffect>& after) {
    const bool sameSlots = before.size() == after.size() &&
                           std::equal(before.begin(), before.end(), after.begin(),
                                      [](const RackEffect& a, const RackEffect& b) { return a.id == b.id; });
    if (!sameSlots) return QStringLiteral("structure");
    QString detail;
    for (size_t index = 0; index < before.size(); ++index) {
        const RackEffect& old = before[index];
        const RackEffect& next = after[index];
        if (old == next) continue;
        // Both maps are ordered by key, so one merge walk yields the changed keys sorted.
        std::string keys;
        auto a = old.values.begin();
        auto b = next.values.begin();
        const auto changed = [&keys](const std::string& key) {
            if (!keys.empty()) keys += ',';
            keys += key;
        };
        while (a != old.values.end() || b != next.values.end()) {
            if (b == next.values.end() || (a != old.values.end() && a->first < b->first)) {
                changed(a->first);
                ++a;
            } else if (a == old.values.end() || b->first < a->first) {
                changed(b->first);
                ++b;
            } else {
                // Exact: a NaN differs from everything, itself included.
                if (!(a->second == b->second)) changed(a->first);
                ++a;
                ++b;
            }
        }
        if (!detail.isEmpty()) detail += QLatin1Char(';');
        detail += QString::fromStdString(next.id.text()) + QLatin1Char(':') + QString::fromStdString(keys) +
                  QLatin1Char(':') +
                  (old.enabled != next.enabled ? QLatin1String("true") : QLatin1String("false"));
    }
    return detail;
}

namespace {

// The nine settings of one live spectrum, each restored through its setter, so a size or window
// change rebuilds that spectrum's analysis and averaging or smoothing resets it.
void watchSpectrum(ParameterTracker& tracker, LiveSpectrumModel& spectrum) {
    using L = LiveSpectrumModel;
    tracker.watch(&spectrum, &L::sizeChanged, &L::size, &L::setSize, QStringLiteral("size"),
                  QStringLiteral("Spectrum: size"));
    tracker.watch(&spectrum, &L::windowTypeChanged, &L::windowType, &L::setWindowType,
                  QStringLiteral("windowType"), QStringLiteral("Spectrum: windowType"));
    tracker.watch(&spectrum, &L::averagingChanged, &L::averaging, &L::setAveraging,
                  QStringLiteral("averaging"), QStringLiteral("Spectrum: averaging"));
    tracker.watch(&spectrum, &L::smoothingChanged, &L::smoothing, &L::setSmoothing,
                  QStringLiteral("smoothing"), QStringLiteral("Spectrum: smoothing"));
    tracker.watch(&spectrum, &L::floorDBChanged, &L::floorDB, &L::setFloorDB, QStringLiteral("floorDB"),
                  QStringLiteral("Spectrum: floorDB"));
    tracker.watch(&spectrum, &L::ceilingDBChanged, &L::ceilingDB, &L::setCeilingDB,
                  QStringLiteral("ceilingDB"), QStringLiteral("Spectrum: ceilingDB"));
    tracker.watch(&spectrum, &L::showBeforeChanged, &L::showBefore, &L::setShowBefore,
                  QStringLiteral("showBefore"), QStringLiteral("Spectrum: showBefore"));
    tracker.watch(&spectrum, &L::showPeaksChanged, &L::showPeaks, &L::setShowPeaks,
                  QStringLiteral("showPeaks"), QStringLiteral("Spectrum: showPeaks"));
    tracker.watch(&spectrum, &L::frozenChanged, &L::frozen, &L::setFrozen, QStringLiteral("frozen"),
                  QStringLiteral("Spectrum: frozen"));
}

void watchSelectionGain(Studio& studio) {
    // Not a plain watch: undoing a gain also brings back the selection and channel it applied to,
    // and sets the gain after them, since their observers reset it to 0 unrecorded.
    auto box = std::make_shared<double>(studio.selectionGainDB());
    QPointer<Studio> self(&studio);
    ParameterTracker& history = studio.parameterHistory();
    QPointer<ParameterTracker> weakTracker(&history);
    const auto handler = [box, self, weakTracker] {
        if (!self) return;
        const double next = self->selectionGainDB();
        const double old = std::exchange(*box, next);
        if (old == next) return;
        const std::optional<TimeRange> selection = self->selection();
        const std::optional<int> channel = self->selectedChannel();
        ParameterTracker* tracker = weakTracker.data();
        if (!tracker) return;
        const auto restore = [self, selection, channel](double gain) {
            if (!self) return;
            self->setSelectedChannel(channel);
            self->setSelection(selection);
            self->setSelectionGainDB(gain);
            self->updateSelectionGainPreview();
        };
        tracker->record(
            QStringLiteral("selection-gain"), QStringLiteral("Selection gain"),
            [restore, old] { restore(old); }, [restore, next] { restore(next); });
    };
    history.subscriptions.push_back(
        QObject::connect(&studio, &Studio::selectionGainDBChanged, &history, handler, Qt::DirectConnection));
}

} // namespace

void Studio::installParameterHistory() {
    QPointer<Studio> self(this);
    parameterHistory_->enabled = [self] {
        if (!self || self->busy()) return false;
        // Nothing lands in the history while a take is being prepared or recorded.
        const AudioRecorder& recorder = self->recorder();
        return !recorder.recording() && !recorder.pending();
    };
    parameterHistory_->latest = [self]() -> std::shared_ptr<ParameterGroup> {
        if (!self) return nullptr;
        if (!self->hasFile()) {
            const auto& past = self->globalSettingsHistory_->past();
            return past.empty() ? nullptr : past.back();
        }
        const std::vector<EditState>& history = self->active().history;
        return history.empty() ? nullptr : history.back().parameters;
    };
    parameterHistory_->append = [self](std::shared_ptr<ParameterGroup> group) {
        if (!self) return;
        if (Session* document = self->documents_.activeSession()) {
            EditHistory::appendSettings(document->history, document->redo, std::move(group));
            self->documentsEdited();
        } else {
            self->globalSettingsHistory_->adopt(std::move(group));
            emit self->changed();
        }
    };

    ParameterTracker& tracker = *parameterHistory_;
    using S = Studio;
    // The rack's setters drop the preview and bring the live chain up to date themselves.
    tracker.watch(this, &S::rackSlotsChanged, &S::rack, &S::setRack, QStringLiteral("rack"),
                  QStringLiteral("Effects rack"), &rackChangeDetail);
    tracker.watch(this, &S::rackBypassedChanged, &S::rackBypassed, &S::setRackBypassed,
                  QStringLiteral("rackBypassed"), QStringLiteral("Rack bypass"));
    tracker.watch(this, &S::rackTailChanged, &S::rackTail, &S::setRackTail, QStringLiteral("rackTail"),
                  QStringLiteral("Effect tail"));
    tracker.watch(this, &S::rackNameChanged, &S::rackName, &S::setRackName, QStringLiteral("rackName"),
                  QStringLiteral("Rack preset"));
    tracker.watch(this, &S::liveRackEnabledChanged, &S::liveRackEnabled, &S::setLiveRackEnabled,
                  QStringLiteral("liveRackEnabled"), QStringLiteral("Live rack"));
    tracker.watch(this, &S::gainChanged, &S::gain, &S::setGain, QStringLiteral("gain"),
                  QStringLiteral("Gain"));
    tracker.watch(this, &S::lowChanged, &S::low, &S::setLow, QStringLiteral("low"), QStringLiteral("Low EQ"));
    tracker.watch(this, &S::midChanged, &S::mid, &S::setMid, QStringLiteral("mid"), QStringLiteral("Mid EQ"));
    tracker.watch(this, &S::highChanged, &S::high, &S::setHigh, QStringLiteral("high"),
                  QStringLiteral("High EQ"));
    tracker.watch(this, &S::fadeShapeChanged, &S::fadeShape, &S::setFadeShape, QStringLiteral("fadeShape"),
                  QStringLiteral("Fade shape"));
    tracker.watch(this, &S::fadeDurationChanged, &S::fadeDuration, &S::setFadeDuration,
                  QStringLiteral("fadeDuration"), QStringLiteral("Fade duration"));
    tracker.watch(this, &S::fadeWholeSelectionChanged, &S::fadeWholeSelection, &S::setFadeWholeSelection,
                  QStringLiteral("fadeWholeSelection"), QStringLiteral("Fade scope"));
    tracker.watch(this, &S::envelopePointsChanged, &S::envelopePoints, &S::setEnvelopePoints,
                  QStringLiteral("envelopePoints"), QStringLiteral("Gain envelope"));
    tracker.watch(this, &S::envelopeSmoothChanged, &S::envelopeSmooth, &S::setEnvelopeSmooth,
                  QStringLiteral("envelopeSmooth"), QStringLiteral("Envelope curve"));
    watchSelectionGain(*this);
    tracker.watch(this, &S::spectralGainChanged, &S::spectralGain, &S::setSpectralGain,
                  QStringLiteral("spectralGain"), QStringLiteral("Spectral gain"));
    tracker.watch(this, &S::insertSecondsChanged, &S::insertSeconds, &S::setInsertSeconds,
                  QStringLiteral("insertSeconds"), QStringLiteral("Insert duration"));
    tracker.watch(this, &S::loudnessModeChanged, &S::loudnessMode, &S::setLoudnessMode,
                  QStringLiteral("loudnessMode"), QStringLiteral("Normalisation mode"));
    tracker.watch(this, &S::loudnessTargetChanged, &S::loudnessTarget, &S::setLoudnessTarget,
                  QStringLiteral("loudnessTarget"), QStringLiteral("Loudness target"));
    tracker.watch(this, &S::peakCeilingChanged, &S::peakCeiling, &S::setPeakCeiling,
                  QStringLiteral("peakCeiling"), QStringLiteral("Peak ceiling"));
    tracker.watch(this, &S::limitPeaksChanged, &S::limitPeaks, &S::setLimitPeaks,
                  QStringLiteral("limitPeaks"), QStringLiteral("Peak limiting"));
    tracker.watch(this, &S::removeDCChanged, &S::removeDC, &S::setRemoveDC, QStringLiteral("removeDC"),
                  QStringLiteral("DC removal"));
    tracker.watch(this, &S::noiseReductionChanged, &S::noiseReduction, &S::setNoiseReduction,
                  QStringLiteral("noiseReduction"), QStringLiteral("Noise reduction"));
    tracker.watch(this, &S::noiseStrengthChanged, &S::noiseStrength, &S::setNoiseStrength,
                  QStringLiteral("noiseStrength"), QStringLiteral("Noise sensitivity"));
    tracker.watch(this, &S::noiseProfileChanged, &S::noiseProfile, &S::setNoiseProfile,
                  QStringLiteral("noiseProfile"), QStringLiteral("Learned noise profile"));
    tracker.watch(this, &S::sourceAzimuthChanged, &S::sourceAzimuth, &S::setSourceAzimuth,
                  QStringLiteral("sourceAzimuth"), QStringLiteral("Spatial azimuth"));
    tracker.watch(this, &S::sourceElevationChanged, &S::sourceElevation, &S::setSourceElevation,
                  QStringLiteral("sourceElevation"), QStringLiteral("Spatial elevation"));
    // The speed and volume setters apply themselves to a running playback.
    tracker.watch(this, &S::playbackSpeedChanged, &S::playbackSpeed, &S::setPlaybackSpeed,
                  QStringLiteral("playbackSpeed"), QStringLiteral("Playback speed"));
    tracker.watch(this, &S::listeningVolumeChanged, &S::listeningVolume, &S::setListeningVolume,
                  QStringLiteral("listeningVolume"), QStringLiteral("Listening volume"));
    tracker.watch(this, &S::snapToZeroChanged, &S::snapToZero, &S::setSnapToZero,
                  QStringLiteral("snapToZero"), QStringLiteral("Zero crossing snap"));
    // The colours' setters store them as the user's colour preferences (installColours).
    tracker.watch(this, &S::waveformColorChanged, &S::waveformColor, &S::setWaveformColor,
                  QStringLiteral("waveformColor"), QStringLiteral("Waveform colour"));
    tracker.watch(this, &S::selectionColorChanged, &S::selectionColor, &S::setSelectionColor,
                  QStringLiteral("selectionColor"), QStringLiteral("Selection colour"));
    tracker.watch(this, &S::playheadColorChanged, &S::playheadColor, &S::setPlayheadColor,
                  QStringLiteral("playheadColor"), QStringLiteral("Playhead colour"));
    tracker.watch(this, &S::gridContrastChanged, &S::gridContrast, &S::setGridContrast,
                  QStringLiteral("gridContrast"), QStringLiteral("Grid contrast"));
    tracker.watch(this, &S::verticalZoomChanged, &S::verticalZoom, &S::setVerticalZoom,
                  QStringLiteral("verticalZoom"), QStringLiteral("Amplitude zoom"));
    tracker.watch(this, &S::modeChanged, &S::mode, &S::setMode, QStringLiteral("mode"),
                  QStringLiteral("Waveform view"));
    tracker.watch(
        this, &S::loopChanged, &S::loop, [](Studio* studio, bool value) { studio->setLoop(value); },
        QStringLiteral("loop"), QStringLiteral("Loop playback"));
    tracker.watch(this, &S::loopWholeFileChanged, &S::loopWholeFile, &S::setLoopWholeFile,
                  QStringLiteral("loopWholeFile"), QStringLiteral("Loop scope"));
    tracker.watch(this, &S::followPlayheadChanged, &S::followPlayhead, &S::setFollowPlayhead,
                  QStringLiteral("followPlayhead"), QStringLiteral("Follow playhead"));

    musicTools_->watchSettings(tracker);

    using R = RepairMasterSettings;
    tracker.watch(repairSettings_, &R::toolChanged, &R::tool, &R::setTool, QStringLiteral("tool"),
                  QStringLiteral("Repair / mastering tool"));
    tracker.watch(repairSettings_, &R::sensitivityChanged, &R::sensitivity, &R::setSensitivity,
                  QStringLiteral("sensitivity"), QStringLiteral("Repair sensitivity"));
    tracker.watch(repairSettings_, &R::widthsChanged, &R::widths, &R::setWidths, QStringLiteral("widths"),
                  QStringLiteral("Stereo band widths"));
    tracker.watch(repairSettings_, &R::drivesChanged, &R::drives, &R::setDrives, QStringLiteral("drives"),
                  QStringLiteral("Harmonic band drive"));
    tracker.watch(repairSettings_, &R::mixChanged, &R::mix, &R::setMix, QStringLiteral("mix"),
                  QStringLiteral("Harmonic wet mix"));

    using E = AudioExportModel;
    tracker.watch(exportModel_, &E::optionsChanged, &E::options, &E::setOptions, QStringLiteral("options"),
                  QStringLiteral("Export format / quality"));
    tracker.watch(exportModel_, &E::allFormatsChanged, &E::allFormats, &E::setAllFormats,
                  QStringLiteral("allFormats"), QStringLiteral("Export all formats"));
    tracker.watch(exportModel_, &E::selectionOnlyChanged, &E::selectionOnly, &E::setSelectionOnly,
                  QStringLiteral("selectionOnly"), QStringLiteral("Export selection"));
    tracker.watch(exportModel_, &E::channelOnlyChanged, &E::channelOnly, &E::setChannelOnly,
                  QStringLiteral("channelOnly"), QStringLiteral("Export channel"));

    AudioRecorder& takes = recorder();
    tracker.watch(&takes, &AudioRecorder::channelModeChanged, &AudioRecorder::channelMode,
                  &AudioRecorder::setChannelMode, QStringLiteral("channelMode"),
                  QStringLiteral("Recording channel mode"));
    tracker.watch(&takes, &AudioRecorder::firstChannelChanged, &AudioRecorder::firstChannel,
                  &AudioRecorder::setFirstChannel, QStringLiteral("firstChannel"),
                  QStringLiteral("Recording input channel"));

    watchSpectrum(tracker, *liveSpectrum_);
    watchSpectrum(tracker, *repairSpectrum_);

    // A restored device choice ends playback on the old device and is kept for the next start.
    AudioHardware& hardware = AudioHardware::shared();
    const auto devicesRestored = [self] {
        if (self) self->stop();
        AudioHardware::shared().save();
    };
    tracker.watch(&hardware, &AudioHardware::inputUIDChanged, &AudioHardware::inputUID,
                  &AudioHardware::setInputUID, QStringLiteral("inputUID"), QStringLiteral("Input soundcard"),
                  NoWatchDetail{}, devicesRestored);
    tracker.watch(&hardware, &AudioHardware::outputUIDChanged, &AudioHardware::outputUID,
                  &AudioHardware::setOutputUID, QStringLiteral("outputUID"),
                  QStringLiteral("Output soundcard"), NoWatchDetail{}, devicesRestored);
}

} // namespace tq
