// The thirteenth member of "--self-test": FuMa/ACN conversion and its round trip, third-order
// SN3D/N3D gains, first-order encoding directions, the monitoring mix's orientation, a 16-channel
// float WAV with its "tqaf" chunk, the spatial format and markers through the project coding, and
// marker, region and envelope edits through one Studio.
//
// The only trace outside the process is the scratch WAV in its own folder; the folder goes on
// every way out, also when a hard check ends the process (the check names itself on standard
// error first, so a failure in the chain can be found).
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/audio/clip/WaveChunk.hpp"
#include "main/audio/dsp/AudioReport.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/documents/Project.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/studio/SamplePeak.hpp"
#include "main/studio/Studio.hpp"
#include "main/waveform/Cue.hpp"

#include <QTimer>
#include <QUuid>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace tq {

namespace {

std::function<void()>& spatialCleanUp() {
    static std::function<void()> actions;
    return actions;
}

void runSpatialCleanUp() {
    if (auto actions = std::exchange(spatialCleanUp(), {})) actions();
}

// A failed check removes the scratch folder, says which check failed, and ends the process.
void requireSpatial(bool condition, const char* what) {
    if (condition) return;
    runSpatialCleanUp();
    std::fprintf(stderr, "Spatial check failed: %s\n", what);
    std::fflush(stderr);
    hardCheck(false);
}

bool nearSpatial(double a, double b) {
    return std::abs(a - b) <= 1e-6;
}

AudioClip clipOf(std::vector<Samples> channels, double rate) {
    std::vector<Channel> shared;
    for (Samples& samples : channels)
        shared.push_back(std::make_shared<const Samples>(std::move(samples)));
    return AudioClip(std::move(shared), rate);
}

float sample(const AudioClip& clip, size_t channel, size_t index) {
    return (*clip.channels[channel])[index];
}

std::vector<double> times(const std::vector<Cue>& markers) {
    std::vector<double> out;
    for (const Cue& marker : markers)
        out.push_back(marker.time);
    return out;
}

Cue marker(double time, const char* name, const char* notes = "") {
    Cue cue;
    cue.time = time;
    cue.name = QString::fromUtf8(name);
    cue.notes = QString::fromUtf8(notes);
    return cue;
}

Session markerDocument(const char* name, std::vector<Cue> markers) {
    Session document;
    document.name = QString::fromUtf8(name);
    document.original = clipOf({Samples(96000, 0.1f)}, 48000);
    document.clip = document.original;
    document.markers = std::move(markers);
    return document;
}

void spatialChecks(const std::filesystem::path& folder) {
    const AudioClip fuma = clipOf({{0.1f, 0.2f}, {0.3f, 0.4f}, {0.5f, 0.6f}, {0.7f, 0.8f}}, 48000);
    std::vector<Samples> sixteen;
    for (int k = 0; k < 16; ++k)
        sixteen.push_back({float(k + 1) / 10.0f, float(k + 1) / 20.0f});
    const AudioClip higher = clipOf(sixteen, 48000);
    const AudioClip mono = clipOf({{1.0f, 0.0f, -1.0f}}, 48000);
    const AudioClip pair = clipOf({{0.1f, 0.9f, 0.2f}, {0.8f, 0.2f, -0.7f}}, 48000);
    const std::vector<Cue> cues{marker(1, "A", "Room tone"), marker(3, "B"), marker(6, "C")};

    // 1: FuMa to ACN and back.
    const AudioClip acn = spatialConverted(fuma, SpatialFormat::fuma, SpatialFormat::sn3d);
    requireSpatial(nearSpatial(sample(acn, 0, 0), 0.14142136), "FuMa W gain");
    requireSpatial(sample(acn, 1, 0) == sample(fuma, 2, 0) && sample(acn, 2, 0) == sample(fuma, 3, 0) &&
                sample(acn, 3, 0) == sample(fuma, 1, 0),
            "ACN channel order");
    const AudioClip back = spatialConverted(acn, SpatialFormat::sn3d, SpatialFormat::fuma);
    for (size_t c = 0; c < 4; ++c)
        for (size_t i = 0; i < 2; ++i)
            requireSpatial(nearSpatial(sample(back, c, i), sample(fuma, c, i)), "FuMa round trip");

    // 2: third-order gains between SN3D and N3D.
    const AudioClip n3d = spatialConverted(higher, SpatialFormat::sn3d, SpatialFormat::n3d);
    const AudioClip again = spatialConverted(n3d, SpatialFormat::n3d, SpatialFormat::sn3d);
    for (size_t k = 0; k < 16; ++k) {
        const double order = std::floor(std::sqrt(double(k)));
        requireSpatial(nearSpatial(sample(n3d, k, 0), std::sqrt(2 * order + 1) * sample(higher, k, 0)), "N3D gain");
        requireSpatial(nearSpatial(sample(again, k, 0), sample(higher, k, 0)), "SN3D round trip");
    }

    // 3: sixteen channels are no first order.
    bool refused = false;
    try {
        (void)spatialConverted(higher, SpatialFormat::sn3d, SpatialFormat::fuma);
    } catch (const std::exception&) {
        refused = true;
    }
    requireSpatial(refused, "16 channels to FuMa refused");

    // 4: first-order directions.
    const AudioClip front = encodedFOA(mono, 0, 0);
    const AudioClip left = encodedFOA(mono, 90, 0);
    const AudioClip up = encodedFOA(mono, 0, 90);
    requireSpatial(sample(front, 3, 0) == 1.0f && sample(front, 1, 0) == 0.0f, "front direction");
    requireSpatial(sample(left, 1, 0) == 1.0f, "left direction");
    requireSpatial(sample(up, 2, 0) == 1.0f, "up direction");

    // 5: a source on the left is louder in the left monitor channel.
    const AudioClip monitor = stereoMonitor(left, SpatialFormat::sn3d);
    requireSpatial(monitor.channelCount() == 2 && sample(monitor, 0, 0) > sample(monitor, 1, 0),
            "monitor orientation");

    // 6: sixteen channels through a float WAV with the spatial tag.
    const std::filesystem::path file =
        folder / ("spatial-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString() + ".wav");
    higher.writeWav(file, true, std::string(rawValue(SpatialFormat::n3d)), AudioClip::WavWrite::inPlace);
    const AudioClip read = AudioClip::read(file);
    requireSpatial(read.channelCount() == 16, "16-channel read");
    for (size_t k = 0; k < 16; ++k)
        requireSpatial(*read.channels[k] == *higher.channels[k], "16-channel samples");
    const std::optional<std::vector<uint8_t>> chunk = smallWaveChunk(file, "tqaf");
    requireSpatial(chunk.has_value(), "tqaf chunk present");
    const QByteArray bytes(reinterpret_cast<const char*>(chunk->data()), qsizetype(chunk->size()));
    const QString tag = QString::fromUtf8(bytes);
    requireSpatial(tag.toUtf8() == bytes, "tqaf chunk is UTF-8");
    requireSpatial(spatialFormatFromRawValue(tag.toStdString()) == SpatialFormat::n3d, "tqaf chunk names N3D");

    // 7: no integrated loudness for two frames of four channels.
    requireSpatial(!AudioReport::measure(fuma).integrated.has_value(), "short ambisonic loudness absent");

    // 8: marker arithmetic.
    requireSpatial(times(Cue::cropped(cues, {2, 7})) == std::vector<double>{1, 4}, "markers cropped");
    requireSpatial(times(Cue::removing(cues, {2, 4})) == std::vector<double>{1, 4}, "markers removed");
    requireSpatial(times(Cue::inserting(cues, 2, 2)) == std::vector<double>{1, 5, 8}, "markers inserted");

    // 9: the spatial format and the markers through the project coding.
    Project project;
    project.name = QStringLiteral("Spatial");
    project.rate = 48000;
    project.original = higher.channels;
    project.edited = higher.channels;
    project.spatialFormat = SpatialFormat::sn3d;
    project.markers = cues;
    const std::vector<std::uint8_t> encoded = project.encoded();
    const Project decoded = Project::decode(encoded);
    requireSpatial(decoded.spatialFormat == SpatialFormat::sn3d, "project spatial format");
    requireSpatial(decoded.markers && !decoded.markers->empty() &&
                decoded.markers->front().notes == QStringLiteral("Room tone"),
            "project marker notes");

    // 10: markers follow a trim, its undo and its redo.
    Studio studio;
    studio.timer()->stop();
    studio.setSessions(
        {markerDocument("markers", {marker(0.25, "Before"), marker(1.25, "Inside", "Keep note")})});
    studio.setSelection(TimeRange{0.5, 1.5});
    studio.trim();
    requireSpatial(studio.active().markers.size() == 1 && nearSpatial(studio.active().markers[0].time, 0.75),
            "trim keeps marker");
    studio.undo();
    requireSpatial(studio.active().markers.size() == 2 &&
                studio.active().markers[1].notes == QStringLiteral("Keep note"),
            "undo restores markers");
    studio.redo();
    requireSpatial(studio.active().markers.size() == 1 && nearSpatial(studio.active().markers[0].time, 0.75),
            "redo trims again");

    // 11: the sample peak of one channel, not of the loudest one.
    const std::optional<SamplePeak> whole = samplePeak(pair, std::nullopt, 1);
    requireSpatial(whole && whole->frame == 0 && whole->value == 0.8f, "channel peak over the clip");
    const std::optional<SamplePeak> later = samplePeak(pair, TimeRange{1.5 / 48000, 3.5 / 48000}, 1);
    requireSpatial(later && later->frame == 2 && later->value == 0.7f, "channel peak over frames 1 and 2");

    // 12: marker regions.
    studio.setSessions({markerDocument("regions", {marker(0.25, "A"), marker(1.25, "B")})});
    studio.selectMarkerRegion(0.5);
    requireSpatial(studio.selection() && nearSpatial(studio.selection()->lower, 0.25) &&
                nearSpatial(studio.selection()->upper, 1.25),
            "region between markers");
    studio.selectMarkerRegion(1.25);
    requireSpatial(studio.selection() && nearSpatial(studio.selection()->lower, 1.25) &&
                nearSpatial(studio.selection()->upper, 2.0),
            "region to the end");

    // 13: the envelope reversed.
    std::vector<EnvelopePoint> points(3);
    points[0].time = 0, points[0].gain = 0;
    points[1].time = 0.25, points[1].gain = 0.5;
    points[2].time = 1.0, points[2].gain = 1.0;
    studio.setEnvelopePoints(points);
    studio.reverseEnvelopeShape();
    const std::vector<EnvelopePoint>& reversed = studio.envelopePoints();
    requireSpatial(reversed.size() == 3, "envelope points kept");
    const double wantTimes[] = {0, 0.75, 1.0};
    const double wantGains[] = {1.0, 0.5, 0.0};
    for (size_t i = 0; i < 3; ++i)
        requireSpatial(nearSpatial(reversed[i].time, wantTimes[i]) && nearSpatial(reversed[i].gain, wantGains[i]),
                "envelope reversed");
}

} // namespace

void spatialSelfTest() {
    const std::filesystem::path folder = scratchDirectory();
    spatialCleanUp() = [folder] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    };
    try {
        spatialChecks(folder);
    } catch (...) {
        runSpatialCleanUp();
        throw;
    }
    runSpatialCleanUp();
    printLine("PASS: FuMa/ACN conversion, 3rd-order SN3D/N3D gain and roundtrip, FOA cardinal directions, "
              "monitoring orientation, 16-channel WAV, format tags, marker edits and notes persistence.");
}

} // namespace tq
