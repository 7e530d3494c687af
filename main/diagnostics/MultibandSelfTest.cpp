#include "main/diagnostics/MultibandSelfTest.hpp"

#include "main/app/views/RootSizing.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/AuditRoutines.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/multiband/MultibandFreezeState.hpp"
#include "main/multiband/MultibandPlotState.hpp"
#include "main/spectrum/AnalyserSettingsUpdates.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/spectrum/StereoMeterModel.hpp"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace tq {

namespace {

void check(bool condition, const std::string& label) {
    if (!condition) throw pluginError("Multiband check: " + label);
}

// A double as its default text: whole numbers keep one decimal (40.0, 32000.0).
std::string numberText(double value) {
    if (value == std::floor(value) && std::abs(value) < 1e15) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", value);
        return buffer;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

// RMS of the second half of the first channel.
double rms(const AudioClip& clip) {
    hardCheck(clip.channelCount() >= 1 && clip.frames() >= 2);
    const Samples& samples = clip.channel(0);
    const size_t start = samples.size() - samples.size() / 2;
    double sum = 0;
    for (size_t i = start; i < samples.size(); ++i)
        sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum / double(samples.size() - start));
}

// 128 frames of [0, 0, left, right] into the meter's output pair.
void meterInput(StereoMeterModel& meter, float left, float right) {
    std::vector<float> data;
    data.reserve(512);
    for (int i = 0; i < 128; ++i)
        data.insert(data.end(), {0, 0, left, right});
    meter.consume(data.data(), data.size(), 128, 2);
}

RackEffect multiband(std::initializer_list<std::pair<const char*, double>> values) {
    RackEffect effect(EffectKind::multiband);
    for (const auto& [key, value] : values)
        effect.values[key] = value;
    return effect;
}

RackEffect flatEffect() {
    return multiband({{"mb0ratio", 1}, {"mb1ratio", 1}, {"mb2ratio", 1}, {"mb3ratio", 1}});
}

AudioClip apply(const AudioClip& clip, const RackEffect& effect) {
    return effectProcessed(clip, effect);
}

void processingChecks() {
    const RackEffect flat = flatEffect();
    RackEffect halfMix = flat;
    halfMix.values["mix"] = 50;
    // 1-3. Flat reconstruction, phase independence, aligned parallel mix.
    for (double rate : {32000.0, 48000.0, 96000.0}) {
        const size_t frames = size_t(rate * 0.5);
        for (double f : {40.0, 120.0, 600.0, 2000.0, 8000.0, 12000.0}) {
            Samples left(frames), right(frames);
            for (size_t k = 0; k < frames; ++k) {
                left[k] = float(0.4 * std::sin(2 * std::numbers::pi * f * double(k) / rate));
                right[k] = -left[k];
            }
            const AudioClip input = AudioClip::fromSamples({left, right}, rate);
            const AudioClip output = apply(input, flat);
            hardCheck(output.channelCount() == 2);
            check(std::abs(20 * std::log10(rms(output) / rms(input))) < 0.15,
                  "Flat crossover reconstruction at " + numberText(f) + " Hz / " + numberText(rate));
            const Samples& l = output.channel(0);
            const Samples& r = output.channel(1);
            bool opposite = true;
            for (size_t k = 0; k < l.size() && opposite; ++k)
                opposite = std::abs(l[k] + r[k]) < 1e-5;
            check(opposite, "Stereo phase independence");
            check(auditDifference(apply(input, halfMix), output) < 1e-6, "Phase-aligned parallel mix");
        }
    }

    // 4-7. The band fixture: compression, linked balance, bypass, solo.
    Samples left(48000), right(48000);
    for (size_t k = 0; k < left.size(); ++k) {
        left[k] = float(0.5 * std::sin(2 * std::numbers::pi * 50 * double(k) / 48000));
        right[k] = left[k] * 0.5f;
    }
    const AudioClip band = AudioClip::fromSamples({left, right}, 48000);
    RackEffect compressed = flat;
    compressed.values["mb0ratio"] = 8;
    compressed.values["mb0threshold"] = -30;
    compressed.values["mb0attack"] = 1;
    const AudioClip flatOut = apply(band, flat);
    const AudioClip squeezed = apply(band, compressed);
    hardCheck(squeezed.channelCount() == 2);
    check(rms(squeezed) < 0.5 * rms(flatOut), "Low-band compression reduces low-frequency energy");
    bool linked = true;
    for (int64_t k = 0; k < squeezed.frames() && linked; ++k)
        linked = std::abs(squeezed.channel(1)[size_t(k)] - 0.5f * squeezed.channel(0)[size_t(k)]) < 1e-5;
    check(linked, "Stereo balance is linked");
    RackEffect bypassed = compressed;
    bypassed.values["mb0bypass"] = 1;
    check(auditDifference(apply(band, bypassed), flatOut) < 1e-6, "Band bypass restores unity");
    RackEffect solo = flat;
    solo.values["mb3solo"] = 1;
    check(rms(apply(band, solo)) < 0.01 * rms(flatOut), "High-band solo rejects low frequencies");

    // 8. Every parameter at both ends: finite, and live equal to Apply.
    const AudioClip endpoint = auditSignal(48000, 0.4, 2);
    for (const EffectParameter& row : masteringParameters()) {
        for (double value : {row.range.lower, row.range.upper}) {
            RackEffect effect(EffectKind::multiband);
            effect.values[row.id] = value;
            const AudioClip applied = apply(endpoint, effect);
            const AudioClip live = auditLive(endpoint, effect, 317);
            bool finite = true;
            for (const Channel& channel : applied.channels)
                for (float sample : *channel)
                    finite = finite && std::isfinite(sample);
            check(finite, "Finite endpoint " + row.id);
            check(auditDifference(applied, live) < 1e-5, "Live/Apply parity " + row.id);
        }
    }

    // 9-10. Mono and six channels.
    const AudioClip mono = AudioClip::fromSamples({left}, 48000);
    const AudioClip monoOut = apply(mono, RackEffect(EffectKind::multiband));
    bool monoGood = monoOut.channelCount() >= 1 && monoOut.channel(0).size() == left.size();
    if (monoGood)
        for (float sample : monoOut.channel(0))
            monoGood = monoGood && std::isfinite(sample);
    check(monoGood, "Mono support");
    const AudioClip six = AudioClip::fromSamples({left, left, left, left, left, left}, 48000);
    const AudioClip sixOut = apply(six, RackEffect(EffectKind::multiband));
    check(sixOut.channelCount() == 6 && sixOut.channel(0) == sixOut.channel(4),
          "Multichannel pair processing");

    // 11. Through JSON and back.
    const nlohmann::json coded = encodeJson(solo);
    const nlohmann::json parsed = parseJsonText(coded.dump());
    const JsonContainer reader(parsed);
    check(decodeRackEffect(reader) == solo, "Preset persistence");
}

void plotChecks() {
    MultibandPlotState state;
    state.setRange({20, 2000});
    const auto at = [&state](double fraction) {
        return state.range().lower * std::pow(state.range().upper / state.range().lower, fraction);
    };
    const double cursor = at(0.37);
    state.zoom(0.8, 0.37);
    check(std::abs(at(0.37) - cursor) < 1e-5, "Pinch preserves cursor frequency");
    const double span = std::log(state.range().upper / state.range().lower);
    state.pan(0.25);
    check(std::abs(std::log(state.range().upper / state.range().lower) - span) < 1e-6,
          "Pan preserves logarithmic zoom");
    state.pan(100);
    check(std::abs(state.range().upper - 20000) < 0.001, "Pan clamps upper boundary");
    state.pan(-100);
    check(std::abs(state.range().lower - 20) < 0.001, "Pan clamps lower boundary");
    state.zoom(-100, 0.5);
    check(std::abs(state.range().lower - 20) < 0.001 && std::abs(state.range().upper - 20000) < 0.001,
          "Zoom out restores full range");
    printLine("PASS: spectrum cursor-anchored pinch, pan span and frequency bounds.");
}

void displayChecks() {
    // 13. Display columns.
    const std::vector<float> falling{-10, -50, -90};
    // Bins at 1 Hz each: rate = size.
    check(std::abs(spectrumColumnLevel(falling, 0.99, 1.01, 3, 3) - -49.6f) < 0.001,
          "No false spike when a display column crosses an FFT bin");
    const std::vector<float> peak{-90, -90, -3, -90};
    check(spectrumColumnLevel(peak, 0.2, 2.8, 4, 4) == -3,
          "Narrow spectral peaks survive display downsampling");

    // 14. The stereo meter.
    StereoMeterModel meter;
    meterInput(meter, 0.5f, 0.5f);
    check(std::abs(meter.frame().correlation - 1) < 1e-6 && meter.frame().sideFraction == 0,
          "Mono image and correlation");
    check(std::abs(meter.frame().rmsL - -6.0205999) < 1e-5, "RMS dBFS calibration");
    meterInput(meter, 0.5f, -0.5f);
    check(std::abs(meter.frame().correlation + 1) < 1e-6 && meter.frame().sideFraction == 1,
          "Opposite phase image");
    meterInput(meter, 0, 1.1f);
    check(meter.clipped() && meter.frame().balance == 1 && meter.peakHold() > 0,
          "Clip latch and hard-right balance");
    meter.idle();
    check(!meter.frame().active && meter.clipped(), "Idle clears live display, preserves clip hold");
    meter.resetHold();
    meterInput(meter, 0, 0);
    check(!meter.clipped() && std::isfinite(meter.frame().correlation) && meter.frame().rmsL == -120,
          "Silence and reset");

    // 15. A frozen band keeps what it captured.
    LiveSpectrumModel model(QStringLiteral("After rack"));
    std::vector<float> after = model.after();
    hardCheck(after.size() > 10);
    after[10] = -12;
    model.setAfter(after);
    const MultibandSnapshot snapshot(model, 4);
    after[10] = -40;
    model.setAfter(after);
    model.setSize(8192);
    check(snapshot.after.size() > 10 && snapshot.after[10] == -12 && snapshot.size == 4096 &&
              snapshot.reduction == 4,
          "Frozen display retains captured data after FFT changes");

    // 16. The master meter scales (hard checks).
    const QString expanded = QStringLiteral("Expanded");
    hardCheck(MasterMeterScale::fraction(-120, expanded) == 0 &&
              MasterMeterScale::fraction(3, expanded) == 1);
    hardCheck(MasterMeterScale::fraction(-12, expanded) - MasterMeterScale::fraction(-24, expanded) > 0.25);
    for (int dB = -59; dB <= 0; ++dB)
        hardCheck(MasterMeterScale::fraction(dB, expanded) > MasterMeterScale::fraction(dB - 1, expanded));
    for (const QString& scale : MasterMeterScale::choices()) {
        const int floor = scale == QLatin1String("30 dB") ? -30 : scale == QLatin1String("90 dB") ? -90 : -60;
        hardCheck(MasterMeterScale::fraction(floor, scale) == 0 && MasterMeterScale::fraction(0, scale) == 1);
        for (int k = floor + 1; k <= 0; ++k)
            hardCheck(MasterMeterScale::fraction(k, scale) > MasterMeterScale::fraction(k - 1, scale));
    }
}

} // namespace

void multibandSelfTest() {
    // The processing checks come first; their line is printed last, after the displays'.
    processingChecks();
    plotChecks();
    displayChecks();
    printLine("PASS: stereo meter calibration, phase, silence, clipping, idle and frozen band snapshot "
              "independence.");
    printLine(
        "PASS: multiband crossover reconstruction, stereo linking, mono/multichannel, compression, bypass, "
        "solo, parallel mix, all parameter endpoints, live/render parity and preset persistence.");
}

} // namespace tq
