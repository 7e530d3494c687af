// "--evaluate-audio-for-qa": an engineering evaluation of one fixture file. It measures the file,
// normalises it in memory to every delivery preset with true-peak protection, checks that each
// protected result keeps its shape and stays under the preset's ceiling, and writes one JSON report.
// No audio is written and nothing is judged perceptually.
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/loudness/LoudnessDeliveryPreset.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/loudness/SoundCharacter.hpp"
#include "main/loudness/TruePeakMeter.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tq {

namespace {

nlohmann::json optionalNumber(const std::optional<double>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

void evaluateAudioFixture(const std::filesystem::path& fixture, const std::filesystem::path& reportPath) {
    const AudioClip clip = AudioClip::read(fixture);
    const auto start = std::chrono::steady_clock::now();

    const AudioReport measured = AudioReport::measure(clip);
    const std::optional<double> truePeak = TruePeakMeter::measure(clip);
    const int channels = int(clip.channelCount());

    nlohmann::json presets = nlohmann::json::array();
    for (const LoudnessDeliveryPreset& preset : LoudnessDeliveryPreset::all()) {
        const NormalisedAudio result =
            normalised(clip, "LUFS", preset.target, preset.ceiling, false, false, true);
        const bool shapeKept =
            result.audio.channelCount() == clip.channelCount() && result.audio.frames() == clip.frames();
        if (!shapeKept || !result.report.truePeak || !(*result.report.truePeak <= preset.ceiling - 0.099))
            throw pluginError("Fixture protection failure");
        const double achieved = result.report.integrated.value_or(-150);
        presets.push_back({
            {"preset", preset.id},
            {"target_lufs", preset.target},
            {"achieved_lufs", optionalNumber(result.report.integrated)},
            {"true_peak_dbtp", *result.report.truePeak},
            {"target_reached", preset.tolerance >= std::fabs(achieved - preset.target)},
            {"assessment", preset.assessment(result.report, true, true, channels)},
        });
    }

    std::vector<std::vector<float>> samples;
    samples.reserve(clip.channelCount());
    for (const Channel& channel : clip.channels)
        samples.emplace_back(channel->begin(), channel->end());
    const CharacterProfile character = SoundCharacter::analyse(samples, clip.rate);
    samples.clear();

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
