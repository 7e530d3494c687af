// Studio: its two live spectra, "After rack" (the rack's whole output) and "After repair" (the
// repair preview alone). The tick hands the render state's rings to their workers, a start begins
// them with what is playing, a stop idles their meters and leaves the spectra on screen. An
// audition's player fills a ring of its own through its output tap, which the tick hands to the
// "After rack" worker while no playback does.
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserAnalysisWorker.hpp"
#include "main/studio/Studio.hpp"

#include "live/TonquillLive.h"

namespace tq {

void Studio::installSpectra() {
    liveSpectrum_ = new LiveSpectrumModel(QStringLiteral("After rack"), this);
    repairSpectrum_ = new LiveSpectrumModel(QStringLiteral("After repair"), this);
}

void Studio::feedSpectra() {
    if (!livePlayer_) return;
    const std::shared_ptr<LiveRenderState>& state = livePlayer_->state();
    liveSpectrum_->analysisWorker().consume(state->spectrumQueue(), state, liveSpectrum_);
    if (state->repairQueue())
        repairSpectrum_->analysisWorker().consume(state->repairQueue(), state, repairSpectrum_);
}

void Studio::beginSpectra(double rate, const QString& source) {
    liveSpectrum_->begin(rate, source);
    if (livePlayer_ && livePlayer_->state()->repairQueue())
        repairSpectrum_->begin(rate, QStringLiteral("After repair"));
}

std::function<void(const float* const*, std::uint32_t, std::uint32_t)> Studio::auditionTap() {
    if (!audition_.ring) audition_.ring.reset(tq_spectrum_create(), tq_spectrum_free);
    TqSpectrumRing* ring = audition_.ring.get();
    if (!ring) return {};
    // The ring outlives every player holding the tap: the studio keeps it for its whole life.
    return [ring](const float* const* mix, std::uint32_t channels, std::uint32_t frames) {
        if (channels == 0) return;
        const float* left = mix[0];
        const float* right = channels > 1 ? mix[1] : mix[0];
        tq_spectrum_push(ring, left, right, left, right, int(frames));
    };
}

void Studio::beginAudition(double rate) {
    liveSpectrum_->begin(rate, liveSpectrum_->source());
    publish(audition_.playing, true, &Studio::auditionPlayingChanged);
}

void Studio::endAudition() {
    if (!audition_.playing) return;
    publish(audition_.playing, false, &Studio::auditionPlayingChanged);
    if (!transport_.playing) idleSpectra();
}

void Studio::feedAudition() {
    if (!audition_.playing || !audition_.ring) return;
    liveSpectrum_->analysisWorker().consume(audition_.ring.get(), audition_.ring, liveSpectrum_);
}

void Studio::idleSpectra() {
    for (LiveSpectrumModel* model : {repairSpectrum_, liveSpectrum_}) {
        model->setRunning(false);
        model->meters().idle();
        model->inputMeters().idle();
    }
}

} // namespace tq
