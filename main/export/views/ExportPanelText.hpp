#pragma once
// The export panel's texts and rules as plain functions: the rack summary line, the main button's
// form, title and enablement, which rows, lists and captions a format shows, and the correction
// that follows a change of format. The panel reads everything it shows through these; the tests
// read them as tables. Any thread.
#include "main/audio/model/RackEffect.hpp"
#include "main/export/AudioExportOptions.hpp"

#include <QString>

#include <cstddef>
#include <vector>

namespace tq::ExportPanelText {

// "Rack: " and "Bypassed", "Empty · format conversion only", or the enabled slots' names joined
// by " → " (a VST3 slot by its descriptor's name, an LV2 slot by its descriptor's, any other by
// its kind's name); nothing follows when no slot is enabled.
QString rackSummary(const std::vector<RackEffect>& rack, bool bypassed);

// The action row's main button.
struct MainButton {
    bool cancel = false; // the cancel form ("Cancel remaining") instead of the export form
    QString title;
    bool enabled = false;
    bool operator==(const MainButton&) const = default;
};
MainButton mainButton(bool batch, bool working, bool cancelRequested, std::size_t items, bool hasFolder);

// What the "Format & quality" group shows for the options' format.
struct FormatRows {
    enum class Quality { bitDepth, bitRate, vorbis };
    bool ratePicker = true; // false: the fixed text "48 kHz · Opus" in its place
    Quality quality = Quality::bitDepth;
    std::vector<int> bitDepths; // bit-depth quality row
    std::vector<int> bitRates;  // bit-rate quality row (kbit/s)
    QString vbrTitle;           // bit-rate quality row's check box
    QString caption;            // under the quality row; empty for none
    bool ditherEnabled = true;  // bit-depth quality row's dither check box
    bool operator==(const FormatRows&) const = default;
};
FormatRows formatRows(const AudioExportOptions& options);

// The correction after a change to the options' format: 32 bits becomes 24 outside WAV and CAF;
// AAC and MP3 limit the bit rate to 96…320. Nothing else changes.
AudioExportOptions formatChanged(AudioExportOptions options);

// The sample-rate list (0 keeps the source's rate) and its labels ("Keep source", "44.1 kHz").
const std::vector<int>& sampleRates();
QString rateLabel(int rate);
// Whether the list offers `rate` for `format`: AAC and MP3 carry only 32, 44.1 and 48 kHz, so their
// other entries are shown disabled. "Keep source" is always offered; a source at a rate the
// format cannot carry is refused with a message before anything is encoded.
bool rateOffered(AudioExportFormat format, int rate);
// "16-bit PCM", "24-bit PCM", "32-bit float".
QString bitDepthLabel(int bits);
// "128 kb/s".
QString bitRateLabel(int kbps);
// The channel mixes, stored as they read.
const std::vector<QString>& channelMixes();
// The Vorbis slider's value (0…10) and its text ("6 / 10").
int vorbisSliderValue(const AudioExportOptions& options);
QString vorbisText(const AudioExportOptions& options);

// The format's display name.
QString formatTitle(AudioExportFormat format);

} // namespace tq::ExportPanelText
