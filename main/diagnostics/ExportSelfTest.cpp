// "--test-export": the export path end to end on a one-second stereo tone: every format read
// back, VBR, the Opus and Vorbis quality matrix, file names, corrupt input, the ambisonic mark,
// batch outputs that never overwrite, a failed encode that keeps its destination, and then the
// batch queue through a real studio, rack and LV2 unit.
//
// The user's saved export options are read at entry and written back on every way out, and the
// scratch folder is removed first, also when a hard checkExport ends the process.
#include "main/diagnostics/DiagnosticModes.hpp"

#include "main/analysis/SourceAudioFormat.hpp"
#include "main/audio/clip/NumberText.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/diagnostics/BandEQUnit.hpp"
#include "main/diagnostics/HardCheck.hpp"
#include "main/diagnostics/SelfTestStudio.hpp"
#include "main/export/AudioEncode.hpp"
#include "main/export/AudioExportModel.hpp"
#include "main/export/ExportNaming.hpp"
#include "main/plugins/AudioTool.hpp"
#include "main/workspace/ApplicationSettings.hpp"

#include <QEventLoop>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

namespace tq {

namespace {

// What must happen before the process ends, whichever way it ends: the scratch folder goes, then
// the saved options come back.
std::function<void()>& cleanUp() {
    static std::function<void()> actions;
    return actions;
}

void runCleanUp() {
    if (auto actions = std::exchange(cleanUp(), {})) actions();
}

// A hard condition of these modes: on failure the clean-up runs, then the process ends at once.
void exportHardCheck(bool condition) {
    if (!condition) runCleanUp();
    hardCheck(condition);
}

void checkExport(bool condition, const std::string& message) {
    if (!condition) throw pluginError(message);
}

std::string caseName(AudioExportFormat format) {
    static const char* const names[] = {"wav", "aiff", "caf", "flac", "alac", "aac", "mp3", "opus", "ogg"};
    return names[int(format)];
}

float peakOf(const AudioClip& clip, size_t channel) {
    float peak = 0;
    if (channel >= clip.channelCount()) return 0;
    for (float x : clip.channel(channel))
        peak = std::max(peak, std::fabs(x));
    return peak;
}

double frameSeconds(const AudioClip& clip) {
    return clip.channelCount() ? double(clip.frames()) / clip.rate : 0;
}

std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytesExport(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) throw pluginError("Could not write " + file.string() + ".");
}

AudioExportOptions options(AudioExportFormat format, int bits, int sampleRate) {
    AudioExportOptions value;
    value.format = format;
    value.bits = bits;
    value.sampleRate = sampleRate;
    return value;
}

AudioClip stereoTone() {
    Samples left(48000), right(48000);
    for (size_t n = 0; n < left.size(); ++n) {
        left[n] = float(0.25 * std::sin(double(n) * 0.05759586531581288));
        right[n] = left[n] * 0.5f;
    }
    return AudioClip::fromSamples({std::move(left), std::move(right)}, 48000);
}

// A batch run: the list, the start, and the main loop turning until it ends (60 s at most).
void runBatch(Studio& studio, std::vector<AudioBatchItem> items, bool cancelAtOnce = false) {
    AudioExportModel& model = studio.exportModel();
    model.setItems(items);
    model.startBatch(studio);
    if (cancelAtOnce) model.setCancelRequested(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (model.working() && std::chrono::steady_clock::now() < deadline) {
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
        loop.exec();
    }
    checkExport(!model.working(), "Batch completion timeout");
}

AudioBatchItem clipItem(const char* name, const AudioClip& clip) {
    AudioBatchItem item;
    item.name = QString::fromUtf8(name);
    item.audio = clip;
    return item;
}

void setRack(Studio& studio, const std::vector<RackEffect>& rack) {
    studio.setRack(rack);
    studio.invalidatePreview();
    studio.rackChanged();
}

} // namespace

void batchProcessingSelfTest(const AudioClip& clip, const std::filesystem::path& folder) {
    Studio studio;
    studio.setRecents(std::make_shared<RecentItems>(nullptr));
    openOnlyDocument(studio, QStringLiteral("Original"), clip);
    // The rack is a plain -6 dB held entirely in the band EQ's saved state.
    {
        std::shared_ptr<EffectUnit> unit = makeBandEQUnit(-6);
        setRack(studio, {bandEQEffect(*unit)});
    }
    AudioExportModel& model = studio.exportModel();
    AudioExportOptions floatWav = model.options();
    floatWav.bits = 32;
    floatWav.dither = false;
    model.setOptions(floatWav);
    model.setFolder(QString::fromStdString(folder.string()));
    model.setBatch(true);

    AudioBatchItem missing;
    missing.name = QStringLiteral("missing.wav");
    missing.url = QString::fromStdString((folder / "missing.wav").string());
    runBatch(studio, {clipItem("first.wav", clip), clipItem("second.wav", clip), missing});
    const auto& items = model.items();
    checkExport(model.completed() == 3 && items.size() == 3 && items[0].result == QStringLiteral("Done") &&
              items[1].result == QStringLiteral("Done") &&
              items[2].result.startsWith(QStringLiteral("Failed")) && studio.rack().size() == 1,
          "Batch continues after failure and retains rack");
    exportHardCheck(items[0].output.has_value() && items[1].output.has_value());
    const AudioClip first = AudioClip::read(items[0].output->toStdString());
    const AudioClip second = AudioClip::read(items[1].output->toStdString());
    exportHardCheck(first.frames() >= 201 && second.frames() >= 201);
    bool identical = first.channelCount() == second.channelCount();
    for (size_t c = 0; identical && c < first.channelCount(); ++c)
        identical = first.channel(c) == second.channel(c);
    checkExport(identical, "Fresh plug-in instances must give identical independent renders");
    checkExport(std::fabs(first.channel(0)[200] - clip.channel(0)[200] * 0.5011872) < 0.001,
          "Captured AU gain applied to batch");

    runBatch(studio, {clipItem("cancelled.wav", clip)}, true);
    checkExport(model.completed() == 0 && studio.rack().size() == 1,
          "Cancellation retains rack and skips queued files");

    runBatch(studio, {clipItem("success.wav", clip)});
    bool unchanged = studio.active().clip.channelCount() == clip.channelCount();
    for (size_t c = 0; unchanged && c < clip.channelCount(); ++c)
        unchanged = studio.active().clip.channel(c) == clip.channel(c);
    checkExport(model.items().at(0).result == QStringLiteral("Done") && studio.rack().empty() && unchanged,
          "Successful batch clears rack but leaves documents unchanged");
    exportHardCheck(model.items().at(0).output.has_value());

    model.setAllFormats(true);
    AudioExportOptions high = model.options();
    high.sampleRate = 96000;
    model.setOptions(high);
    RackEffect compressor(EffectKind::compressor);
    compressor.values["ratio"] = 1.0;
    compressor.values["makeup"] = 0.0;
    setRack(studio, {compressor});
    runBatch(studio, {clipItem("all-formats.wav", clip)});
    checkExport(model.items().at(0).result == QStringLiteral("Done · 9 formats") && studio.rack().empty(),
          "All formats batch completes and clears rack");
    exportHardCheck(model.items().at(0).output.has_value());

    std::vector<std::filesystem::path> written;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("all-formats_", 0) == 0) written.push_back(entry.path());
    std::set<std::string> extensions;
    for (const auto& path : written)
        extensions.insert(path.extension().string());
    checkExport(written.size() == 9 && extensions.size() == 8,
          "All formats includes both AAC and ALAC m4a without overwrite");
    for (const auto& path : written) {
        const AudioClip decoded = AudioClip::read(path);
        checkExport(std::fabs(frameSeconds(decoded) - 1) < 0.1, "Every all-formats export is readable");
    }
    printLine(
        "PASS: actual batch queue, captured AU state, fresh instances, failure continuation, cancellation "
        "and rack clearing.");
}

namespace {

void exportChecks(const std::filesystem::path& folder) {
    const AudioClip tone = stereoTone();

    // 1. Every format, read back at the asked rate, with both channels, its length and its level.
    for (const AudioExportFormat format : allAudioExportFormats) {
        std::string name(rawValue(format));
        std::replace(name.begin(), name.end(), '/', '-');
        const std::filesystem::path file = folder / (name + "." + std::string(ext(format)));
        encodeAudio(tone, SpatialFormat::discrete, options(format, 24, 44100), file);
        const AudioClip decoded = AudioClip::read(file);
        const double expectedRate = format == AudioExportFormat::opus ? 48000 : 44100;
        checkExport(decoded.rate == expectedRate && decoded.channelCount() == 2 &&
                  std::fabs(frameSeconds(decoded) - 1) < 0.1,
              "Export roundtrip: " + caseName(format));
        const float peak = peakOf(decoded, 0);
        checkExport(peak > 0.15f && peak < 0.4f, "Export amplitude: " + caseName(format));
        if (!lossy(format)) {
            const SourceAudioFormat source = SourceAudioFormat::read(file);
            if (format == AudioExportFormat::wav || format == AudioExportFormat::aiff ||
                format == AudioExportFormat::caf)
                checkExport(source.bits == 24, "PCM precision");
        }
    }

    // 2. Variable bit rate.
    for (const AudioExportFormat format : {AudioExportFormat::mp3, AudioExportFormat::aac}) {
        AudioExportOptions vbr = options(format, 24, 0);
        vbr.vbr = true;
        encodeAudio(tone, SpatialFormat::discrete, vbr, folder / ("vbr." + std::string(ext(format))));
    }

    // 3. Opus and Vorbis: quality, mono mix and their rates.
    for (const AudioExportFormat format : {AudioExportFormat::opus, AudioExportFormat::ogg}) {
        for (const bool mono : {false, true}) {
            for (const bool high : {false, true}) {
                AudioExportOptions quality = options(format, 24, 96000);
                quality.bitrate = high ? 320 : 32;
                quality.vbr = high;
                quality.channels = mono ? kMonoMix : kKeepChannels;
                quality.vorbisQuality = high ? 10 : 0;
                const std::string extension(ext(format));
                const std::filesystem::path file =
                    folder / ("quality-" + extension + "-" + (mono ? "true" : "false") + "-" +
                              (high ? "true" : "false") + "." + extension);
                encodeAudio(tone, SpatialFormat::discrete, quality, file);
                const AudioClip decoded = AudioClip::read(file);
                printLine(("CHECK: " + caseName(format) + " mono=" + (mono ? "true" : "false") + " high=" +
                           (high ? "true" : "false") + " channels=" + std::to_string(decoded.channelCount()) +
                           " rate=" + numberText(decoded.rate) +
                           " duration=" + numberText(frameSeconds(decoded)))
                              .c_str());
                checkExport(decoded.channelCount() == (mono ? 1u : 2u) &&
                          std::fabs(frameSeconds(decoded) - 1) < 0.01,
                      "Opus/Vorbis quality, mono and duration");
                checkExport(decoded.rate == (format == AudioExportFormat::opus ? 48000 : 96000),
                      "Codec sample rate");
                checkExport(readBytes(file).substr(0, 4) == "OggS", "Real Ogg container");
            }
        }
    }

    // 4 and 5. Names: quality, rate and a stamp to the minute; compressed names give the real rate.
    const ExportDate date = std::chrono::system_clock::from_time_t(1792841400);
    const AudioExportOptions named = options(AudioExportFormat::wav, 24, 0);
    const std::string a = exportFilename("filename.wav", named, 48000, date, 1);
    const std::string b = exportFilename("filename.wav", named, 48000, date + std::chrono::seconds(1), 1);
    checkExport(a.find("filename_24bit_48kHz_") != std::string::npos && a == b,
          "Quality and minute precision filenames");
    checkExport(a.size() >= 20 && std::regex_match(a.substr(a.size() - 20),
                                             std::regex(R"(^\d{4}-\d{2}-\d{2}_\d{2}-\d{2}\.wav$)")),
          "No seconds in filenames");
    const std::string compressed =
        exportFilename("filename.wav", options(AudioExportFormat::opus, 24, 0), 44100, date, 1);
    checkExport(compressed.find("256kbps_48kHz") != std::string::npos,
          "Compressed filenames describe actual output");

    // 6. Corrupt input is refused.
    writeBytesExport(folder / "corrupt.ogg", "bad input");
    bool refused = false;
    try {
        AudioClip::read(folder / "corrupt.ogg");
    } catch (const std::exception&) {
        refused = true;
    }
    exportHardCheck(refused);

    // 7. The ambisonic identity survives a WAV export.
    const AudioClip ambisonic({tone.channels[0], tone.channels[0], tone.channels[0], tone.channels[0]},
                              48000);
    encodeAudio(ambisonic, SpatialFormat::sn3d, options(AudioExportFormat::wav, 32, 0), folder / "ambi.wav");
    checkExport(readSpatialTag(folder / "ambi.wav") == SpatialFormat::sn3d, "Ambisonic identity retained");

    // 8. Two outputs of one name never overwrite each other.
    const AudioExportOptions floatWav = options(AudioExportFormat::wav, 32, 0);
    const std::filesystem::path output1 = exportBatchOutput(tone, SpatialFormat::discrete, floatWav, folder,
                                                            "same.wav", std::chrono::system_clock::now());
    const std::string bytes1 = readBytes(output1);
    const AudioClip attenuated = tone.processed(std::nullopt, "Gain", -6.0);
    const std::filesystem::path output2 = exportBatchOutput(
        attenuated, SpatialFormat::discrete, floatWav, folder, "same.wav", std::chrono::system_clock::now());
    checkExport(output1 != output2 && readBytes(output1) == bytes1, "Batch cannot overwrite an earlier output");
    const AudioClip second = AudioClip::read(output2);
    checkExport(second.frames() > 27 && std::fabs(second.channel(0)[27] - tone.channel(0)[27] * 0.5011872) < 0.0001,
          "Independent file processing");

    // 9. A failed encode keeps what was at the destination.
    writeBytesExport(folder / "protected.wav", "keep");
    AudioClip clipping = tone;
    Samples left = tone.channel(0);
    left[0] = 2.0f;
    clipping.channels[0] = std::make_shared<const Samples>(std::move(left));
    bool failed = false;
    try {
        encodeAudio(clipping, SpatialFormat::discrete, options(AudioExportFormat::wav, 24, 0),
                    folder / "protected.wav");
    } catch (const std::exception&) {
        failed = true;
    }
    exportHardCheck(failed);
    checkExport(readBytes(folder / "protected.wav") == "keep", "Failed encode preserves destination");

    // 10. The batch queue.
    batchProcessingSelfTest(tone, folder);
}

} // namespace

void audioExportSelfTest() {
    QSettings& settings = applicationSettings();
    const QString key = QString::fromUtf8(kAudioExportOptionsKey);
    const QVariant saved = settings.value(key);
    const auto restoreOptions = [&settings, key, saved] {
        if (saved.isValid())
            settings.setValue(key, saved);
        else
            settings.remove(key);
        settings.sync();
    };
    std::filesystem::path folder;
    try {
        folder = scratchDirectory();
    } catch (...) {
        restoreOptions();
        throw;
    }
    cleanUp() = [folder, restoreOptions] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        restoreOptions();
    };
    try {
        exportChecks(folder);
    } catch (...) {
        runCleanUp();
        throw;
    }
    runCleanUp();
    printLine("PASS: WAV, AIFF, CAF, FLAC, ALAC, AAC, MP3, Opus, Ogg Vorbis, minute-stamped quality "
              "filenames, VBR, "
              "sample-rate conversion, amplitude, ambisonic tags and non-overwriting batch output.");
}

} // namespace tq
