// "--test-loudness-presets": delivery presets, normalisation, the delivery check, the measurement
// against the reference algorithm, cancellation, the gain projection and the Studio's background
// loudness jobs, on synthetic audio and a private Studio.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/audio/dsp/LoudnessProjection.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/ReferenceLoudness.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/LoudnessProjectionGain.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/studio/Studio.hpp"

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace tq {

namespace {

// A broken precondition on the mode's own fixtures: no message, a non-zero status.
[[noreturn]] void hardStop() {
    std::fflush(stdout);
    std::_Exit(70);
}

template <class T> const T& present(const std::optional<T>& value) {
    if (!value) hardStop();
    return *value;
}

AudioClip referenceTone() {
    Samples samples(96000);
    for (size_t n = 0; n < samples.size(); ++n)
        samples[n] = float(std::sin(2 * std::numbers::pi * 1000 * double(n) / 48000) * 0.01);
    return AudioClip::fromSamples({samples, samples}, 48000);
}

AudioClip rollingClip(double rate) {
    const int64_t frames = int64_t(rate * 1.7);
    const int64_t loud = int64_t(rate * 0.7);
    Samples left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int64_t k = 0; k < frames; ++k) {
        const double a = k < loud ? 0.2 : 0.003;
        left[size_t(k)] = float(std::sin(2 * std::numbers::pi * 997 * double(k) / rate) * a + 0.001);
        right[size_t(k)] = left[size_t(k)] * 0.7f;
    }
    return AudioClip::fromSamples({left, right}, rate);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}
bool beginsWith(const std::string& text, const char* part) {
    return text.rfind(part, 0) == 0;
}

class PresetRun {
  public:
    int count = 0;

    void check(bool passed, const std::string& message) {
        if (!passed) throw pluginError("Loudness preset: " + message);
        ++count;
    }

    // Lets the main loop turn until the studio's job has handed back its result.
    void awaitIdle(Studio& studio) {
        using namespace std::chrono_literals;
        check(tq::awaitIdle(studio, 8s, 5ms), "Worker drains before next operation");
    }
};

} // namespace

void loudnessPresetSelfTest() {
    PresetRun run;
    const AudioClip tone = referenceTone();
    const auto normalise = [](const AudioClip& clip, double target, double ceiling) {
        return normalised(clip, "LUFS", target, ceiling, false, false, false);
    };

    Studio studio;
    openOnlyDocument(studio, QStringLiteral("Preset test"), tone);

    for (const LoudnessDeliveryPreset& preset : LoudnessDeliveryPreset::all()) {
        studio.setLimitPeaks(true);
        preset.load(studio);
        run.check(preset.matches(studio) && !studio.limitPeaks(),
                  "Preset loads target/ceiling with limiting opt-in");
        run.check(sameAudio(studio.clip(), tone) && !studio.busy(), "Choosing preset never processes audio");

        const NormalisedAudio result = normalise(tone, preset.target, preset.ceiling);
        const AudioReport& report = result.report;
        run.check(std::fabs(report.integrated.value_or(-150) - preset.target) < 0.05,
                  "Reachable target remeasured: " + preset.id);
        run.check(report.peak <= preset.ceiling + 0.001, "Sample ceiling respected: " + preset.id);
        run.check(result.audio.channel(0) == result.audio.channel(1), "Stereo link preserved");
        run.check(contains(preset.assessment(report, true, true, 2), "unverified"),
                  "LUFS never certifies true peak or delivery");
        run.check(beginsWith(preset.assessment(report, false, true, 2), "Measure"),
                  "Stale measurement rejected");
        run.check(contains(preset.assessment(report, true, false, 2), "not a complete"),
                  "Selection cannot certify whole programme");
        run.check(beginsWith(preset.assessment(report, true, true, 6), "Unsupported"),
                  "Unknown surround routing rejected");
        AudioReport missed = report;
        missed.integrated = preset.target + 3;
        run.check(beginsWith(preset.assessment(missed, true, true, 2), "Outside"), "Target miss reported");
        AudioReport overs = report;
        overs.peak = preset.ceiling + 0.5;
        run.check(contains(preset.assessment(overs, true, true, 2), "exceeds"),
                  "Sample peaks can disprove peak compliance");
        AudioReport silent = report;
        silent.integrated.reset();
        run.check(contains(preset.assessment(silent, true, true, 2), "No valid"), "Silence does not pass");
        studio.setLoudnessTarget(studio.loudnessTarget() + 1.0);
        run.check(!preset.matches(studio), "Edited settings become custom");
    }

    for (const char* id : {"spotify", "soundcloud"}) {
        const LoudnessDeliveryPreset* preset = LoudnessDeliveryPreset::find(id);
        if (!preset) hardStop();
        const AudioReport measured = AudioReport::measure(tone);
        AudioReport loud = measured;
        loud.peak = -1.5;
        loud.integrated = -13.9;
        run.check(contains(preset->assessment(loud, true, true, 2), "boundary (-2.0"),
                  "Louder streaming master requires lower true-peak boundary");
        AudioReport atTarget = measured;
        atTarget.peak = -1.0;
        atTarget.integrated = -14.0;
        run.check(contains(preset->assessment(atTarget, true, true, 2), "boundary"),
                  "Strict below true-peak rule");
    }

    {
        Samples transient = tone.channel(0);
        transient[48000] = 1.0f;
        const AudioClip clip = AudioClip::fromSamples({transient}, 48000);
        const AudioReport report = normalise(clip, -14, -1).report;
        run.check(report.peak <= -0.999, "Transient ceiling prioritised over target");
        run.check(report.integrated && *report.integrated < -14.2, "Unreachable target not falsely achieved");
        const LoudnessDeliveryPreset* spotify = LoudnessDeliveryPreset::find("spotify");
        if (!spotify) hardStop();
        run.check(beginsWith(spotify->assessment(report, true, true, 1), "Outside"),
                  "Constrained result fails target check");
    }

    for (double rate : {44100.0, 48000.0, 96000.0}) {
        const AudioClip clip = rollingClip(rate);
        const AudioReport current = AudioReport::measure(clip);
        const AudioReport reference = legacyMeasure(clip);
        run.check(std::fabs(present(current.integrated) - present(reference.integrated)) < 1e-8,
                  "Rolling loudness matches former algorithm");
        bool aligned = current.momentary.size() == reference.momentary.size();
        for (size_t i = 0; aligned && i < current.momentary.size(); ++i)
            aligned = std::fabs(current.momentary[i] - reference.momentary[i]) < 1e-7;
        run.check(aligned, "Rolling momentary windows align");
        run.check(std::fabs(current.rms - reference.rms) < 1e-8 && current.peak == reference.peak,
                  "Rolling peak and RMS match");
    }

    {
        int calls = 0;
        run.check(!AudioReport::measureCancellable(tone, [&calls] { return calls++ >= 3; }),
                  "Mid-analysis cancellation discards report");
        calls = 0;
        bool returned = true;
        try {
            normalised(tone, "LUFS", -14, -1, false, false, false, [&calls] { return calls++ >= 70; });
        } catch (const std::exception&) {
            returned = false;
        }
        run.check(!returned, "Normalisation cancels without returning partial audio");
    }

    {
        const AudioReport before = AudioReport::measure(tone);
        const std::optional<AudioReport> measured = before;
        const double projected =
            present(LoudnessProjection::gain(measured, "LUFS", -14, -1, false, false, false));
        const NormalisedAudio result = normalise(tone, -14, -1);
        run.check(std::fabs(present(result.report.integrated) - present(before.integrated) - projected) <
                      0.05,
                  "Projection agrees with gain-only render");
        run.check(!LoudnessProjection::gain(measured, "LUFS", -14, -1, true, false, false),
                  "Limiter projection abstains");
        run.check(!LoudnessProjection::gain(measured, "LUFS", -14, -1, false, true, false),
                  "DC projection abstains");
        run.check(!LoudnessProjection::gain(std::nullopt, "LUFS", -14, -1, false, false, false),
                  "Stale projection absent");
        std::vector<double> series(10000, -30.0);
        series[4321] = -2.0;
        const auto points = LoudnessProjection::points(series, 240);
        bool peakKept = false;
        for (const auto& point : points)
            peakKept = peakKept || point.second == -2.0;
        run.check(points.size() <= 480 && peakKept, "Bounded plot retains local peak");
        run.check(result.before.momentary == before.momentary, "Before measurement retained");
        int working = 0;
        for (const LoudnessDeliveryPreset& preset : LoudnessDeliveryPreset::all())
            working += preset.workingReference ? 1 : 0;
        run.check(working == 3, "Unpublished service targets labelled working references");
    }

    studio.setSelection(std::nullopt);
    studio.setSelectedChannel(std::nullopt);
    studio.measureAudio();
    studio.setSelection(TimeRange{0, 0.5});
    run.awaitIdle(studio);
    run.check(!studio.report() && studio.status().contains(QStringLiteral("stale")),
              "Changed selection rejects measurement");

    studio.setSelection(std::nullopt);
    studio.setReport(std::nullopt);
    studio.measureAudio();
    studio.cancelLoudness();
    run.awaitIdle(studio);
    run.check(!studio.report() && sameAudio(studio.clip(), tone), "Cancelled measurement preserves source");

    studio.setProtectLoudnessTruePeak(true);
    studio.setLoudnessMode(QStringLiteral("LUFS"));
    studio.setLoudnessTarget(-14);
    studio.normalizeLoudness();
    studio.setSelection(TimeRange{0, 0.5});
    run.awaitIdle(studio);
    run.check(sameAudio(studio.clip(), tone) && studio.status().contains(QStringLiteral("stale")),
              "Stale normalisation never commits");

    studio.setSelection(std::nullopt);
    studio.normalizeLoudness();
    studio.cancelLoudness();
    run.awaitIdle(studio);
    run.check(sameAudio(studio.clip(), tone), "Cancelled normalisation never commits");

    std::printf(
        "PASS: %d loudness preset checks; synthetic targets/ceilings, source preservation, scope/staleness "
        "guards, unsupported channels and unverified true-peak status. Not standards certification.\n",
        run.count);
}

} // namespace tq
