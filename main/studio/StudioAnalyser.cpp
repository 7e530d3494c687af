// Studio: its two live spectra, "After rack" (the rack's whole output) and "After repair" (the
// repair preview alone). The tick hands the render state's rings to their workers, a start begins
// them with what is playing, a stop idles their meters and leaves the spectra on screen. An
// audition's player fills a ring of its own through its output tap, which the tick hands to the
// "After rack" worker while no playback does.
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/AnalyserAnalysisWorker.hpp"
#include "main/studio/Studio.hpp"

#include "live/TonquillLive.h"

#include <atomic>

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

// Who may write the audition ring: the owner whose audition plays (0: none), and whether a
// player's period is in it now. The ring takes one writer at a time.
struct Studio::AuditionGate {
    std::atomic<std::uintptr_t> writer{0};
    std::atomic_flag busy = ATOMIC_FLAG_INIT;
};

std::function<void(const float* const*, std::uint32_t, std::uint32_t)>
Studio::auditionTap(const QObject* owner) {
    if (!audition_.ring) audition_.ring.reset(tq_spectrum_create(), tq_spectrum_free);
    if (!audition_.ring) return {};
    if (!audition_.gate) audition_.gate = std::make_shared<AuditionGate>();
    // The tap keeps the ring and the gate: a player may outlive the studio.
    return [ring = audition_.ring, gate = audition_.gate, token = std::uintptr_t(owner)](
               const float* const* mix, std::uint32_t channels, std::uint32_t frames) {
        if (channels == 0 || gate->writer.load(std::memory_order_acquire) != token) return;
        // Another player of the same owner (a format change) or one just replaced is in it.
        if (gate->busy.test_and_set(std::memory_order_acquire)) return;
        const float* left = mix[0];
        const float* right = channels > 1 ? mix[1] : mix[0];
        tq_spectrum_push(ring.get(), left, right, left, right, int(frames));
        gate->busy.clear(std::memory_order_release);
    };
}

void Studio::beginAudition(QObject* owner, double rate, std::function<void()> stop) {
    if (audition_.playing && audition_.owner != owner) {
        // One audition at a time: the one playing stops (and ends itself here).
        std::function<void()> previous = std::move(audition_.stop);
        if (previous) previous();
        endAudition(audition_.owner);
    }
    if (!audition_.gate) audition_.gate = std::make_shared<AuditionGate>();
    if (audition_.owner != owner) {
        QObject::disconnect(audition_.ownerGone);
        audition_.ownerGone =
            connect(owner, &QObject::destroyed, this, [this, owner] { endAudition(owner); });
    }
    audition_.owner = owner;
    audition_.stop = std::move(stop);
    audition_.gate->writer.store(std::uintptr_t(owner), std::memory_order_release);
    liveSpectrum_->begin(rate, liveSpectrum_->source());
    publish(audition_.playing, true, &Studio::auditionPlayingChanged);
}

void Studio::endAudition(const QObject* owner) {
    if (!owner || owner != audition_.owner) return;
    QObject::disconnect(audition_.ownerGone);
    audition_.owner = nullptr;
    audition_.stop = {};
    if (audition_.gate) audition_.gate->writer.store(0, std::memory_order_release);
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
