#include "main/export/ExportNaming.hpp"

#include "encoders/common/FileWrites.hpp"
#include "main/audio/clip/AtomicFile.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/clip/Uuid.hpp"
#include "main/export/AudioEncode.hpp"

#include <QMimeDatabase>

#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>

namespace tq {

namespace {

// The "%g" conversion (six significant digits, no trailing zeros), without the C locale.
std::string shortNumber(double value) {
    char buffer[64];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (status != std::errc()) return "0";
    return std::string(buffer, end);
}

std::string baseName(std::string name) {
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const std::filesystem::path path(name);
    std::string last = path.filename().string();
    // A leading dot is part of the name, not an extension (".hidden" stays whole).
    const auto dot = last.rfind('.');
    if (dot != std::string::npos && dot > 0) last.erase(dot);
    return last;
}

std::string qualityToken(const AudioExportOptions& options) {
    switch (options.format) {
    case AudioExportFormat::wav:
    case AudioExportFormat::aiff:
    case AudioExportFormat::caf:
    case AudioExportFormat::flac:
    case AudioExportFormat::alac:
        return std::to_string(options.depth()) + "bit" + (options.floatOutput() ? "float" : "");
    case AudioExportFormat::mp3:
        if (options.vbr) return "VBRq2";
        [[fallthrough]];
    case AudioExportFormat::aac:
    case AudioExportFormat::opus:
        return std::to_string(options.bitrate) + "kbps" + (options.vbr ? "_VBR" : "");
    case AudioExportFormat::ogg:
        return "q" + shortNumber(options.effectiveVorbisQuality());
    }
    return {};
}

std::string dateStamp(ExportDate date) {
    const std::time_t seconds =
        std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
    std::tm local{};
    ::tzset();
    if (!::localtime_r(&seconds, &local)) return "0000-00-00_00-00";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d_%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min);
    return buffer;
}

// The extensions a file of the format may carry, the format's own first.
QStringList typeExtensions(AudioExportFormat format) {
    const QString own = QString::fromUtf8(ext(format).data(), qsizetype(ext(format).size()));
    if (format == AudioExportFormat::wav) return {own, QStringLiteral("wave")};
    if (format == AudioExportFormat::aiff) return {own, QStringLiteral("aif")};
    return {own};
}

// Whether `extension` (lower case) names an audio file: one the export writes, or one of the
// desktop's audio types.
bool isAudioExtension(const QString& extension) {
    for (AudioExportFormat format : allAudioExportFormats)
        if (typeExtensions(format).contains(extension)) return true;
    return QMimeDatabase()
        .mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension)
        .name()
        .startsWith(QLatin1String("audio/"));
}

} // namespace

QString exportSavePath(const QString& chosen, AudioExportFormat format) {
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    const QString folder = chosen.left(slash + 1);
    QString name = chosen.mid(slash + 1);
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    const QStringList accepted = typeExtensions(format);
    // A leading dot is part of the name, not an extension (".hidden" stays whole).
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) {
        const QString extension = name.mid(dot + 1).toLower();
        if (accepted.contains(extension)) return folder + name;
        if (isAudioExtension(extension)) name.truncate(dot);
    }
    return folder + name + QLatin1Char('.') + accepted.front();
}

std::string exportFilename(const std::string& name, const AudioExportOptions& options, double sourceRate,
                           ExportDate date, int index) {
    std::string tail;
    if (index != 1) tail += "_" + std::to_string(index);
    tail += "_" + qualityToken(options);
    tail += "_" + shortNumber(double(options.outputRate(sourceRate)) / 1000) + "kHz";
    tail += "_" + dateStamp(date);
    tail += "." + std::string(ext(options.format));
    // A long source name is shortened so that the whole name fits the file system's limit in bytes
    // (a character is never split); what tells the files apart stays whole.
    const std::size_t room = tail.size() < NAME_MAX ? NAME_MAX - tail.size() : 0;
    return files::cutUtf8(baseName(name), room) + tail;
}

std::filesystem::path exportBatchOutput(const AudioClip& clip, SpatialFormat spatial,
                                        const AudioExportOptions& options,
                                        const std::filesystem::path& folder, const std::string& name,
                                        ExportDate date) {
    const std::filesystem::path temporary =
        folder / (".Tonquill-" + Uuid::random().text() + "." + std::string(ext(options.format)));
    struct RemoveTemporary {
        const std::filesystem::path& path;
        ~RemoveTemporary() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
    } cleanup{temporary};
    encodeAudio(clip, spatial, options, temporary);
    for (int index = 1; index <= 10000; ++index) {
        const std::filesystem::path candidate =
            folder / exportFilename(name, options, clip.rate, date, index);
        // Names plainly taken are passed over without a rename attempt (each attempt syncs the file);
        // the rename itself refuses to replace, so a file that appears meanwhile keeps its name too.
        std::error_code error;
        if (std::filesystem::symlink_status(candidate, error).type() !=
                std::filesystem::file_type::not_found &&
            !error)
            continue;
        if (renameNoReplace(temporary.string(), candidate.string())) return candidate;
    }
    throw pluginError("Could not allocate a unique output filename.");
}

} // namespace tq
