// "export-<key>": a short stereo clip through the production export path into a file whose name
// holds an accented letter, a space and a CJK character, read back with the importer: its shape,
// finite samples and, for lossless formats, its samples within the 24-bit step.
#include "main/diagnostics/qa/QASuites.hpp"
#include "main/export/AudioEncode.hpp"

#include <cmath>
#include <map>

namespace tq {

namespace {

QAOutcome exportFormat(QARun& run, const std::string& key, AudioExportFormat format) {
    QAChecks& checks = run.checks;
    const AudioClip fixture = qaClip(4800, 2, 48000);
    AudioExportOptions options;
    options.format = format;
    options.bits = 24;
    options.sampleRate = 0;
    options.bitrate = 256;
    options.vbr = false;
    options.dither = false;
    options.normalize = false;
    options.channels = kKeepChannels;
    options.vorbisQuality.reset();

    const std::filesystem::path file = run.folder / ("r\u00e9sultat \u97f3." + std::string(ext(format)));
    encodeAudio(fixture, SpatialFormat::discrete, options, file);
    const AudioClip decoded = AudioClip::read(file);

    checks.check(decoded.channelCount() == 2 && decoded.rate == 48000 &&
                     std::fabs(decoded.duration() - fixture.duration()) < 0.15,
                 "export-" + key + "-shape");
    bool finite = true;
    for (const Channel& channel : decoded.channels)
        for (float sample : *channel)
            finite = finite && std::isfinite(sample);
    checks.check(finite, "export-" + key + "-finite");
    if (lossy(format)) return QAOutcome::completed;
    checks.check(decoded.frames() == fixture.frames() && qaWithin(decoded, fixture, 1e-6f),
                 "export-" + key + "-lossless-tolerance");
    return QAOutcome::completed;
}

} // namespace

std::vector<QASuiteEntry> qaExportSuites() {
    const std::pair<const char*, AudioExportFormat> keys[] = {
        {"wav", AudioExportFormat::wav},   {"aiff", AudioExportFormat::aiff}, {"caf", AudioExportFormat::caf},
        {"flac", AudioExportFormat::flac}, {"alac", AudioExportFormat::alac}, {"aac", AudioExportFormat::aac},
        {"mp3", AudioExportFormat::mp3},   {"opus", AudioExportFormat::opus}, {"ogg", AudioExportFormat::ogg},
    };
    std::vector<QASuiteEntry> entries;
    for (const auto& [key, format] : keys) {
        const std::string name = key;
        const AudioExportFormat chosen = format;
        entries.push_back(
            {"export-" + name, [name, chosen](QARun& run) { return exportFormat(run, name, chosen); }});
    }
    return entries;
}

} // namespace tq
