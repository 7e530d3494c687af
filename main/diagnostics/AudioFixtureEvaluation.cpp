// "--evaluate-audio-for-qa": an engineering evaluation of one fixture file. It measures the file,
// normalises it in memory to every delivery preset with true-peak protection, checks that each
// protected result keeps its shape and stays under the preset's ceiling, and writes one JSON report.
// No audio is written and nothing is judged perceptually.
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/MeasurementCache.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/loudness/SampleBufferReuse.hpp"
#include "main/loudness/SideBySide.hpp"
#include "main/loudness/SoundCharacter.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <span>

namespace tq {

namespace {

nlohmann::json optionalNumber(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

void evaluateAudioFixture(const std::filesystem::path& fixture, const std::filesystem::path& reportPath) {
    const AudioClip clip = AudioClip::read(fixture);
    const auto start = std::chrono::steady_clock::now();
    // One normalisation after another: each writes its result into the memory of the one before.
    const SampleBufferReuse reuse;

    // Kept by the measurement cache: every normalisation below measures the same unchanged buffers
    // and takes this report instead of measuring again.
    // (The loudness and the true peak read the same audio: measured side by side.)
    std::optional<AudioReport> measuredReport;
    std::optional<double> truePeak;
    sideBySide(
        neverCancelled,
        [&](const CancelTest& test) { measuredReport = MeasurementCache::report(clip, test); },
        [&](const CancelTest& test) { truePeak = TruePeakMeter::measure(clip, test); });
    const AudioReport measured = *measuredReport;
    const int channels = int(clip.channelCount());

    // Presets that share a target and a ceiling get the same normalisation: each distinct one is
    // computed once, and only its report is kept (the audio is freed as soon as it was checked).
    struct Outcome {
        double target, ceiling;
        AudioReport report;
    };
    std::vector<Outcome> outcomes;
    nlohmann::json presets = nlohmann::json::array();
    for (const LoudnessDeliveryPreset& preset : LoudnessDeliveryPreset::all()) {
        auto outcome = std::find_if(outcomes.begin(), outcomes.end(), [&preset](const Outcome& known) {
            return known.target == preset.target && known.ceiling == preset.ceiling;
        });
        if (outcome == outcomes.end()) {
            NormalisedAudio result =
                normalised(clip, "LUFS", preset.target, preset.ceiling, false, false, true);
            const bool shapeKept =
                result.audio.channelCount() == clip.channelCount() && result.audio.frames() == clip.frames();
            if (!shapeKept) throw pluginError("Fixture protection failure");
            result.audio = AudioClip();
            outcomes.push_back({preset.target, preset.ceiling, std::move(result.report)});
            outcome = outcomes.end() - 1;
        }
        const AudioReport& report = outcome->report;
        if (!report.truePeak || !(*report.truePeak <= preset.ceiling - 0.099))
            throw pluginError("Fixture protection failure");
        const double achieved = report.integrated.value_or(-150);
        presets.push_back({
            {"preset", preset.id},
            {"target_lufs", preset.target},
            {"achieved_lufs", optionalNumber(report.integrated)},
            {"true_peak_dbtp", *report.truePeak},
            {"target_reached", preset.tolerance >= std::fabs(achieved - preset.target)},
            {"assessment", preset.assessment(report, true, true, channels)},
        });
    }

    std::vector<std::span<const float>> samples;
    for (const Channel& channel : clip.channels)
        samples.emplace_back(*channel);
    const CharacterProfile character = SoundCharacter::analyse(samples, clip.rate);

    // nlohmann::json keeps object keys sorted, as the report's readers expect.
    nlohmann::json report;
    report["purpose"] = "Engineering evaluation only; no perceptual labels or training";
    report["sample_rate"] = clip.rate;
    report["channels"] = channels;
    report["duration_seconds"] = double(clip.frames()) / clip.rate;
    report["frames"] = clip.frames();
    report["integrated_lufs"] = optionalNumber(measured.integrated);
    report["sample_peak_dbfs"] = measured.peak;
    report["true_peak_dbtp"] = optionalNumber(truePeak);
    report["character_usable"] = character.reason ? false : character.wellFormed();
    report["character_reason"] =
        character.reason ? nlohmann::json(*character.reason) : nlohmann::json(nullptr);
    report["presets"] = std::move(presets);
    report["elapsed_seconds"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    writeFileAtomically(reportPath.string(), report.dump(2) + "\n");
    std::printf(
        "PASS: fixture decoded, measured and checked through %zu protected presets; no audio written; no "
        "training or listening validation.\n",
        report["presets"].size());
}

} // namespace tq
