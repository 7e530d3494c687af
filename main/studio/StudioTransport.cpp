// Studio: the transport. Starting, pausing and stopping playback, looping, A/B compare, playing from
// a point of the time line, the listening settings, the 1/30 s step that follows a live run, and
// the spectrogram request with its check against stale results.
#include "main/audio/dsp/AnalyserPixels.hpp"
#include "main/bench/ComparisonBench.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/directfx/DirectEffectsModel.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/views/AnalyserImage.hpp"
#include "main/studio/Studio.hpp"
#include "main/studio/StudioJob.hpp"
#include "platform/lv2/PluginCalls.hpp"

#include "live/TonquillLive.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

bool hasSamples(const AudioClip& audio) {
    return !audio.channels.empty() && !audio.channels.front()->empty();
}

QString outputDisconnected() {
    return QString::fromStdString(AudioHardware::outputDisconnected());
}

} // namespace

double Studio::liveTime() const {
    if (!livePlayer_) return playhead();
    const double t = livePlayer_->position();
    return auditionPlan_ ? auditionPlan_->sourceTime(t) : transport_.playbackStart + t;
}

void Studio::tick() {
    // What the output guard of any player (playback, an audition, a preview) did is told once per
    // player: samples that are not numbers in the status line, samples held at the safety bound by
    // the clip light.
    if (const std::uint32_t faults = RateConverter::takeNewGuardFaults()) {
        if (faults & RateConverter::kFaultClamped) liveSpectrum_->meters().setClipped(true);
        if (faults & RateConverter::kFaultNotFinite)
            setStatus(QStringLiteral("The audio held samples that are not numbers; they play as silence."));
    }
    // An audition (the loop builder's, the direct effects', the compare bench's) on a sound server
    // that went ends as playback does.
    if (audition_.playing && !livePlayer_ && PortAudioSystem::shared().sessionLost()) {
        stop();
        setStatus(outputDisconnected());
        return;
    }
    if (!transport_.playing || !livePlayer_) return feedAudition();
    // The spectra take what the render path collected before the position is read.
    feedSpectra();
    const auto& state = livePlayer_->state();
    // A plug-in that does not return from a block is refused until its slot is turned on again.
    if (const std::optional<std::size_t> stuck = livePlayer_->stuckStep(pluginDeadlines().block)) {
        const LiveRackStep& step = *state->steps()[*stuck];
        const std::string reason = "did not answer within " + deadlineText(pluginDeadlines().block) + ".";
        QString label = QString::fromStdString(step.name());
        for (std::size_t index = 0; index < rack().size(); ++index)
            if (rack()[index].id == step.id()) label = RackPluginManager::slotLabel(index, rack()[index]);
        rackPlugins_->failed[step.id()] = reason;
        stop();
        setStatus(QStringLiteral("Live effect failed. Playback stopped. ") + label + QStringLiteral(": ") +
                  QString::fromStdString(reason));
        return;
    }
    if (tq_position(state->control()) < 0) {
        stop();
        setStatus(QStringLiteral("Live effect failed. Playback stopped."));
        return;
    }
    // The sound server went (or the device with it): the stream plays nothing more.
    if (const OutputStream* stream = livePlayer_->stream(); stream && stream->lost()) {
        setPlayhead(std::min(liveTime(), transport_.playbackEnd));
        stop();
        setStatus(outputDisconnected());
        return;
    }
    if (livePlayer_->done()) {
        const double target = auditionPlan_ ? transport_.playbackEnd : transport_.playbackStart;
        stop();
        setPlayhead(target);
        return;
    }
    setPlayhead(std::min(liveTime(), transport_.playbackEnd));
    if (std::optional<std::string> slow = livePlayer_->keepUpWarning())
        setStatus(QString::fromStdString(*slow));
    // The loudest sample since the last step: a short burst between two steps still shows.
    transport_.meter = float(double(state->takePeakSinceRead()) * transport_.listeningVolume);
    if (transport_.followPlayhead) revealPlayhead();
}

void Studio::releaseStartBusy() {
    if (!busyStart_) return;
    busyStart_.reset();
    setBusy(false);
}

void Studio::stop() {
    // A start still under way finds its token replaced and gives up; the busy state it took is
    // released here, since the start will no longer do so.
    transport_.liveStartID = Uuid::random();
    releaseStartBusy();
    if (livePlayer_) {
        livePlayer_->stop();
        livePlayer_.reset();
    }
    auditionPlan_.reset();
    if (comparisonController_) comparisonController_->stop();
    DirectEffectsModel::shared().stop();
    // Any other audition (the loop builder's) stops with them.
    if (audition_.playing)
        if (std::function<void()> stopAudition = audition_.stop) stopAudition();
    setPlaying(false);
    transport_.meter = 0;
    idleSpectra();
    // The line no longer says it plays; what the stop is part of may say more after it.
    const QString& shown = status();
    if (shown == startingStatus() || shown == playingStatus(false) || shown == playingStatus(true))
        setStatus(QStringLiteral("Playback stopped."));
}

void Studio::togglePlay() {
    if (!hasFile() || busy() || !hasSamples(clip())) return;
    DirectEffectsModel::shared().stop();
    // An audition playing shows as playing: the same key pauses it.
    if (transport_.playing || audition_.playing) {
        if (livePlayer_) setPlayhead(liveTime());
        stop();
        return;
    }
    if (comparisonController_) comparisonController_->stop();
    startLiveRack();
}

void Studio::startLoop(bool wholeFile) {
    if (busy() || (!wholeFile && !selection())) return;
    stop();
    setLoopWholeFile(wholeFile);
    setLoop(true);
    setPlayhead(playbackRange().lower);
    setStatus(wholeFile ? QStringLiteral("Looping entire file.")
                        : QStringLiteral("Looping selected region."));
    togglePlay();
}

void Studio::setLoop() {
    if (busy()) return;
    const bool wasPlaying = transport_.playing;
    if (wasPlaying && livePlayer_) setPlayhead(liveTime());
    stop();
    setLoop(!transport_.loop);
    if (transport_.loop) {
        const bool whole = transport_.loopWholeFile || !selection();
        setStatus(QStringLiteral("Loop enabled · ") +
                  (whole ? QStringLiteral("entire file") : QStringLiteral("selected region")) +
                  QStringLiteral(". Press Play to listen."));
    } else {
        setStatus(QStringLiteral("Loop disabled."));
    }
    if (wasPlaying) togglePlay();
}

void Studio::toggleCompare() {
    if (!hasFile()) return;
    const bool wasPlaying = transport_.playing;
    stop();
    setCompare(!transport_.compare);
    const double length = duration();
    setPlayhead(std::min(length, playhead()));
    if (selection() && selection()->upper > length) setSelection(std::nullopt);
    setRevision(revision() + 1);
    analyse();
    setStatus(transport_.compare ? QStringLiteral("A · Untouched original. Switch to Edited to make changes.")
                                 : QStringLiteral("B · Your edited audio."));
    if (wasPlaying) togglePlay();
}

void Studio::playFromTimeline(double time) {
    if (!hasFile() || busy() || !std::isfinite(time) || !hasSamples(clip())) return;
    stop();
    const double rate = clip().rate;
    const double frames = double(clip().frames());
    const double target = std::max(0.0, std::min(std::round(time * rate) / rate, (frames - 1) / rate));
    if (selection() && !(selection()->lower <= target && target < selection()->upper))
        setSelection(std::nullopt);
    setPlayhead(target);
    togglePlay();
}

void Studio::analyse() {
    if (!hasFile()) return;
    const AudioClip audio = clip();
    const Uuid token = Uuid::random();
    settings_.analysisID = token;
    setAnalysing(true);
    setSpectralImage(QImage());
    runJob<SpectrumPixels>(
        this, [audio] { return spectrum(audio); },
        [token](Studio& studio, SpectrumPixels& pixels) {
            if (studio.analysisID() != token) return;
            // A process without a GUI application has nobody to show a picture to.
            QImage image;
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                image = spectrumImage(pixels).value_or(QImage());
            studio.setSpectralImage(image);
            studio.setAnalysing(false);
            studio.setRevision(studio.revision() + 1);
        });
}

void Studio::setLiveRackEnabled(bool value) {
    publish(transport_.liveRackEnabled, value, &Studio::liveRackEnabledChanged);
    const bool wasPlaying = transport_.playing;
    if (livePlayer_) setPlayhead(liveTime());
    stop();
    if (!value) {
        try {
            captureLiveVSTs();
            liveVSTs_.clear();
        } catch (const std::exception& error) {
            setStatus(QString::fromStdString(error.what()));
        }
    }
    if (wasPlaying) togglePlay();
}

} // namespace tq
