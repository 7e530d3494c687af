// The fifteenth and sixteenth members of "--self-test": LV2 effect hosting with a real in-process
// plug-in, the program's own band EQ with every band bypassed and its global gain at -6 dB (a
// plain gain of 0.501187), rendered offline, then carried through a rack slot: its saved state, a
// selection, bypass, the preview, Apply, undo and an Apply that fails. Hard checks: a failure
// names itself on standard error and ends the process; the plug-in's and Studio's errors pass on.
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/diagnostics/BandEQUnit.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/plugins/PluginRender.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/plugins/RackRender.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace tq {

namespace {

constexpr double kLeft = 0.25 * 0.501187;    // 0.1252968
constexpr double kRight = -0.125 * 0.501187; // -0.0626484

// A failed hard check: its name on standard error, nothing on standard output, a non-zero exit.
void require(bool condition, const char* name) {
    if (condition) return;
    std::fflush(stdout);
    std::fprintf(stderr, "Plug-in check failed: %s\n", name);
    std::fflush(stderr);
    std::_Exit(1);
}

AudioClip fixture() {
    return AudioClip::fromSamples({Samples(8192, 0.25f), Samples(8192, -0.125f)}, 44100);
}

float globalGain(const EffectUnit& unit) {
    for (const UnitParameter& parameter : unit.parameters())
        if (parameter.address == kBandEQGain) return parameter.value;
    return NAN;
}

// The rack's jobs run on the pool and report through busy: the loop turns in 0.01 s slices, for
// at most 15 s.
void waitForRack(Studio& studio) {
    require(awaitIdle(studio, std::chrono::seconds(15), std::chrono::milliseconds(10)), "rack job ends");
}

} // namespace

void pluginSelfTest() {
    const AudioClip source = fixture();
    std::shared_ptr<EffectUnit> unit = makeBandEQUnit(-6);
    const AudioClip first = renderAudioUnit(source, *unit);
    require(first.channelCount() == 2 && first.frames() == 8192, "output length");
    require(std::abs(first.channel(0)[4096] - kLeft) < 1e-4, "left level");
    require(std::abs(first.channel(1)[4096] - kRight) < 1e-4, "right level");
    const AudioClip second = renderAudioUnit(source, *unit);
    require(std::abs(second.channel(0)[4096] - first.channel(0)[4096]) < 1e-4, "repeated render");
    printLine("PASS: actual Audio Unit offline stereo processing, output length and repeated renders.");
}

void rackPluginSelfTest() {
    const AudioClip source = fixture();
    std::shared_ptr<EffectUnit> unit = makeBandEQUnit(-6);
    const RackEffect slot = bandEQEffect(*unit);
    RackEffect bypassed = slot;
    bypassed.id = Uuid::random();
    bypassed.enabled = false;

    // 1. The saved state through JSON into a fresh unit.
    nlohmann::json object = nlohmann::json::object();
    {
        JsonContainer writer(object);
        encode(slot, writer);
    }
    const RackEffect decoded = decodeRackEffect(JsonContainer(static_cast<const nlohmann::json&>(object)));
    require(decoded.plugin.has_value(), "decoded descriptor");
    std::shared_ptr<EffectUnit> fresh = makeBandEQUnit(0);
    restore(*decoded.plugin, *fresh);
    require(std::abs(globalGain(*fresh) - -6.0f) < 0.001, "state persistence");

    // 2. A selection: frames outside it unchanged, inside it processed.
    const RackUnits lent{{slot.id, unit}};
    const AudioClip selected = renderRackAudio(source, {slot}, TimeRange{0.02, 0.12}, 0, lent);
    require(selected.channel(0)[0] == source.channel(0)[0], "outside the selection before");
    require(selected.frames() > 7000 && source.frames() > 7000, "selection length");
    require(selected.channel(0)[7000] == source.channel(0)[7000], "outside the selection after");
    require(std::abs(selected.channel(0)[3000] - kLeft) < 0.001, "inside the selection");

    // 3. A disabled slot renders nothing, even without a unit.
    require(sameAudio(renderRackAudio(source, {bypassed}, std::nullopt, 0, {}), source), "bypass");

    // 4. The preview keeps the rack and the audio.
    Studio studio;
    setDocuments(studio, {"Rack test"}, source);
    studio.choose(0, true);
    studio.setRack({slot, bypassed});
    studio.invalidatePreview();
    studio.rackChanged();
    studio.rackPlugins().registerUnit(unit, slot.id);
    studio.renderRack(false);
    waitForRack(studio);
    require(studio.previewEnabled(), "preview on");
    require(studio.rack().size() == 2, "preview keeps the rack");
    require(sameAudio(studio.active().clip, source), "preview keeps the audio");

    // 5. Apply: one edit, the rack and its units gone.
    studio.renderRack(true);
    waitForRack(studio);
    require(studio.rack().empty(), "Apply clears the rack");
    require(studio.rackPlugins().units.empty(), "Apply unloads the units");
    require(!studio.previewEnabled(), "Apply ends the preview");
    require(!(sameAudio(studio.active().clip, source)), "Apply changes the audio");

    // 6. Undo brings the audio back, not the rack.
    studio.undo();
    require(sameAudio(studio.active().clip, source), "undo restores the audio");
    require(studio.rack().empty(), "undo leaves the rack empty");

    // 7. An Apply whose plug-in state cannot be restored changes nothing.
    RackEffect broken = slot;
    broken.id = Uuid::random();
    broken.plugin->state = SharedBytes{1, 2, 3};
    studio.setRack({broken});
    studio.invalidatePreview();
    studio.rackChanged();
    studio.renderRack(true);
    waitForRack(studio);
    require(studio.rack().size() == 1, "failed Apply keeps the rack");
    require(sameAudio(studio.active().clip, source), "failed Apply keeps the audio");

    printLine(
        "PASS: rack AU state persistence, selection, bypass, Preview retention, Apply clearing, Undo and "
        "failure preservation.");
}

} // namespace tq
