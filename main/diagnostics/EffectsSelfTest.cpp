// The eleventh member of "--self-test" (and the QA case "legacy-effects"): the effect catalogue,
// every factory starting point of every built-in kind, the personal preset library, the factory
// finishing presets, and then the offline processing itself: spectral and click repair, band
// mastering, the selection gain steps, fades, envelopes, compressor, delay, reverb, limiter,
// high-pass, rack rendering with bypass, order, selection and tails, clipboard edits and the coding
// of rack presets and projects.
//
// Every expectation is a hard check. Errors of the coders and of the preset library are thrown to
// the chain's entry, which reports them. The one trace outside the process is the personal preset
// folder, a mkdtemp folder in the temporary folder removed on every way out: normally, by a thrown
// error, and by a failed hard check. Main thread only (it makes Studios).
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/audio/clip/AudioClip.hpp"
#include "main/audio/clip/EnvelopePoint.hpp"
#include "main/audio/clip/FadeShape.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/audio/dsp/FrequencyAttenuation.hpp"
#include "main/audio/dsp/Restoration.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/RackPreset.hpp"
#include "main/audio/render/EffectRenderer.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/documents/Project.hpp"
#include "main/effectpane/EffectPresetLibrary.hpp"
#include "main/restoration/FinishPreset.hpp"
#include "main/restoration/RepairMasterSettings.hpp"
#include "main/sections/SelectionGainState.hpp"
#include "main/studio/Studio.hpp"

#include <QDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace tq {

namespace {

constexpr double kRate = 48000;

AudioClip twoTone() {
    Samples samples(24000);
    for (size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / kRate;
        samples[n] = float(0.3 * std::sin(2 * std::numbers::pi * 1000 * t) +
                           0.3 * std::sin(2 * std::numbers::pi * 6000 * t));
    }
    return AudioClip::fromSamples({samples}, kRate);
}

AudioClip clickClip() {
    Samples samples(4096, 0.1f);
    samples[2000] = 0.9f;
    return AudioClip::fromSamples({samples}, kRate);
}

AudioClip sideClip(const AudioClip& tone) {
    Samples negated = tone.channel(0);
    for (float& x : negated)
        x = -x;
    return AudioClip::fromSamples({tone.channel(0), negated}, kRate);
}

AudioClip hundredClip() {
    return AudioClip::fromSamples({Samples(100, 1.0f)}, 100);
}

AudioClip levelClip() {
    return AudioClip::fromSamples({Samples(48000, 0.8f), Samples(48000, 0.4f)}, kRate);
}

AudioClip impulseClip() {
    Samples samples(48000, 0.0f);
    samples[0] = 1.0f;
    return AudioClip::fromSamples({samples}, kRate);
}

AudioClip spikyLevelClip() {
    Samples left(48000, 0.8f), right(48000, 0.4f);
    left[1000] = 3.0f;
    right[2000] = -4.0f;
    return AudioClip::fromSamples({left, right}, kRate);
}

// How much of frequency `f` the channel holds over 0.15 ... 0.35 s (a sine of amplitude A gives A).
double amplitude(const Samples& x, double f, double rate) {
    hardCheck(x.size() >= 16800, "amplitude probe length");
    double s = 0, c = 0;
    for (size_t n = 7200; n < 16800; ++n) {
        const double phase = 2 * std::numbers::pi * f * double(n) / rate;
        s += double(x[n]) * std::sin(phase);
        c += double(x[n]) * std::cos(phase);
    }
    return std::hypot(s, c) / 4800;
}

RackEffect effect(EffectKind kind, ParameterValues values = {}) {
    return RackEffect(kind, std::move(values));
}

bool integralKey(const std::string& key) {
    const auto ends = [&](std::string_view tail) {
        return key.size() >= tail.size() && key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (key == "detector" || key == "slope" || key == "bands" || key == "harmonics") return true;
    if (ends("bypass") || ends("solo")) return true;
    return !key.empty() && key.front() == 'b' && (key.back() == 't' || key.back() == 'e');
}

std::vector<RackEffect> jsonRoundTrip(const RackPreset& preset) {
    const std::string text = encodeJson(preset).dump();
    return decodeRackPreset(JsonContainer(parseJsonText(text))).effects;
}

// A private folder in the system's temporary folder (mode 0700), removed on every way out.
std::filesystem::path makePresetFolder() {
    const std::string pattern =
        (QDir::tempPath() + QStringLiteral("/tonquill-effect-presets-XXXXXX")).toStdString();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw pluginError(std::string("Could not make the preset folder: ") + std::strerror(errno));
    return std::filesystem::path(name.data());
}

void catalogueAndStartingPoints() {
    // 1. The categories hold every kind exactly once.
    std::vector<EffectKind> listed;
    for (EffectCategory category : EffectCategory::allCases())
        for (EffectKind kind : category.effects())
            listed.push_back(kind);
    std::set<std::size_t> tags;
    for (EffectKind kind : listed)
        tags.insert(kind.tag());
    hardCheck(listed.size() == EffectKind::count && tags.size() == EffectKind::count, "effect catalogue");

    // 2. Every built-in kind's starting points.
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin()) continue;
        const std::vector<EffectStartingPoint> points = kind.startingPoints();
        hardCheck(points.size() >= 6, "at least six starting points");
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j = i + 1; j < points.size(); ++j)
                hardCheck(kind.presetSignature(points[i].values) != kind.presetSignature(points[j].values),
                          "starting points are distinct");

        Studio studio;
        studio.timer()->stop();
        const RackEffect slot = effect(kind);
        studio.setRack({slot});
        for (const EffectStartingPoint& point : points) {
            studio.applyEffectStartingPoint(slot.id, point);
            hardCheck(studio.rack().size() == 1 && studio.rack()[0].id == slot.id,
                      "starting point keeps the slot");
            hardCheck(kind.presetSignature(studio.rack()[0].values) == kind.presetSignature(point.values),
                      "starting point sets every parameter");
        }

        for (const EffectStartingPoint& point : points) {
            for (const auto& [key, value] : point.values) {
                const EffectParameter* parameter = kind.parameter(key);
                hardCheck(parameter != nullptr, "starting point key belongs to the kind");
                hardCheck(std::isfinite(value) && value >= parameter->range.lower &&
                              value <= parameter->range.upper,
                          "starting point value within range");
                if (integralKey(key)) hardCheck(value == std::round(value), "starting point whole number");
            }
            RackPreset preset;
            preset.version = 1;
            preset.name = point.name;
            preset.effects = {effect(kind, point.values)};
            hardCheck(jsonRoundTrip(preset) == preset.effects, "starting point preset round trip");
        }
    }
}

void personalPresets(const std::filesystem::path& folder) {
    const QString path = QString::fromStdString(folder.string());
    EffectPresetLibrary library(path);
    PersonalEffectPreset preset;
    preset.id = Uuid::random();
    preset.name = "Test warmth";
    preset.effect = effect(EffectKind::eq, {{"low", 2}});
    library.save(preset);

    EffectPresetLibrary second(path);
    second.waitForReload();
    hardCheck(second.matching(effect(EffectKind::eq)).size() == 1, "personal preset matches its kind");
    hardCheck(second.matching(effect(EffectKind::compressor)).empty(), "personal preset refuses other kinds");

    PersonalEffectPreset renamed = second.entries().front();
    renamed.name = "Renamed";
    second.save(renamed);
    hardCheck(second.entries().size() == 1 && second.entries().front().name == "Renamed",
              "personal preset rename");
    second.remove(second.entries().front());
    hardCheck(second.entries().empty(), "personal preset removal");
}

void finishingPresets() {
    for (const char* tool : kRepairTools) {
        for (const FinishPreset& preset : FinishPreset::factory(tool)) {
            RepairMasterSettings settings;
            settings.setTool(QString::fromLatin1(tool));
            settings.load(preset);
            hardCheck(settings.widths().size() == 3 && settings.drives().size() == 3,
                      "finishing preset bands");
        }
    }
    const auto distinct = [](const char* tool, auto signature) {
        const std::vector<FinishPreset> presets = FinishPreset::factory(tool);
        for (size_t i = 0; i < presets.size(); ++i)
            for (size_t j = i + 1; j < presets.size(); ++j)
                hardCheck(signature(presets[i]) != signature(presets[j]), "finishing presets are distinct");
    };
    distinct(kImpulseClean, [](const FinishPreset& p) { return std::vector<double>{p.sensitivity}; });
    distinct(kStereoField, [](const FinishPreset& p) { return p.widths; });
    distinct(kHarmonicColour, [](const FinishPreset& p) {
        std::vector<double> values = p.drives;
        values.push_back(p.mix);
        return values;
    });
}

void repairAndGain() {
    const AudioClip tone = twoTone();
    // 6, 7. The spectral box gain.
    const AudioClip attenuated = spectralAttenuated(tone, {0.1, 0.4}, {800, 1200}, -24);
    const Samples& in = tone.channel(0);
    const Samples& out = attenuated.channel(0);
    hardCheck(std::equal(in.begin(), in.begin() + 4800, out.begin()) &&
                  std::equal(in.begin() + 19200, in.end(), out.begin() + 19200),
              "spectral gain outside its time");
    hardCheck(amplitude(out, 1000, kRate) < 0.04, "spectral gain attenuates its band");
    hardCheck(std::fabs(amplitude(out, 6000, kRate) - 0.3) < 0.01, "spectral gain keeps other bands");
    hardCheck(sameAudio(spectralAttenuated(tone, {0, 0.5}, {20, 20000}, 0), tone), "spectral gain of 0 dB");

    // 8, 9. Click repair.
    const AudioClip clicks = clickClip();
    hardCheck(std::fabs(spikesRemoved(clicks, std::nullopt, 50).channel(0)[2000] - 0.1) < 0.0001,
              "spike removal");
    hardCheck(
        std::fabs(shortClickRepaired(clicks, {0.04164583333333333, 0.04170833333333333}).channel(0)[2000] -
                  0.1) < 0.0001,
        "short click repair");

    // 10, 11. Band mastering.
    const AudioClip side = sideClip(tone);
    const AudioClip kept = bandMastered(side, std::nullopt, {100, 100, 100}, {0, 0, 0}, 0, false);
    bool close = true;
    for (size_t n = 0; n < side.channel(0).size(); ++n)
        close = close && std::fabs(kept.channel(0)[n] - side.channel(0)[n]) < 0.00001;
    hardCheck(close, "band mastering at full width");
    const AudioClip narrowed = bandMastered(side, std::nullopt, {0, 0, 0}, {0, 0, 0}, 0, false);
    hardCheck(std::all_of(narrowed.channel(0).begin(), narrowed.channel(0).end(),
                          [](float x) { return std::fabs(x) < 0.00001; }) &&
                  narrowed.channel(1) == narrowed.channel(0),
              "band mastering removes the side signal");

    // 12. Selection gain steps.
    SelectionGainState gain;
    hardCheck(gain.gain() == 0 && gain.step() == 0.5, "selection gain starts");
    const std::pair<double, double> steps[] = {{0.1, 2.3}, {0.5, 2.5}, {1, 2.0}};
    for (const auto& [step, expected] : steps) {
        gain.setStep(step);
        const double quantized = std::max(gain.quantized(2.26), -24.0);
        hardCheck(quantized < 12 && std::fabs(quantized - expected) < 0.00001, "selection gain step");
    }
    hardCheck(gain.quantized(-100) == -24 && gain.quantized(100) == 12, "selection gain limits");
}

void fadesAndEnvelopes() {
    const AudioClip hundred = hundredClip();
    for (FadeShape shape : allFadeShapes) {
        const Samples in = hundred.faded(TimeRange{0.2, 0.8}, true, 0.2, shape).channel(0);
        hardCheck(in[20] == 0 && in[19] == 1 && in[39] == 1 && in[40] == 1, "fade in over a range");
        const Samples out = hundred.faded(std::nullopt, false, 0.2, shape).channel(0);
        hardCheck(out[80] == 1 && out[99] == 0, "fade out");
        const Samples limited = hundred.faded(TimeRange{0.2, 0.3}, true, 20, shape).channel(0);
        hardCheck(limited[20] == 0 && limited[29] == 1 && limited[30] == 1, "fade limited to its range");
    }
    const auto point = [](double time, double gain) {
        EnvelopePoint p;
        p.time = time;
        p.gain = gain;
        return p;
    };
    const Samples ramp = hundred.enveloped(std::nullopt, {point(0, 0), point(1, 2)}, false).channel(0);
    hardCheck(ramp[0] == 0 && ramp[99] == 2 && std::fabs(ramp[50] - 1.010101) < 0.00001, "envelope ramp");
    const Samples flat =
        hundred.enveloped(TimeRange{0.2, 0.8}, {point(0, 0.5), point(1, 0.5)}, true).channel(0);
    hardCheck(flat[19] == 1 && flat[80] == 1 && flat[20] == 0.5f && flat[79] == 0.5f,
              "envelope over a range");
}

void offlineEffects() {
    const AudioClip level = levelClip();
    const AudioClip impulse = impulseClip();

    // 18, 19. Compressor.
    const AudioClip compressed =
        effectProcessed(level, effect(EffectKind::compressor,
                                      {{"threshold", -18}, {"ratio", 4}, {"attack", 1}, {"release", 100}}));
    const double left = compressed.channel(0).back(), right = compressed.channel(1).back();
    hardCheck(std::fabs(left - 0.19988145251456874) < 0.001, "compressor response");
    hardCheck(std::fabs(left / right - 2) < 0.0001, "compressor stereo link");
    hardCheck(sameAudio(effectProcessed(level, effect(EffectKind::compressor, {{"ratio", 1}, {"makeup", 0}})),
                        level),
              "compressor at 1:1");

    // 20, 21. Delay.
    const RackEffect echo = effect(EffectKind::delay, {{"time", 20}, {"feedback", 50}, {"mix", 50}});
    const Samples delayed = effectProcessed(impulse, echo).channel(0);
    hardCheck(delayed[0] == 0.5f && delayed[960] == 0.5f && delayed[1920] == 0.25f,
              "delay timing and feedback");
    hardCheck(sameAudio(effectProcessed(impulse, effect(EffectKind::delay, {{"mix", 0}})), impulse),
              "dry delay");

    // 22, 23. Reverb.
    hardCheck(sameAudio(effectProcessed(impulse, effect(EffectKind::reverb, {{"mix", 0}})), impulse),
              "dry reverb");
    const Samples room =
        effectProcessed(impulse, effect(EffectKind::reverb, {{"mix", 50}, {"decay", 1}})).channel(0);
    hardCheck(room[0] == 0.5f && room.size() > 20000 &&
                  std::any_of(room.begin() + 1000, room.begin() + 20001,
                              [](float x) { return std::fabs(x) > 0.0001; }),
              "room reflections");

    // 24, 25. Limiter and high-pass.
    const AudioClip limited =
        effectProcessed(spikyLevelClip(), effect(EffectKind::limiter, {{"ceiling", -3}}));
    for (const Channel& channel : limited.channels)
        hardCheck(
            std::all_of(channel->begin(), channel->end(), [](float x) { return std::fabs(x) <= 0.7079558f; }),
            "limiter ceiling");
    hardCheck(
        std::fabs(effectProcessed(level, effect(EffectKind::highpass, {{"cutoff", 80}})).channel(0).back()) <
            0.0001,
        "high-pass DC rejection");

    // 26-30. Rack rendering.
    hardCheck(rackRendered(impulse, {effect(EffectKind::reverb)}, std::nullopt, 3).channel(0).size() ==
                  192000,
              "reverb tail");
    hardCheck(sameAudio(rackRendered(impulse, {}, std::nullopt, 3), impulse), "empty rack");
    RackEffect off = effect(EffectKind::delay);
    off.enabled = false;
    hardCheck(sameAudio(rackRendered(impulse, {off}, TimeRange{0.1, 0.5}, 3), impulse), "disabled effect");
    const AudioClip selected =
        rackRendered(level, {effect(EffectKind::compressor)}, TimeRange{0.25, 0.75}, 3);
    const Samples& before = level.channel(0);
    const Samples& after = selected.channel(0);
    hardCheck(after.size() == before.size() &&
                  std::equal(before.begin(), before.begin() + 12000, after.begin()) &&
                  std::equal(before.begin() + 36000, before.end(), after.begin() + 36000),
              "rack over a selection");
    const RackEffect limiter = effect(EffectKind::limiter, {{"ceiling", -12}});
    const RackEffect makeup = effect(EffectKind::compressor, {{"makeup", 6}});
    const double a = rackRendered(level, {limiter, makeup}, std::nullopt, 0).channel(0).back();
    const double b = rackRendered(level, {makeup, limiter}, std::nullopt, 0).channel(0).back();
    hardCheck(std::fabs(a - b) > 0.05, "rack order");

    // 31. Every built-in kind stays finite.
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin()) continue;
        for (const Channel& channel : effectProcessed(level, effect(kind)).channels)
            hardCheck(std::all_of(channel->begin(), channel->end(), [](float x) { return std::isfinite(x); }),
                      "finite output");
    }
}

void clipboardEdits() {
    const AudioClip hundred = hundredClip();
    const std::optional<AudioClip> shortened = hundred.removing({0.2, 0.4});
    hardCheck(shortened.has_value() && shortened->frames() == 80, "removal");
    const AudioClip part = hundred.trim({0.2, 0.4});
    const std::optional<AudioClip> restored = shortened->inserting(part, 0.2);
    hardCheck(restored.has_value() && sameAudio(*restored, hundred), "insertion restores the clip");
    hardCheck(!hundred.removing({0, 1}).has_value(), "removing everything is refused");
    hardCheck(!hundred.inserting(impulseClip(), 0).has_value(), "inserting another rate is refused");
}

void coding() {
    RackPreset preset;
    preset.version = 1;
    preset.name = "Test";
    preset.effects = {effect(EffectKind::delay, {{"time", 315}})};
    const std::vector<RackEffect> decoded = jsonRoundTrip(preset);
    hardCheck(!decoded.empty() && decoded[0].value("time") == 315, "rack preset coding");

    const AudioClip impulse = impulseClip();
    const AudioClip echoed =
        effectProcessed(impulse, effect(EffectKind::delay, {{"time", 20}, {"feedback", 50}, {"mix", 50}}));
    EnvelopePoint start, end;
    start.time = 0;
    start.gain = 0;
    end.time = 1;
    end.gain = 1;
    Project project;
    project.name = QStringLiteral("test");
    project.rate = kRate;
    project.original = impulse.channels;
    project.edited = echoed.channels;
    project.rack = preset.effects;
    project.fadeShape = FadeShape::equalPower;
    project.fadeDuration = 0.5;
    project.envelope = std::vector<EnvelopePoint>{start, end};
    project.rackTail = true;
    const Project read = Project::decode(project.encoded());
    hardCheck(read.rack && !read.rack->empty() && read.rack->front().value("time") == 315, "project rack");
    hardCheck(read.fadeShape == FadeShape::equalPower, "project fade shape");
    hardCheck(read.envelope && read.envelope->size() == 2, "project envelope");
    hardCheck(read.rackTail == true, "project rack tail");
}

} // namespace

void effectsSelfTest() {
    catalogueAndStartingPoints();
    {
        const HardCheckFolder folder(makePresetFolder());
        personalPresets(folder.path());
    }
    finishingPresets();
    printLine(
        "PASS: every built-in factory preset is distinct and switches all parameters; finishing presets are "
        "distinct.");

    repairAndGain();
    fadesAndEnvelopes();
    offlineEffects();
    clipboardEdits();
    coding();
    printLine(
        "PASS: four fade shapes and duration limits, editable envelopes, compressor response/stereo linking, "
        "limiter ceiling, delay timing/feedback, room reflections, high-pass DC rejection, rack "
        "bypass/order/selection/tails, clipboard edits, presets and session settings.");
}

} // namespace tq
