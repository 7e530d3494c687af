// "--test-interactive-workspace": the data behind the interactive workspace tools, without a
// window: envelope points and their curve shape, tagging rules and templates, and the portable
// workspace profile. Everything stays in memory.
#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/diagnostics/DiagnosticModes.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/metadata/MetadataTemplate.hpp"
#include "main/metadata/WaveDocument.hpp"
#include "main/workspace/CustomisationProfile.hpp"

#include <cmath>

namespace tq {
namespace {

void checkInteractiveWorkspace(bool condition, const char* label) {
    if (!condition) throw pluginError(label);
}

std::vector<std::uint8_t> firstData(const WaveDocument& document) {
    for (const WaveChunk& chunk : document.chunks)
        if (chunk.is("data")) return chunk.payload.copy();
    hardCheck(false);
    return {};
}

CustomisationProfile profile() {
    CustomisationProfile p;
    p.version = 1;
    p.layout = WorkspaceLayout{};
    p.layout.leftWidth = 190, p.layout.rackWidth = 320, p.layout.libraryHeight = 280, p.layout.spectrumHeight = 90;
    p.layout.libraries = true, p.layout.labels = true, p.layout.opacity = 0.86;
    p.theme = "Graphite";
    p.keys = {{"Stop", "s"}};
    return p;
}

} // namespace

void interactiveWorkspaceSelfTest() {
    // Points stored before curves existed decode without a curve.
    const EnvelopePoint legacy = decodeEnvelopePoint(
        JsonContainer(parseJsonText(R"({"id":"00000000-0000-0000-0000-000000000001","time":0,"gain":0})")));
    checkInteractiveWorkspace(!legacy.curve.has_value(), "Legacy envelope decode");

    for (const double c : {-4.0, -2.0, 0.0, 2.0, 4.0}) {
        EnvelopePoint point;
        point.curve = c;
        double previous = 0;
        for (int i = 0; i <= 100; ++i) {
            const double value = point.progress(std::min(1.0, i / 100.0), false);
            checkInteractiveWorkspace(value >= previous && value <= 1, "Monotonic bounded curve");
            previous = value;
        }
        if (c != 0) checkInteractiveWorkspace(point.progress(0, false) == 0, "Curve endpoints");
    }

    const AudioClip ramp = AudioClip::fromSamples({std::vector<float>(101, 1.0f)}, 48000);
    EnvelopePoint start;
    start.time = 0, start.gain = 0, start.curve = 2.0;
    EnvelopePoint end;
    end.time = 1, end.gain = 1;
    const AudioClip shaped = ramp.enveloped(std::nullopt, {start, end}, false);
    hardCheck(shaped.frames() >= 51);
    checkInteractiveWorkspace(std::fabs(shaped.channel(0)[50] - 0.0625) <= 0.00001, "Rendered curvature matches display");

    MetadataBatch batch;
    batch.enabled = {"INAM"};
    batch.rules = {{"INAM", MetadataRule::templated}};
    batch.values = {{"INAM", "{filename}-{index}-{value}"}};
    const MetadataValues substituted = batch.changes({"id", "kick.wav", {{"INAM", "tag"}}}, 2);
    checkInteractiveWorkspace(substituted.at("INAM") == "kick-2-tag", "Per-file substitutions");

    const WaveDocument before = WaveDocument::read(ramp.wav(false));
    const WaveDocument after = WaveDocument::read(before.edited({{"INAM", "Test"}}));
    checkInteractiveWorkspace(firstData(before) == firstData(after), "Metadata preserves audio bytes");

    MetadataTemplate rules;
    rules.rules = {{{"INAM", MetadataRule::templated}}};
    rules.name = "Rules";
    rules.fields = {{"INAM", "{filename}"}};
    rules.validate();
    const MetadataTemplate decoded = MetadataTemplate::decoded(rules.encoded());
    checkInteractiveWorkspace(decoded.rules && !decoded.rules->empty() && decoded.rules->count("INAM") &&
              decoded.rules->at("INAM") == MetadataRule::templated,
          "Rule template persistence");

    const CustomisationProfile portable = profile();
    portable.validate();
    const CustomisationProfile back = CustomisationProfile::decode(portable.encode());
    checkInteractiveWorkspace(back.theme == "Graphite" && back.keys.count("Stop") && back.keys.at("Stop") == "s", "Profile persistence");

    CustomisationProfile colliding = profile();
    colliding.keys = {{"Stop", "s"}, {"Open", "s"}};
    bool refused = false;
    try {
        colliding.validate();
    } catch (const std::exception&) {
        refused = true;
    }
    checkInteractiveWorkspace(refused, "Shortcut collision rejection");

    printLine("PASS: legacy envelopes, monotonic curves, DSP agreement, metadata rules/audio "
              "preservation/template persistence, profiles and shortcut collision rejection");
}

} // namespace tq
