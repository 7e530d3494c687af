// "--test-live-core" and "--test-live-performance", first half: the live spectrum analyser's dBFS
// calibration at an exact bin, stereo phase independence, every size with every window,
// averaging, octave smoothing, freeze and the display range; with device tests, the before/after
// comparison through the live render callback (called directly) with the band EQ in the rack.
#include "live/TonquillLive.h"
#include "main/devices/LiveRenderState.hpp"
#include "main/diagnostics/BandEQUnit.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <vector>

namespace tq {
namespace {

struct RingDeleter {
    void operator()(TqSpectrumRing* ring) const { tq_spectrum_free(ring); }
};

std::size_t firstMaximum(const std::vector<float>& values) {
    return std::size_t(std::max_element(values.begin(), values.end()) - values.begin());
}

std::vector<float> scaled(const std::vector<float>& values, float factor) {
    std::vector<float> out(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        out[i] = values[i] * factor;
    return out;
}

} // namespace

void liveSpectrumSelfTest(bool includeDeviceTests) {
    std::unique_ptr<TqSpectrumRing, RingDeleter> ring(tq_spectrum_create());
    hardCheck(bool(ring));
    LiveSpectrumModel model(QStringLiteral("After rack"));
    model.begin(48000, QStringLiteral("Test"));

    std::vector<float> tone(4096);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = float(std::sin(2 * std::numbers::pi * 85 * double(i) / 4096));
    const std::vector<float> negated = scaled(tone, -1);

    auto feedTone = [&](float amplitude) {
        const int n = model.size();
        std::vector<float> samples(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            samples[std::size_t(i)] = float(std::sin(double(i) * 232.4778563656447 / double(n))) * amplitude;
        tq_spectrum_push(ring.get(), samples.data(), samples.data(), samples.data(), samples.data(), n);
        model.consume(ring.get());
    };

    // 1. Calibration; opposite polarity in the two channels does not cancel.
    const std::vector<float> half = scaled(tone, 0.5f), halfNegated = scaled(negated, 0.5f);
    tq_spectrum_push(ring.get(), tone.data(), negated.data(), half.data(), halfNegated.data(), 4096);
    model.consume(ring.get());
    hardCheck(model.before().size() > 85 && std::abs(model.before()[85]) < 0.02f);
    hardCheck(model.after().size() > 85 && std::abs(model.after()[85] + 6.0206f) < 0.02f);
    hardCheck(model.after().size() >= 2 && firstMaximum(model.after()) == 85);

    // 2. Freeze.
    model.setFrozen(true);
    const std::vector<float> held = model.after();
    model.consume(ring.get());
    hardCheck(model.after() == held);

    // 3. Peak reset.
    model.setPeaks(model.after());
    hardCheck(model.peaks() == model.after());

    // 4. Every size with every window: a bin tone reads 0 dBFS at its bin.
    for (int size : LiveSpectrumModel::kSizes) {
        for (SpectrumWindow window : kSpectrumWindows) {
            hardCheck(model.setSize(size));
            model.setWindowType(window);
            model.setFrozen(false);
            feedTone(1);
            hardCheck(model.after().size() == std::size_t(size / 2 + 1));
            hardCheck(std::abs(model.after()[37]) < 0.02f);
            hardCheck(firstMaximum(model.after()) == 37);
        }
    }

    // 5. Power averaging: one block of silence after the tone leaves the level just below 0 dB.
    model.setSize(4096);
    model.setWindowType(SpectrumWindow::hann);
    model.setAveraging(1);
    feedTone(1);
    feedTone(0);
    hardCheck(model.after()[37] < 0 && model.after()[37] > -1);

    // 6. Freeze during silence.
    model.setFrozen(true);
    const std::vector<float> frozen = model.after();
    feedTone(0);
    hardCheck(model.after() == frozen);

    // 7. Third-octave smoothing spreads the peak.
    model.setFrozen(false);
    model.setAveraging(0);
    model.setSmoothing(3);
    feedTone(1);
    hardCheck(model.after()[37] < -3 && model.after()[35] > -30);

    // 8. Display range.
    model.setFloorDB(-120);
    model.setCeilingDB(12);
    hardCheck(model.normalisedY(-120) == 0 && model.normalisedY(12) == 1);

    // 9. Back to the usual analysis.
    model.setSmoothing(0);
    model.setSize(4096);
    model.setWindowType(SpectrumWindow::hann);
    const PcmFormat format = PcmFormat::standard(48000, 2);
    hardCheck(format.channels == 2);

    if (!includeDeviceTests) {
        printLine(
            "PASS: spectrum calibration, all FFT sizes/windows, smoothing, averaging and freeze; AU tests "
            "explicitly excluded.");
        return;
    }

    // 11. Before and after through the render callback, the band EQ at -6 dB, then -12 dB.
    std::shared_ptr<EffectUnit> unit = makeBandEQUnit(-6);
    const RackEffect effect = bandEQEffect(*unit);
    std::vector<std::unique_ptr<LiveRackStep>> steps;
    steps.push_back(std::make_unique<LiveRackStep>(effect, format, unit, nullptr));
    const AudioClip clip({std::make_shared<const Samples>(tone), std::make_shared<const Samples>(negated)},
                         48000);
    LiveRenderState state(clip, 0, true, std::move(steps), 0);
    PcmBuffer buffer(format, 4096);
    hardCheck(buffer.capacity() == 4096);
    auto render = [&] {
        for (int i = 0; i < 3; ++i) {
            buffer.setFrameLength(4096);
            hardCheck(state.fill(4096, buffer.bufferList()) == 0);
        }
    };
    render();
    model.begin(48000, QStringLiteral("After rack"));
    model.consume(state.spectrumQueue());
    hardCheck(std::abs(model.before()[85]) < 0.02f);
    hardCheck(std::abs(model.after()[85] + 6) < 0.03f);

    unit->setParameter(kBandEQGain, -12);
    render();
    model.begin(48000, QStringLiteral("After rack"));
    model.consume(state.spectrumQueue());
    hardCheck(std::abs(model.after()[85] + 12) < 0.03f);

    printLine("PASS: live spectrum dBFS/frequency calibration, stereo phase independence, input/output "
              "comparison peak reset, all FFT sizes/windows, power averaging, octave smoothing, freeze and "
              "display range.");
}

} // namespace tq
