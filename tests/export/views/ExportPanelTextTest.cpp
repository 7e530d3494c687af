// The export panel's rules as tables: the rack line, the main button, the rows each format shows,
// the correction after a format change, and the labels of rates, depths and the Vorbis quality.
#include "main/export/views/ExportPanelText.hpp"

#include <QLocale>
#include <gtest/gtest.h>

#include <clocale>

using namespace tq;
using namespace tq::ExportPanelText;

namespace {

RackEffect slot(EffectKind kind, bool enabled = true) {
    RackEffect effect(kind);
    effect.enabled = enabled;
    return effect;
}

} // namespace

TEST(ExportPanelText, RackSummary) {
    RackEffect vst(EffectKind::vst3);
    vst.vst3 = VST3Descriptor{"/x/Gain.vst3", std::string(32, 'A'), "Tonquill Gain", {}};
    RackEffect lv2(EffectKind::audioUnit);
    lv2.plugin = RackPluginDescriptor{};
    lv2.plugin->name = "mda Delay";
    RackEffect bareLv2(EffectKind::audioUnit);
    struct Case {
        std::vector<RackEffect> rack;
        bool bypassed;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{slot(EffectKind::compressor)}, true, "Rack: Bypassed"},
        {{}, true, "Rack: Bypassed"},
        {{}, false, "Rack: Empty · format conversion only"},
        {{slot(EffectKind::compressor), slot(EffectKind::delay, false), slot(EffectKind::limiter)},
         false,
         "Rack: Compressor → Peak limiter"},
        {{slot(EffectKind::delay, false), slot(EffectKind::reverb, false)}, false, "Rack: "},
        {{vst, lv2, bareLv2, slot(EffectKind::highpass)},
         false,
         "Rack: Tonquill Gain → mda Delay → LV2 plug-in… → High-pass filter"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rackSummary(c.rack, c.bypassed), c.expected) << c.expected.toStdString();
}

TEST(ExportPanelText, MainButtonForEveryState) {
    struct Case {
        bool batch, working, cancelRequested;
        size_t items;
        bool folder;
        MainButton expected;
    };
    const std::vector<Case> cases = {
        {false, false, false, 0, false, {false, "Export…", true}},
        {false, true, false, 0, false, {false, "Export…", false}},
        // A running single export cannot be cancelled: no cancel form, whatever the flag says.
        {false, true, true, 0, false, {false, "Export…", false}},
        {true, false, false, 3, true, {false, "Process & export 3 files", true}},
        {true, false, false, 1, true, {false, "Process & export 1 files", true}},
        {true, false, false, 0, true, {false, "Process & export 0 files", false}},
        {true, false, false, 3, false, {false, "Process & export 3 files", false}},
        {true, true, false, 5, true, {true, "Cancel remaining", true}},
        {true, true, true, 5, true, {true, "Stopping after current file…", false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainButton(c.batch, c.working, c.cancelRequested, c.items, c.folder), c.expected)
            << c.expected.title.toStdString() << " " << c.batch << c.working << c.cancelRequested;
}

TEST(ExportPanelText, RowsOfEveryFormat) {
    using Q = FormatRows::Quality;
    const QString compatibility = "Use 44.1 or 48 kHz for broad playback compatibility.";
    const std::vector<int> aacRates{96, 128, 192, 256, 320};
    struct Case {
        AudioExportFormat format;
        bool ratePicker;
        Q quality;
        std::vector<int> depths;
        std::vector<int> rates;
        QString vbr;
        QString caption;
    };
    const std::vector<Case> cases = {
        {AudioExportFormat::wav, true, Q::bitDepth, {16, 24, 32}, {}, "", ""},
        {AudioExportFormat::aiff, true, Q::bitDepth, {16, 24}, {}, "", ""},
        {AudioExportFormat::caf, true, Q::bitDepth, {16, 24, 32}, {}, "", ""},
        {AudioExportFormat::flac, true, Q::bitDepth, {16, 24}, {}, "", ""},
        {AudioExportFormat::alac, true, Q::bitDepth, {16, 24}, {}, "", ""},
        {AudioExportFormat::aac, true, Q::bitRate, {}, aacRates, "Constrained VBR", compatibility},
        {AudioExportFormat::mp3, true, Q::bitRate, {}, aacRates, "VBR · quality 2", compatibility},
        {AudioExportFormat::opus,
         false,
         Q::bitRate,
         {},
         {32, 48, 64, 96, 128, 192, 256, 320},
         "Variable bitrate",
         "Opus exports at 48 kHz; other source rates are converted automatically."},
        {AudioExportFormat::ogg,
         true,
         Q::vorbis,
         {},
         {},
         "",
         "Variable bitrate · higher quality produces larger files."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(formatTitle(c.format).toStdString());
        AudioExportOptions options;
        options.format = c.format;
        const FormatRows rows = formatRows(options);
        EXPECT_EQ(rows.ratePicker, c.ratePicker);
        EXPECT_EQ(rows.quality, c.quality);
        EXPECT_EQ(rows.bitDepths, c.depths);
        EXPECT_EQ(rows.bitRates, c.rates);
        EXPECT_EQ(rows.vbrTitle, c.vbr);
        EXPECT_EQ(rows.caption, c.caption);
        EXPECT_TRUE(rows.ditherEnabled);
    }
    // The MP3 caption follows VBR; dither is off for float output only.
    AudioExportOptions mp3;
    mp3.format = AudioExportFormat::mp3;
    mp3.vbr = true;
    EXPECT_EQ(formatRows(mp3).caption, "VBR quality 2 (~170–210 kb/s); bit-rate setting applies to CBR.");
    for (const auto format : {AudioExportFormat::wav, AudioExportFormat::caf}) {
        AudioExportOptions options;
        options.format = format;
        options.bits = 32;
        EXPECT_FALSE(formatRows(options).ditherEnabled);
        options.bits = 16;
        EXPECT_TRUE(formatRows(options).ditherEnabled);
    }
}

TEST(ExportPanelText, FormatChangeRule) {
    struct Case {
        AudioExportFormat format;
        int bits, bitrate;
        int expectedBits, expectedBitrate;
    };
    const std::vector<Case> cases = {
        {AudioExportFormat::flac, 32, 256, 24, 256}, {AudioExportFormat::aiff, 32, 256, 24, 256},
        {AudioExportFormat::caf, 32, 256, 32, 256},  {AudioExportFormat::wav, 32, 16, 32, 16},
        {AudioExportFormat::mp3, 24, 64, 24, 96},    {AudioExportFormat::aac, 24, 64, 24, 96},
        {AudioExportFormat::mp3, 24, 320, 24, 320},  {AudioExportFormat::mp3, 24, 512, 24, 320},
        {AudioExportFormat::opus, 24, 96, 24, 96},   {AudioExportFormat::opus, 32, 16, 24, 16},
        {AudioExportFormat::ogg, 16, 500, 16, 500},
    };
    for (const Case& c : cases) {
        AudioExportOptions options;
        options.format = c.format;
        options.bits = c.bits;
        options.bitrate = c.bitrate;
        options.sampleRate = 22050;
        options.vbr = true;
        options.vorbisQuality = 3;
        options.channels = "Mono mix";
        AudioExportOptions expected = options;
        expected.bits = c.expectedBits;
        expected.bitrate = c.expectedBitrate;
        EXPECT_EQ(formatChanged(options), expected)
            << formatTitle(c.format).toStdString() << " " << c.bits << " " << c.bitrate;
    }
}

TEST(ExportPanelText, LabelsReadTheSameInEveryLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    // The German locale when the machine has it; Qt's default locale in any case.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::vector<QString> labels;
    for (const int rate : sampleRates())
        labels.push_back(rateLabel(rate));
    EXPECT_EQ(labels, (std::vector<QString>{"Keep source", "32.0 kHz", "44.1 kHz", "48.0 kHz", "88.2 kHz",
                                            "96.0 kHz", "192.0 kHz"}));
    EXPECT_EQ(bitDepthLabel(16), "16-bit PCM");
    EXPECT_EQ(bitDepthLabel(24), "24-bit PCM");
    EXPECT_EQ(bitDepthLabel(32), "32-bit float");
    EXPECT_EQ(bitRateLabel(320), "320 kb/s");
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(QLocale::c());
}

TEST(ExportPanelText, VorbisQuality) {
    struct Case {
        std::optional<double> quality;
        int slider;
        QString text;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 6, "6 / 10"},
        {9.0, 9, "9 / 10"},
        {12.0, 10, "10 / 10"},
        {-2.0, 0, "0 / 10"},
    };
    for (const Case& c : cases) {
        AudioExportOptions options;
        options.format = AudioExportFormat::ogg;
        options.vorbisQuality = c.quality;
        EXPECT_EQ(vorbisSliderValue(options), c.slider);
        EXPECT_EQ(vorbisText(options), c.text);
    }
}
