// "spatial-edges", "preset-boundaries", "project-codec", "grid-edges" and "music-invalid": value
// types and codecs at their edges: lossless ambisonic round trips and refused channel counts,
// every built-in parameter against hostile values and every factory preset through JSON, a
// project under both extensions and refused when cut short, the bars-and-beats grid at extreme
// tempos and signatures, and the time/pitch transform's limits.
#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/model/EffectCoding.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/audio/model/EffectStartingPoint.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/qa/QASuites.hpp"
#include "main/documents/Project.hpp"
#include "main/musical/MusicalGrid.hpp"
#include "main/musical/MusicalTransform.hpp"
#include "main/waveform/Cue.hpp"

#include <cmath>
#include <limits>

namespace tq {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

QAOutcome spatialEdges(QARun& run) {
    QAChecks& checks = run.checks;
    for (std::int64_t n : {4, 9, 16}) {
        const AudioClip fixture = qaClip(129, n, 48000);
        const AudioClip n3d = spatialConverted(fixture, SpatialFormat::sn3d, SpatialFormat::n3d);
        const AudioClip back = spatialConverted(n3d, SpatialFormat::n3d, SpatialFormat::sn3d);
        checks.check(qaWithin(fixture, back, 1e-6f), "spatial-" + std::to_string(n) + "-roundtrip");
        checks.check(qaEqual(spatialConverted(fixture, SpatialFormat::sn3d, SpatialFormat::sn3d), fixture),
                     "spatial-" + std::to_string(n) + "-identity");
    }
    const AudioClip first = qaClip(129, 4, 48000);
    const AudioClip acn = spatialConverted(first, SpatialFormat::fuma, SpatialFormat::sn3d);
    checks.check(qaWithin(first, spatialConverted(acn, SpatialFormat::sn3d, SpatialFormat::fuma), 1e-6f),
                 "fuma-roundtrip");
    for (std::int64_t n : {1, 2, 3, 5, 6, 8, 10, 15}) {
        const AudioClip clip = qaClip(128, n, 48000);
        checks.check(qaThrows([&] { spatialConverted(clip, SpatialFormat::sn3d, SpatialFormat::n3d); }),
                     "invalid-ambisonic-channels-" + std::to_string(n));
    }
    return QAOutcome::completed;
}

QAOutcome presetBoundaries(QARun& run) {
    QAChecks& checks = run.checks;
    for (EffectKind kind : EffectKind::allCases()) {
        if (kind.isPlugin()) continue;
        const std::vector<EffectParameter>& table = EffectKind::parameterCache()[kind.tag()];
        hardCheck(!table.empty());
        const std::string display(kind.rawValue());
        for (const EffectParameter& parameter : table) {
            for (double value :
                 {kNaN, kInfinity, -kInfinity, -1e100, 1e100, parameter.range.lower, parameter.range.upper}) {
                const double legal = parameter.normalized(value);
                checks.check(std::isfinite(legal) && parameter.range.contains(legal),
                             display + "-" + parameter.id + "-normalization-" + numberText(value));
            }
        }
        for (const EffectStartingPoint& point : kind.startingPoints()) {
            RackPreset preset;
            preset.version = 1;
            preset.name = point.name;
            preset.effects = {RackEffect(kind, point.values)};
            const std::string text = encodeJson(preset).dump();
            const nlohmann::json object = nlohmann::json::parse(text);
            const RackPreset decoded = decodeRackPreset(JsonContainer(object));
            checks.check(decoded.effects == preset.effects,
                         "preset-" + display + "-" + point.name + "-roundtrip");
        }
    }
    return QAOutcome::completed;
}

Cue cue(double time, const char* name) {
    Cue marker;
    marker.id = Uuid::random();
    marker.time = time;
    marker.name = QString::fromUtf8(name);
    return marker;
}

QAOutcome projectCodec(QARun& run) {
    QAChecks& checks = run.checks;
    for (const char* extension : {"brdlwk", "marrow"}) {
        for (std::int64_t channels : {1, 2, 6, 16}) {
            const AudioClip original = qaClip(1025, channels, 48000);
            const AudioClip edited = original.processed(std::nullopt, "Gain", -3);
            Project project;
            project.name = QString::fromUtf8("\u00e9 \u97f3 / project");
            project.rate = 48000;
            project.original = original.channels;
            project.edited = edited.channels;
            project.rack = std::vector<RackEffect>{RackEffect(EffectKind::delay)};
            project.markers = std::vector<Cue>{cue(0, "start"), cue(original.duration(), "end")};
            const std::vector<std::uint8_t> bytes = project.encoded();

            const std::filesystem::path file =
                run.folder / ("project-" + std::to_string(channels) + "." + extension);
            writeFileAtomically(file.string(),
                                std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            const std::vector<std::uint8_t> stored = qaReadFile(file);
            const Project decoded = Project::decode(stored);
            const std::string prefix = std::string("project-") + extension + "-" + std::to_string(channels);
            checks.check(qaEqual(AudioClip(decoded.original, 48000), original) &&
                             qaEqual(AudioClip(decoded.edited, 48000), edited) &&
                             decoded.name == project.name && decoded.markers &&
                             *decoded.markers == *project.markers,
                         prefix + "-codec-exact");
            const std::vector<std::uint8_t> half(bytes.begin(),
                                                 bytes.begin() + std::ptrdiff_t(bytes.size() / 2));
            checks.check(qaThrows([&] { Project::decode(half); }), prefix + "-truncation-rejected");
        }
    }
    return QAOutcome::completed;
}

QAOutcome gridEdges(QARun& run) {
    QAChecks& checks = run.checks;
    for (double tempo : {20.0, 120.0, 400.0})
        for (std::int64_t beats : {1, 3, 7, 16})
            for (std::int64_t unit : {2, 4, 8, 16})
                for (std::int64_t division : {1, 16, 64}) {
                    MusicalGrid grid;
                    grid.bpm = tempo;
                    grid.beats = beats;
                    grid.denominator = unit;
                    grid.division = division;
                    grid.origin = 0;
                    grid.enabled = false;
                    grid.snap = false;
                    grid.swing = 0.66;
                    const std::string p = "grid-" + numberText(tempo) + "-" + std::to_string(beats) + "-" +
                                          std::to_string(unit) + "-" + std::to_string(division);
                    checks.check(grid.valid() && std::isfinite(grid.nearest(123.45)), p + "-finite");
                    checks.check(grid.ticks(0, 36000, 800).size() < 1000, p + "-bounded");
                }
    for (double tempo : {kNaN, kInfinity, -1.0, 0.0, 19.9, 400.1}) {
        MusicalGrid grid;
        grid.bpm = tempo;
        grid.beats = 4;
        grid.denominator = 4;
        grid.division = 16;
        grid.swing = 0;
        checks.check(!grid.valid(), "invalid-bpm-" + numberText(tempo));
    }
    return QAOutcome::completed;
}

QAOutcome musicInvalid(QARun& run) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(1025, 2, 48000);
    for (double speed : {kNaN, kInfinity, 0.0, -1.0, 0.24, 4.01})
        checks.check(qaThrows([&] { musicalTransform(fixture, speed, 0, true); }),
                     "reject-speed-" + numberText(speed));
    for (double cents : {kNaN, kInfinity, -2401.0, 2401.0})
        checks.check(qaThrows([&] { musicalTransform(fixture, 1, cents, true); }),
                     "reject-cents-" + numberText(cents));
    const AudioClip six = qaClip(128, 6, 48000);
    checks.check(qaThrows([&] { musicalTransform(six, 1.2, 0, true); }), "reject-multichannel-pitch");
    checks.check(qaEqual(musicalTransform(fixture, 1, 0, true), fixture), "zero-transform-bit-exact");
    return QAOutcome::completed;
}

} // namespace

std::vector<QASuiteEntry> qaValueSuites() {
    return {
        {"spatial-edges", spatialEdges},
        {"preset-boundaries", presetBoundaries},
        {"project-codec", projectCodec},
        {"grid-edges", gridEdges},
    };
}

std::vector<QASuiteEntry> qaMusicSuites() {
    return {{"music-invalid", musicInvalid}};
}

} // namespace tq
