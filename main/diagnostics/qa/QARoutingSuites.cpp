// "audio-output-routing", "loudness-console" and "services": output resolution never falls back
// silently and a failed playback start leaves everything as it was; normalisation reaches its
// targets and a measurement belongs to one revision; the three audio components the program
// relies on can be made here.
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "main/loudness/NormalisedAudio.hpp"
#include "main/spectrum/LiveAnalyserModel.hpp"
#include "main/studio/Studio.hpp"
#include "platform/devices/RateConverter.hpp"
#include "platform/lv2/LV2World.hpp"
#include "platform/lv2/TimePitchUnit.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

namespace tq {

namespace {

AudioDeviceInfo device(std::uint32_t id, const char* uid, const char* name, int inputs, int outputs,
                       double rate) {
    return AudioDeviceInfo{id, QString::fromUtf8(uid), QString::fromUtf8(name), inputs, outputs, rate};
}

std::uint32_t resolveOutput(const std::vector<AudioDeviceInfo>& devices, const char* uid,
                            std::uint32_t defaultID) {
    return AudioHardware::resolve(devices, QString::fromUtf8(uid), defaultID, false).id;
}

QAOutcome audioOutputRouting(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioDeviceInfo speaker = device(42, "speaker", "Test output", 0, 2, 48000);
    const AudioDeviceInfo microphone = device(43, "microphone", "Test input", 2, 0, 48000);
    const AudioDeviceInfo zero = device(0, "zero", "Invalid ID", 0, 2, 48000);

    checks.check(qaThrows([] { resolveOutput({}, "", 42); }), "no-devices");
    checks.check(qaThrows([&] { resolveOutput({speaker}, "", 0); }), "no-system-default");
    checks.check(resolveOutput({speaker}, "", 42) == 42, "available-system-default");
    checks.check(resolveOutput({speaker}, "speaker", 0) == 42, "explicit-device-without-system-default");
    checks.check(qaThrows([&] { resolveOutput({speaker}, "unplugged", 42); }),
                 "missing-explicit-device-does-not-fallback");
    checks.check(qaThrows([&] { resolveOutput({microphone}, "microphone", 42); }),
                 "input-only-is-not-output");
    checks.check(AudioHardware::resolve({microphone}, QString(), 43, true).id == 43,
                 "input-selection-preserved");
    for (double rate :
         {0.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        const AudioDeviceInfo bad = device(42, "speaker", "Invalid rate", 0, 2, rate);
        checks.check(qaThrows([&] { resolveOutput({bad}, "", 42); }),
                     "unusable-output-rate-" + numberText(rate));
    }
    checks.check(qaThrows([&] { resolveOutput({zero}, "zero", 0); }), "invalid-device-id");

    Studio studio;
    qaFreshStudio(studio);
    const AudioClip fixture = qaClip(1025, 2, 48000);
    qaSetDocuments(studio, {{"Playback test", fixture}});
    studio.setRack({RackEffect(EffectKind::delay)});
    const std::vector<RackEffect> rack = studio.rack();
    studio.setPlayhead(0.01);
    for (int attempt = 0; attempt < 3; ++attempt) {
        studio.startLiveRack([] { throw pluginError("No available output device."); });
        checks.check(!studio.busy() && !studio.playing() && !studio.livePlayer() && !studio.auditionPlan(),
                     "missing-output-leaves-playback-idle");
    }
    checks.check(qaEqual(studio.active().clip, fixture) && studio.rack() == rack && studio.playhead() == 0.01,
                 "missing-output-preserves-document-and-position");
    checks.check(!studio.liveSpectrum().running() && !studio.repairSpectrum().running(),
                 "missing-output-leaves-meters-stopped");
    checks.check(studio.status().contains(QStringLiteral("No available output device")),
                 "missing-output-explains-action");
    return QAOutcome::completed;
}

QAOutcome loudnessConsole(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(48000, 2, 48000);
    const NormalisedAudio peak = normalised(fixture, "Peak", -3, -1, false, false, false);
    checks.check(std::fabs(peak.report.peak - -3) < 0.001, "peak-target");
    const NormalisedAudio rms = normalised(fixture, "RMS", -12, -1, false, false, false);
    checks.check(rms.report.peak <= -0.999 && std::fabs(rms.report.rms - -12) < 0.01,
                 "rms-target-and-headroom");
    const AudioClip silence = AudioClip::fromSamples({Samples(48000, 0.0f)}, 48000);
    checks.check(qaThrows([&] { normalised(silence, "LUFS", -14, -1, false, false, false); }),
                 "reject-silent-normalisation");

    Studio studio;
    qaFreshStudio(studio);
    qaSetDocuments(studio, {{"Test", fixture}});
    studio.choose(0, true);
    studio.setReport(AudioReport::measureCancellable(fixture, neverCancelled));
    studio.markReportContext();
    checks.check(studio.reportRevision() == studio.revision() && studio.reportFile() &&
                     *studio.reportFile() == studio.active().id,
                 "measurement-context");
    studio.setGain(-1);
    studio.apply(QStringLiteral("Gain"));
    qaWaitWhileBusy(studio, std::chrono::seconds(5), std::chrono::milliseconds(5));
    checks.check(!studio.busy(), "gain-operation-completed");
    checks.check(studio.reportRevision() != studio.revision(), "measurement-stale-after-edit");
    studio.undo();
    checks.check(qaEqual(studio.active().clip, fixture), "gain-undo");
    return QAOutcome::completed;
}

// The Linux stand-ins of the three components, each a real attempt to make or find it.
bool timePitchAvailable() {
    try {
        TimePitchUnit unit;
        unit.setFormat(48000, 2);
        unit.reset();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

class SilentSource final : public OutputSource {
  public:
    int render(std::uint32_t, PcmBufferList&) override { return 0; }
};

bool varispeedAvailable() {
    try {
        SilentSource source;
        RateConverter converter(source, 44100, 2, 48000, 2, 1.5, 1);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool equalizerAvailable() {
    const std::string uri = "urn:brindlewick:lv2:band-eq";
    for (const LV2PluginInfo& plugin : LV2World::shared().effects())
        if (plugin.uri == uri) return true;
    return false;
}

QAOutcome services(QARun& run) {
    const std::pair<const char*, bool (*)()> list[] = {
        {"timepitch", timePitchAvailable},
        {"varispeed", varispeedAvailable},
        {"equalizer", equalizerAvailable},
    };
    std::string missing;
    for (const auto& [name, available] : list) {
        if (available()) {
            run.checks.check(true, std::string("service-") + name);
            continue;
        }
        std::printf("SERVICE MISSING %s\n", name);
        std::fflush(stdout);
        missing += (missing.empty() ? "" : ", ") + std::string(name);
    }
    if (missing.empty()) return QAOutcome::completed;
    std::printf("QA_SUITE services BLOCKED missing audio components: %s\n", missing.c_str());
    std::fflush(stdout);
    return QAOutcome::blocked;
}

} // namespace

std::vector<QASuiteEntry> qaRoutingSuites() {
    return {
        {"audio-output-routing", audioOutputRouting},
        {"loudness-console", loudnessConsole},
        {"services", services},
    };
}

} // namespace tq
