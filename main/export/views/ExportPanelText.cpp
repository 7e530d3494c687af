#include "main/export/views/ExportPanelText.hpp"

#include "main/audio/clip/NumberText.hpp"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tq::ExportPanelText {

namespace {

QString utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString rackSummary(const std::vector<RackEffect>& rack, bool bypassed) {
    const QString prefix = QStringLiteral("Rack: ");
    if (bypassed) return prefix + QStringLiteral("Bypassed");
    if (rack.empty()) return prefix + QStringLiteral("Empty · format conversion only");
    QStringList names;
    for (const RackEffect& slot : rack) {
        if (!slot.enabled) continue;
        if (slot.vst3)
            names << QString::fromStdString(slot.vst3->name);
        else if (slot.plugin)
            names << QString::fromStdString(slot.plugin->name);
        else
            names << utf8(slot.kind.title());
    }
    return prefix + names.join(QStringLiteral(" → "));
}

MainButton mainButton(bool batch, bool working, bool cancelRequested, std::size_t items, bool hasFolder) {
    if (working && batch)
        return {true,
                cancelRequested ? QStringLiteral("Stopping after current file…")
                                : QStringLiteral("Cancel remaining"),
                !cancelRequested};
    if (!batch) return {false, QStringLiteral("Export…"), !working};
    // No singular form: "Process & export 1 files" as the panel has always read.
    return {false, QStringLiteral("Process & export %1 files").arg(items),
            !working && items > 0 && hasFolder};
}

FormatRows formatRows(const AudioExportOptions& options) {
    FormatRows rows;
    const QString compatibility = QStringLiteral("Use 44.1 or 48 kHz for broad playback compatibility.");
    switch (options.format) {
    case AudioExportFormat::wav:
    case AudioExportFormat::caf:
        rows.bitDepths = {16, 24, 32};
        rows.ditherEnabled = options.bits != 32;
        break;
    case AudioExportFormat::aiff:
    case AudioExportFormat::flac:
    case AudioExportFormat::alac:
        rows.bitDepths = {16, 24};
        break;
    case AudioExportFormat::aac:
        rows.quality = FormatRows::Quality::bitRate;
        rows.bitRates = {96, 128, 192, 256, 320};
        rows.vbrTitle = QStringLiteral("Constrained VBR");
        rows.caption = compatibility;
        break;
    case AudioExportFormat::mp3:
        rows.quality = FormatRows::Quality::bitRate;
        rows.bitRates = {96, 128, 192, 256, 320};
        rows.vbrTitle = QStringLiteral("VBR · quality 2");
        rows.caption = options.vbr
                           ? QStringLiteral("VBR quality 2 (~170–210 kb/s); bit-rate setting applies to CBR.")
                           : compatibility;
        break;
    case AudioExportFormat::opus:
        rows.ratePicker = false;
        rows.quality = FormatRows::Quality::bitRate;
        rows.bitRates = {32, 48, 64, 96, 128, 192, 256, 320};
        rows.vbrTitle = QStringLiteral("Variable bitrate");
        rows.caption =
            QStringLiteral("Opus exports at 48 kHz; other source rates are converted automatically.");
        break;
    case AudioExportFormat::ogg:
        rows.quality = FormatRows::Quality::vorbis;
        rows.caption = QStringLiteral("Variable bitrate · higher quality produces larger files.");
        break;
    }
    return rows;
}

AudioExportOptions formatChanged(AudioExportOptions options) {
    if (!supportsFloat(options.format) && options.bits == 32) options.bits = 24;
    if (options.format == AudioExportFormat::aac || options.format == AudioExportFormat::mp3)
        options.bitrate = std::clamp(options.bitrate, 96, 320);
    return options;
}

const std::vector<int>& sampleRates() {
    static const std::vector<int> rates{0, 32000, 44100, 48000, 88200, 96000, 192000};
    return rates;
}

bool rateOffered(AudioExportFormat format, int rate) {
    return rate == 0 || carriesRate(format, rate);
}

QString rateLabel(int rate) {
    if (rate == 0) return QStringLiteral("Keep source");
    // The locale-free formatter: "44.1 kHz" whatever the user's decimal separator.
    return QString::fromStdString(fixedText(rate / 1000.0, 1)) + QStringLiteral(" kHz");
}

QString bitDepthLabel(int bits) {
    return bits == 32 ? QStringLiteral("32-bit float") : QStringLiteral("%1-bit PCM").arg(bits);
}

QString bitRateLabel(int kbps) {
    return QStringLiteral("%1 kb/s").arg(kbps);
}

const std::vector<QString>& channelMixes() {
    static const std::vector<QString> mixes{QString::fromUtf8(kKeepChannels), QString::fromUtf8(kStereoMix),
                                            QString::fromUtf8(kMonoMix)};
    return mixes;
}

int vorbisSliderValue(const AudioExportOptions& options) {
    return int(std::lround(options.effectiveVorbisQuality()));
}

QString vorbisText(const AudioExportOptions& options) {
    return QString::fromStdString(fixedText(options.effectiveVorbisQuality(), 0)) + QStringLiteral(" / 10");
}

QString formatTitle(AudioExportFormat format) {
    return utf8(rawValue(format));
}

} // namespace tq::ExportPanelText
