// The normalisation self-test: peak, integrated loudness and RMS targets on a stereo tone, linked
// channels, the sample-peak ceiling with and without the limiter, and the Studio's normalise
// command confined to the selected range of the selected channel and undone in one step.
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/loudness/NormalisedAudio.hpp"

#include <cmath>
#include <numbers>

namespace tq {

namespace {

bool sameRange(const Samples& a, const Samples& b, size_t from, size_t to) {
    hardCheck(to <= a.size() && to <= b.size() && from <= to);
    return std::equal(a.begin() + std::ptrdiff_t(from), a.begin() + std::ptrdiff_t(to),
                      b.begin() + std::ptrdiff_t(from));
}

} // namespace

void normalisationSelfTest() {
    Samples left, right;
    for (int n = 0; n < 48000; ++n) {
        const float value = float(std::sin(2 * std::numbers::pi * 1000 * n / 48000) * 0.1);
        left.push_back(value);
        right.push_back(value * 0.5f);
    }
    const AudioClip tone = AudioClip::fromSamples({left, right}, 48000);

    const NormalisedAudio peak = normalised(tone, "Peak", -3, -1, false, false, false);
    if (std::fabs(peak.report.peak - -3) > 0.001)
        throw pluginError("Peak normalisation honours its target independently of loudness ceiling");
    hardCheck(peak.audio.channelCount() == 2 && peak.audio.frames() > 12);
    if (!(std::fabs(peak.audio.channel(0)[12] - 2 * peak.audio.channel(1)[12]) < 1e-5f))
        throw pluginError("Linked channel balance");
    const NormalisedAudio lufs = normalised(tone, "LUFS", -23, -1, false, false, false);
    hardCheck(lufs.report.integrated.has_value());
    if (std::fabs(*lufs.report.integrated - -23) > 0.01) throw pluginError("LUFS target");
    if (std::fabs(normalised(tone, "RMS", -20, -1, false, false, false).report.rms - -20) > 0.01)
        throw pluginError("RMS target");
    if (!(normalised(tone, "LUFS", 0, -6, false, false, false).report.peak <= -5.999))
        throw pluginError("Peak-safe loudness adjustment");
    if (!(normalised(tone, "LUFS", -3, -6, true, false, false).report.peak <= -5.999))
        throw pluginError("Limiter obeys sample ceiling");

    Studio studio;
    openOnlyDocument(studio, QStringLiteral("Normalise"), tone);
    studio.setSelectedChannel(1);
    studio.setSelection(TimeRange{0.25, 0.75});
    studio.setLoudnessMode(QStringLiteral("Peak"));
    studio.setLoudnessTarget(-6);
    studio.setRemoveDC(false);
    studio.normalizeLoudness();
    awaitIdle(studio, std::chrono::seconds(15), std::chrono::milliseconds(10));
    const AudioClip& result = studio.clip();
    if (studio.busy() || result.channelCount() < 1 || result.channel(0) != tone.channel(0))
        throw pluginError("Unselected channel unchanged");
    hardCheck(result.channelCount() == 2 && result.channel(1).size() >= 36000);
    const Samples& changed = result.channel(1);
    if (!sameRange(changed, tone.channel(1), 0, 12000) ||
        !sameRange(changed, tone.channel(1), 36000, changed.size()))
        throw pluginError("Audio outside selection unchanged");
    const AudioClip inside =
        AudioClip::fromSamples({Samples(changed.begin() + 12000, changed.begin() + 36000)}, 48000);
    if (std::fabs(AudioReport::measure(inside).peak - -6) > 0.001)
        throw pluginError("Selected channel reaches requested peak");
    studio.undo();
    const AudioClip& undone = studio.clip();
    if (undone.channelCount() != 2 || undone.channel(0) != tone.channel(0) ||
        undone.channel(1) != tone.channel(1))
        throw pluginError("Normalisation undo");

    printLine(
        "PASS: target peak, LUFS and RMS normalisation, linked channels, peak ceiling/limiting, selection "
        "isolation and Undo.");
}

} // namespace tq
