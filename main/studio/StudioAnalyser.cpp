// Studio: its two live spectra, "After rack" (the rack's whole output) and "After repair" (the
// repair preview alone). The tick hands the render state's rings to their workers, a start begins
// them with what is playing, a stop idles their meters and leaves the spectra on screen.
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserAnalysisWorker.hpp"
#include "main/studio/Studio.hpp"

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

void Studio::idleSpectra() {
    for (LiveSpectrumModel* model : {repairSpectrum_, liveSpectrum_}) {
        model->setRunning(false);
        model->meters().idle();
        model->inputMeters().idle();
    }
}

} // namespace tq
