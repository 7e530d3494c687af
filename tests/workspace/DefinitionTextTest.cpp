// The glossary: its size and sharing, the quoted texts, and the lookup's fallbacks.
#include "main/workspace/DefinitionText.hpp"

#include "main/audio/model/EffectKind.hpp"

#include <QString>

#include <gtest/gtest.h>

#include <set>

namespace text = tq::DefinitionText;

namespace {

TEST(DefinitionText, HoldsTheListedTermsWithTheirSharedTexts) {
    const auto& rows = text::rows();
    std::set<std::string_view> terms, texts;
    for (const auto& [term, explanation] : rows) {
        terms.insert(term);
        texts.insert(explanation);
        const auto length = QString::fromUtf8(explanation.data(), qsizetype(explanation.size())).size();
        EXPECT_GE(length, 25) << term;
        EXPECT_LE(length, 169) << term;
    }
    EXPECT_EQ(rows.size(), 352u);
    EXPECT_EQ(terms.size(), 352u);
    EXPECT_EQ(texts.size(), 272u);
    for (const auto& group : {std::vector<const char*>{"Gain", "dB"},
                              {"Hz", "Frequency"},
                              {"Pen", "Envelope Pen", "Gain envelope"},
                              {"Integrated", "Integrated LUFS", "INTEGRATED", "Loudness · LUFS"}})
        for (const char* term : group)
            EXPECT_EQ(text::lookup(term), text::lookup(group.front())) << term;
}

// Every text the panels quote for their controls, word for word (typographic apostrophes kept).
TEST(DefinitionText, QuotesThePanelsTextsWordForWord) {
    const std::pair<const char*, const char*> quoted[] = {
        // The computer browser.
        {"Up", "Browse the parent folder."},
        {"Home", "Browse your computer user home folder."},
        {"Choose folder…", "Choose a folder on your computer to browse audio files and projects."},
        {"Refresh", "Read the current folder again to show newly added or removed files."},
        {"Preview audio",
         "Listen to the selected file before opening it. Click its preview waveform to start at that time."},
        {"Stop", "Stop playback. The browser preview stops independently of the editor transport."},
        {"Open selected",
         "Open the selected browser files in editor tabs. Previewing alone does not open or modify them."},
        {"Sample rate",
         "Samples per second per channel. It determines time resolution and the Nyquist frequency (half the "
         "sample rate). Resampling cannot restore missing high frequencies."},
        {"Bit depth", "PCM amplitude precision. Greater bit depth lowers quantisation noise; 32-bit float "
                      "also supports levels above full scale internally."},
        {"Channels", "Separate audio signals in the file, such as mono, Left/Right stereo or multichannel. "
                     "Channel conversion can mix or discard spatial information."},
        {"Duration", "Length of the measured audio in seconds."},
        // The spectrum settings.
        {"FFT size · samples",
         "Samples per frequency transform. Larger sizes resolve low frequencies more finely but blur rapid "
         "changes and respond more slowly. Bin spacing = sample rate / FFT size."},
        {"FFT size", "Samples per frequency transform. Larger sizes resolve low frequencies more finely but "
                     "blur rapid changes and respond more slowly. Bin spacing = sample rate / FFT size."},
        {"Window", "FFT window reduces edge leakage. Different windows trade frequency separation against "
                   "leakage suppression. Changes analysis only."},
        {"Averaging", "Time smoothing of the spectrum. Longer averaging reduces flicker but hides fast "
                      "changes. Does not alter audio."},
        {"Frequency smoothing", "Combines neighbouring frequency bins to make broad trends easier to see. "
                                "Less smoothing reveals narrow peaks. Changes the display only."},
        {"Display floor · dBFS", "Lowest level shown on the spectrum. Lower it to reveal quieter content; "
                                 "this does not reduce the noise floor of the audio."},
        {"Display floor", "Lowest level shown on the spectrum. Lower it to reveal quieter content; this does "
                          "not reduce the noise floor of the audio."},
        {"Display ceiling · dBFS",
         "Highest level shown on the spectrum’s vertical axis. Changes the display, not audio gain."},
        {"Display ceiling",
         "Highest level shown on the spectrum’s vertical axis. Changes the display, not audio gain."},
        // The live spectrum.
        {"LIVE SPECTRUM", "Frequency content plotted as level versus frequency. It describes energy in FFT "
                          "bins, not the overall peak or LUFS level."},
        // The spatial panel.
        {"Interpret source as", "Declare the ambisonic channel ordering and normalisation already present in "
                                "the samples. Labelling alone does not convert audio."},
        {"Convert entire file to a new document", "Convert channel ordering or ambisonic normalisation into "
                                                  "a new tab without replacing the original."},
        {"Reduce to first order · discard higher-order channels",
         "Keep only the first four ambisonic channels and discard higher-order spatial detail in the "
         "converted copy."},
        {"Encode mono to first-order ambisonics",
         "Place a mono point source at the chosen azimuth/elevation as first-order ACN/SN3D ambisonics."},
        {"Create stereo monitoring copy", "Render a stereo monitoring mix in a new document. This is not a "
                                          "binaural or calibrated speaker decoder."},
        {"Azimuth", "Horizontal direction: 0° front, +90° left, −90° right."},
        {"Elevation", "Vertical direction: 0° horizontal, +90° up, −90° down."},
        // The loudness console.
        {"Apply gain", "Commit the chosen gain adjustment to the selected audio or full file."},
        {"Undo", "Step backward or forward through committed edits in the active file’s history."},
        // The normalisation panel.
        {"Measurement", "Choose sample peak, RMS energy or integrated LUFS as the basis for normalisation."},
        {"Target", "Desired normalisation level in the selected measurement unit. Peak is sample level, RMS "
                   "is average energy, LUFS is weighted loudness."},
        {"Target level", "Desired normalisation level in the selected measurement unit. Peak is sample "
                         "level, RMS is average energy, LUFS is weighted loudness."},
        {"Sample-peak ceiling", "Maximum permitted sample peak. This is not a true-peak ceiling and cannot "
                                "guarantee inter-sample headroom."},
        {"Allow limiting to approach the loudness target",
         "Permit peak limiting to reach a louder target. This changes dynamics. With limiting off, the peak "
         "ceiling may prevent reaching the target."},
        {"Remove DC offset first",
         "Subtract the mean sample value to centre the waveform around zero before processing."},
        // The section settings.
        {"Section settings", "Edit this section’s boundaries, gain and fades on the single timeline."},
        {"Name", "Editable name used to identify this marker or section."},
        {"Gain",
         "Level adjustment in decibels. Positive boosts, negative cuts; 0 dB leaves the level unchanged."},
        {"Fade in", "Gradually raise the level at the beginning of the selected audio."},
        {"Fade in (seconds)", "Gradually raise the level at the beginning of the selected audio."},
        {"Fade out", "Gradually lower the level at the end of the selected audio."},
        {"Fade out (seconds)", "Gradually lower the level at the end of the selected audio."},
        {"Redo", "Step backward or forward through committed edits in the active file’s history."},
        {"Update section",
         "Apply the section’s trim, gain and fade settings while keeping its source audio intact."},
        // The section lane.
        {"Split", "Divide the current section at the playhead while keeping it on the same timeline."},
        {"Duplicate", "Insert a copy of the selected region, extending the file."},
        {"Auto crossfade", "Overlap and blend adjacent audio edges to reduce abrupt joins. Longer fades are "
                           "smoother but can smear transients."},
        {"Enable editable sections", "Keep section trims, gains and fades editable on a single timeline "
                                     "until further audio processing commits them."},
        // The musical tools.
        {"Bars & beats grid", "Display musical bars and beats using the configured tempo and meter."},
        {"Show bars", "Display musical bars and beats using the configured tempo and meter."},
        {"Snap to grid", "Align selection boundaries to the musical grid for beat-based editing."},
        {"Snap selection", "Align selection boundaries to the musical grid for beat-based editing."},
        {"BPM",
         "Beats per minute used by the musical grid. Changing the grid alone does not change audio speed."},
        {"Grid BPM",
         "Beats per minute used by the musical grid. Changing the grid alone does not change audio speed."},
        {"Beats", "Musical pulse unit or number of beats used to define the grid or loop length."},
        {"Beat unit", "Musical pulse unit or number of beats used to define the grid or loop length."},
        {"Quantise", "Choose the musical subdivision used for the timing grid."},
        {"Swing", "Offset alternate grid subdivisions to create a swung rhythm."},
        {"Set bar 1 at playhead",
         "Place the musical grid’s first-bar origin at the current playhead without moving the audio."},
        {"Target BPM",
         "Desired tempo after processing. The source grid BPM determines the tempo-change ratio."},
        {"Change tempo", "Process the audio from the grid BPM to the target BPM. Preserve pitch determines "
                         "whether pitch follows speed."},
        {"Preserve pitch", "Change duration or tempo without changing pitch. Turning this off couples speed "
                           "and pitch, like changing tape speed."},
        {"Length", "Duration in the selected time unit. Changing a selection length adjusts its boundary, "
                   "not the audio speed."},
        {"Stretch percent",
         "Change duration as a percentage of the original. 200% doubles duration; 50% halves it."},
        {"Stretch", "Change duration as a percentage of the original. 200% doubles duration; 50% halves it."},
        {"Semitones", "Pitch shift in musical half-steps. +12 raises one octave, −12 lowers one octave."},
        {"Cents", "Fine pitch adjustment. 100 cents equals one semitone."},
        {"Shift pitch", "Transpose audio by semitones and cents while preserving its duration."},
        {"Detect pitch", "Estimate the dominant pitch of sustained single-note material. Chords, noise and "
                         "changing notes can be ambiguous."},
        {"Target note", "Musical note to tune a detected sustained monophonic pitch toward."},
        {"Reference Hz", "Frequency used to tune the reference note A4, commonly 440 Hz."},
        {"Hz", "Frequency in cycles per second. Low values control bass; high values control treble."},
        {"Tune to note", "Shift the region toward the target note using detected pitch; does not "
                         "independently tune individual notes in chords."},
        {"Quantise audio timing", "Align detected transient anchors with the selected musical grid. Review "
                                  "hit markers before applying."},
        {"Detection threshold",
         "Sensitivity threshold for identifying transients. Higher thresholds find fewer, stronger events."},
        {"Detect hits",
         "Create transient markers for rhythmic events. Review the detected positions before quantising."},
        {"Strength", "How far detected events move toward the quantisation grid. Lower values preserve more "
                     "original timing."},
        {"Quantise audio",
         "Move detected timing anchors toward the musical grid while preserving overall duration and pitch."},
        // The metadata studio.
        {"Add WAV files…", "Add WAV files to the metadata batch without changing the originals."},
        {"Save tagged copies…", "Write new WAV copies with checked metadata fields replaced. Unchecked "
                                "fields and audio payload are preserved."},
        {"Template", "Reusable metadata field values and artwork settings for batch tagging. Only selected "
                     "fields are applied."},
        {"Template name", "Reusable metadata field values and artwork settings for batch tagging. Only "
                          "selected fields are applied."},
        {"Save template…",
         "Save or restore a reusable metadata template, including its enabled fields and artwork settings."},
        {"Load template…",
         "Save or restore a reusable metadata template, including its enabled fields and artwork settings."},
        {"Clear batch", "Remove all files from the metadata queue without deleting them."},
        {"Cover artwork", "Embed a JPEG or PNG cover image in WAV ID3 metadata. Some players do not display "
                          "embedded WAV artwork."},
        {"Apply artwork to every queued file",
         "Include the chosen cover image when writing every file in the metadata batch."},
        {"Choose image…", "Embed a JPEG or PNG cover image in WAV ID3 metadata. Some players do not display "
                          "embedded WAV artwork."},
        {"Remove artwork", "Mark embedded artwork for removal in the tagged copies."},
        {"Title", "Name of the recording stored in the RIFF INFO title tag."},
        {"Artist / creator", "Person or organisation credited as the creator of this recording."},
        {"Album / project", "Album or project name associated with the recording."},
        {"Comment", "Free-text description or comments stored in the WAV INFO metadata."},
        {"Copyright", "Copyright notice or rights-holder information for the recording."},
        {"Creation date", "Descriptive recording or creation date; does not change the filesystem date."},
        {"Genre", "Descriptive musical or sound category."},
        {"Keywords", "Search terms describing the recording, useful for organising a sound library."},
        {"Engineer", "Engineer credited with recording or producing the audio."},
        {"Source", "Description of the source of the recording."},
        {"Software", "Software credited in the WAV INFO metadata."},
        {"BWF description", "Broadcast Wave description, up to 256 ASCII bytes."},
        {"Originator", "Organisation or person creating the Broadcast Wave file, up to 32 ASCII bytes."},
        {"Originator reference", "Originator’s unique recording reference, up to 32 ASCII bytes."},
        {"BWF date (YYYY-MM-DD)",
         "Origination date in the Broadcast Wave header. Use YYYY-MM-DD, up to 10 ASCII bytes."},
        {"BWF time (HH:MM:SS)",
         "Origination time in the Broadcast Wave header. Use HH:MM:SS, up to 8 ASCII bytes."},
        {"Time reference (samples)", "Broadcast Wave start position as a non-negative sample count since "
                                     "midnight. Convert to seconds by dividing by the sample rate."},
        {"Coding history", "ASCII record of encoding and processing history in the Broadcast Wave header."},
        // The fixed rows and the fallbacks.
        {"Frequency", "Frequency in cycles per second. Low values control bass; high values control treble."},
        {"Threshold", "Level where dynamics processing begins. Compression reduces levels above it; a noise "
                      "gate attenuates levels below it."},
        {"Ratio", "Compression strength above threshold. At 4:1, a 4 dB input increase produces roughly a 1 "
                  "dB output increase once compression settles."},
        {"Attack", "How quickly dynamics processing responds. Short times catch transients; longer times let "
                   "more of the initial attack through."},
        {"Release", "How quickly processing returns toward normal after the detector level falls. Too-short "
                    "settings may sound uneven or distorted."},
        {"Makeup", "Output gain after compression to compensate for level reduction. Increasing it also "
                   "increases peaks."},
        {"Knee", "Softness of the transition into compression, in dB. A wider knee starts compression more "
                 "gradually around threshold."},
        {"Solo", "Hear only this band. Solo also affects applied and exported rack processing."},
        {"Bypass", "Temporarily disable processing while retaining its settings for comparison."},
        {"Wet mix", "Balance between original (dry) and processed (wet) audio. 0% is dry; 100% is fully "
                    "processed where supported."},
        {"Pointer", "Select audio by dragging. Double-click selects the whole waveform; select a channel to "
                    "edit it separately."},
        {"Envelope Pen", "Add or move gain-envelope points. Switch back to Pointer to select audio; Apply "
                         "envelope commits the gain changes."},
        {"Integrated LUFS", "Average perceived loudness using K-weighting and gating. More negative LUFS is "
                            "quieter. This app’s estimate is not a certified broadcast measurement."},
        {"Crossfade", "Overlap and blend adjacent audio edges to reduce abrupt joins. Longer fades are "
                      "smoother but can smear transients."},
        {"Notes", "Text attached to a marker and saved in the Lorvane Brindlewick project, not automatically "
                  "embedded in exported WAV audio."},
        {"Show Hover Descriptions", "Enable or disable explanatory hover text throughout Brindlewick."},
    };
    for (const auto& [term, expected] : quoted)
        EXPECT_EQ(text::lookup(term), expected) << term;
}

TEST(DefinitionText, FallsBackOnKeywordsInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"threshold", "Threshold"},          {"Crossover frequency", nullptr}, // the crossover text
        {"Band 3 · frequency", "Frequency"}, {"Output gain frequency", "Frequency"},
        {"Attack and release", "Attack"},    {"Low GAIN", "Gain"},
        {"Side-chain wet mix", "Wet mix"},
    };
    for (const auto& [term, source] : cases) {
        if (source)
            EXPECT_EQ(text::lookup(term), text::lookup(source)) << term;
        else
            EXPECT_TRUE(
                text::lookup(term).starts_with("Frequency boundary between adjacent compressor bands."));
    }
    EXPECT_EQ(text::lookup("Purple elephant"), "");
    EXPECT_EQ(text::lookup(""), "");
}

TEST(DefinitionText, EveryTermAViewDefinesHasAText) {
    // The editor tools' names, as the tool buttons show them.
    for (const char* tool : {"Pointer", "Envelope Pen", "Hand", "Spectral box"})
        EXPECT_FALSE(text::lookup(tool).empty()) << tool;
    for (tq::EffectKind kind : tq::EffectKind::allCases())
        for (const auto& parameter : kind.parameters())
            EXPECT_FALSE(text::lookup(parameter.title).empty())
                << kind.rawValue() << " · " << parameter.title;
    for (const auto& [term, explanation] : text::viewRows())
        EXPECT_EQ(text::lookup(term), explanation);
}

} // namespace
