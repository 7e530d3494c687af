#include "main/loudness/LoudnessDeliveryPreset.hpp"

#include "main/audio/clip/NumberText.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/studio/Studio.hpp"

#include <cmath>

namespace tq {

namespace {

LoudnessDeliveryPreset preset(const char* id, const char* name, const char* family, double target,
                              double ceiling, double tolerance, bool workingReference, const char* source,
                              const char* note) {
    return LoudnessDeliveryPreset{id,        name, family, target,          ceiling,
                                  tolerance, note, source, workingReference};
}

// fixedText, with "+" before a non-negative value when `sign`.
std::string fixed(double value, int decimals, bool sign = false) {
    std::string text = fixedText(value, decimals);
    if (sign && !text.empty() && text[0] != '-') text.insert(text.begin(), '+');
    return text;
}

} // namespace

const std::vector<LoudnessDeliveryPreset>& LoudnessDeliveryPreset::all() {
    static const std::vector<LoudnessDeliveryPreset> table = {
        preset("ebu", "EBU R 128 \u00b7 linear programme", "Standards", -23, -1, 0.2, false,
               "https://tech.ebu.ch/publications/r128",
               "Whole programme; \u00b10.2 LU QC tolerance. True peak \u2264\u22121 dBTP. Distribution/codec "
               "limits can be lower."),
        preset(
            "atsc", "ATSC A/85 \u00b7 no metadata", "Standards", -24, -2, 2.0, false,
            "https://www.atsc.org/atsc-documents/a85-techniques-for-establishing-and-maintaining-audio-"
            "loudness-for-digital-television/",
            "Aim at \u221224, not the tolerance edges. Dialog/anchor scope and metadata depend on delivery. "
            "True peak below \u22122 dBTP."),
        preset("spotify", "Spotify \u00b7 recommended master", "Streaming", -14, -1, 0.2, false,
               "https://support.spotify.com/artists/article/loudness-normalization/",
               "Mastering guidance, not an upload requirement. Above \u221214 LUFS, use true peak below "
               "\u22122 dBTP. Playback settings vary. App target-check tolerance \u00b10.2 LU."),
        preset("soundcloud", "SoundCloud \u00b7 recommended master", "Streaming", -14, -1, 0.2, false,
               "https://help.soundcloud.com/hc/en-us/articles/115003452847",
               "Mastering guidance. Above \u221214 LUFS, use true peak below \u22122 dBTP. Recheck encoded "
               "output. App target-check tolerance \u00b10.2 LU."),
        preset("apple-podcasts", "Apple Podcasts \u00b7 audio levels", "Streaming", -16, -1, 1.0, false,
               "https://podcasters.apple.com/support/893-audio-requirements",
               "\u221216 LKFS \u00b11; true peak \u2264\u22121 dBTP. This does not validate channel, "
               "file-format "
               "or encoding requirements."),
        preset(
            "youtube", "YouTube \u00b7 working reference", "Starting points", -14, -1, 0.2, true,
            "https://support.google.com/youtube/answer/1722171",
            "Editable Brindlewick starting point, not a YouTube requirement. Official upload guidance "
            "specifies formats, not a numeric LUFS target. Stable volume is separate playback processing."),
        preset("apple-music", "Apple Music \u00b7 working reference", "Starting points", -16, -1, 0.2, true,
               "https://support.apple.com/en-us/HT203053",
               "Editable Brindlewick starting point. Apple describes Sound Check but publishes no numeric "
               "mastering target on this source page. Not Apple Digital Masters certification."),
        preset("amazon", "Amazon Music \u00b7 working reference", "Starting points", -14, -1, 0.2, true,
               "https://www.amazon.com/gp/help/customer/display.html?nodeId=GJNR8EJCGUK4HNB4",
               "Editable Brindlewick starting point. Amazon describes playback normalization; this source "
               "publishes no LUFS or peak delivery limits."),
    };
    return table;
}

const LoudnessDeliveryPreset* LoudnessDeliveryPreset::find(const std::string& id) {
    for (const LoudnessDeliveryPreset& row : all())
        if (row.id == id) return &row;
    return nullptr;
}

std::string LoudnessDeliveryPreset::shortName() const {
    const size_t at = name.find(" \u00b7 ");
    return at == std::string::npos ? name : name.substr(0, at);
}

std::string LoudnessDeliveryPreset::assessment(const std::optional<AudioReport>& report, bool current,
                                               bool whole, int channels) const {
    if (!current || !report)
        return "Measure current audio to check the target. True peak requires current measurement.";
    if (channels > 2) return "Unsupported: multichannel loudness requires a defined speaker layout.";
    if (!whole) return "Selection/channel only: not a complete programme check. Delivery unverified.";
    if (!report->integrated || !std::isfinite(*report->integrated))
        return "No valid integrated LUFS: silence or insufficient duration. No compliance result.";
    const double integrated = *report->integrated;
    const double d = integrated - target;
    if (std::fabs(d) > tolerance + 0.000001)
        return "Outside target window: " + fixed(d, 2, true) +
               " LU. Peak protection may prevent reaching the target. Delivery unverified.";
    const bool streaming = id == "spotify" || id == "soundcloud";
    const double boundary = streaming && integrated > -14.0 ? -2.0 : ceiling;
    const bool strict = streaming || id == "atsc";
    if (strict ? report->peak >= boundary - 0.00001 : report->peak > boundary + 0.00001)
        return "Sample peak already exceeds or reaches the required true-peak boundary (" +
               fixed(boundary, 1) + " dBTP). Reduce level and remeasure.";
    if (!report->truePeak) {
        if (id == "atsc")
            return "Measured target window met; dialog/anchor scope, metadata and true peak unverified. "
                   "Delivery "
                   "compliance unverified.";
        if (workingReference)
            return "Working-reference target met; not a published service rule. True peak and delivery "
                   "unverified.";
        return "Measured target window met; true peak and encoded output unverified. Delivery compliance "
               "unverified.";
    }
    const double truePeak = *report->truePeak;
    if (strict ? truePeak >= boundary : truePeak > boundary)
        return "True peak " + fixed(truePeak, 2) + " dBTP exceeds the boundary. Reduce level and remeasure.";
    if (workingReference)
        return "Working-reference target and measured true-peak boundary met; not a published service rule. "
               "Full "
               "meter conformance and encoded delivery unverified.";
    return "Measured target and true-peak boundary met; full meter conformance, format/metadata and encoded "
           "delivery unverified.";
}

void LoudnessDeliveryPreset::load(Studio& studio) const {
    // One settings-undo step for all five changes, whatever input event is current.
    ParameterUndoContext::OneStep step(&studio.parameterHistory());
    studio.setLoudnessMode(QStringLiteral("LUFS"));
    studio.setLoudnessTarget(target);
    studio.setPeakCeiling(ceiling);
    studio.setLimitPeaks(false);
    studio.setProtectLoudnessTruePeak(true);
}

bool LoudnessDeliveryPreset::matches(const Studio& studio) const {
    return studio.loudnessMode() == QStringLiteral("LUFS") &&
           std::fabs(studio.loudnessTarget() - target) < 0.00001 &&
           std::fabs(studio.peakCeiling() - ceiling) < 0.00001;
}

} // namespace tq
