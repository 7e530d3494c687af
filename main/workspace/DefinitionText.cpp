#include "main/workspace/DefinitionText.hpp"

#include <QString>
#include <algorithm>
#include <array>

namespace tq::DefinitionText {

namespace {

// Terms that share one explanation are listed together.
struct Entry {
    std::vector<std::string_view> terms;
    std::string_view text;
};

const std::vector<Entry>& table() {
    static const std::vector<Entry> entries{
        {{"Input drive"},
         "Level fed into the stage before processing. More drive pushes the signal harder and adds density "
         "or colour."},
        {{"Envelope Pen", "Pen", "Gain envelope"},
         "Add or move gain-envelope points. Switch back to Pointer to select audio; Apply envelope commits "
         "the gain changes."},
        {{"Output trim"},
         "Final level correction after processing, used to match the processed sound to the original level."},
        {{"Detector", "Detection"},
         "How the level detector reads the signal: peak follows every sample, RMS follows average power for "
         "smoother action."},
        {{"Max reduction", "Maximum reduction"},
         "Upper limit on how much gain the processor may remove. Lower values keep the effect gentle."},
        {{"Points"},
         "Number of editable points in the curve. More points allow finer shaping but take more care to "
         "set."},
        {{"Enabled"},
         "Turns this band or module on or off. A disabled item keeps its settings and does not affect the "
         "sound."},
        {{"Pointer"},
         "Select audio by dragging. Double-click selects the whole waveform; select a channel to edit it "
         "separately."},
        {{"Hand"}, "Drag the waveform to scroll through time without changing the selection."},
        {{"Analysis", "Analyse"},
         "Measure level, loudness, stereo image and spectrum of the selection or the whole file."},
        {{"Metadata"},
         "Edit the descriptive tags stored in WAV files, such as title, artist, BWF fields and cover "
         "artwork."},
        {{"Normalise", "Normalise…"},
         "Raise or lower the level so the peak or loudness reaches a chosen target."},
        {{"Tempo / Pitch", "Tempo"},
         "Change tempo or pitch, detect pitch and align audio to a bars-and-beats grid."},
        {{"Loop Builder", "Loops"},
         "Build a seamless loop from the selection, with seam search, crossfade and beat fitting."},
        {{"Quick Actions"}, "Search and run any command by name from one list."},
        {{"Focus Editor"}, "Hide the side panels and the dock so the waveform gets the whole window."},
        {{"Title"}, "Name of the recording stored in the RIFF INFO title tag."},
        {{"Artist / creator"}, "Person or organisation credited as the creator of this recording."},
        {{"Album / project"}, "Album or project name associated with the recording."},
        {{"Comment"}, "Free-text description or comments stored in the WAV INFO metadata."},
        {{"Copyright"}, "Copyright notice or rights-holder information for the recording."},
        {{"Creation date"}, "Descriptive recording or creation date; does not change the filesystem date."},
        {{"Genre"}, "Descriptive musical or sound category."},
        {{"Keywords"}, "Search terms describing the recording, useful for organising a sound library."},
        {{"Engineer"}, "Engineer credited with recording or producing the audio."},
        {{"Source"}, "Description of the source of the recording."},
        {{"Software"}, "Software credited in the WAV INFO metadata."},
        {{"BWF description"}, "Broadcast Wave description, up to 256 ASCII bytes."},
        {{"Originator"}, "Organisation or person creating the Broadcast Wave file, up to 32 ASCII bytes."},
        {{"Originator reference"}, "Originator’s unique recording reference, up to 32 ASCII bytes."},
        {{"BWF date (YYYY-MM-DD)"},
         "Origination date in the Broadcast Wave header. Use YYYY-MM-DD, up to 10 ASCII "
         "bytes."},
        {{"BWF time (HH:MM:SS)"},
         "Origination time in the Broadcast Wave header. Use HH:MM:SS, up to 8 ASCII "
         "bytes."},
        {{"Time reference (samples)"},
         "Broadcast Wave start position as a non-negative sample count since midnight. Convert to "
         "seconds by dividing by the sample rate."},
        {{"Coding history"}, "ASCII record of encoding and processing history in the Broadcast Wave header."},
        {{"Duration"}, "Length of the measured audio in seconds."},
        {{"Length"},
         "Duration in the selected time unit. Changing a selection length adjusts its boundary, not the "
         "audio speed."},
        {{"Change tempo"},
         "Process the audio from the grid BPM to the target BPM. Preserve pitch determines whether pitch "
         "follows speed."},
        {{"Target BPM"},
         "Desired tempo after processing. The source grid BPM determines the tempo-change ratio."},
        {{"Shift pitch"}, "Transpose audio by semitones and cents while preserving its duration."},
        {{"Semitones"}, "Pitch shift in musical half-steps. +12 raises one octave, −12 lowers one octave."},
        {{"Stop"}, "Stop playback. The browser preview stops independently of the editor transport."},
        {{"Open VST3", "Open plug-in"},
         "Open the plug-in's own editor window to change its settings directly."},
        {{"Seconds"}, "Time shown and typed in seconds."},
        {{"Samples"}, "Time shown and typed in samples at the file's sample rate, for exact positions."},
        {{"Adjustment"}, "Gain change that Apply gain will add to the selection, in decibels."},
        {{"Apply gain"}, "Commit the chosen gain adjustment to the selected audio or full file."},
        {{"Use the entire selection"},
         "Fade across the whole selection instead of a fixed duration from its edges."},
        {{"Show on waveform"},
         "Draw the gain envelope over the waveform so its points can be seen and edited."},
        {{"Remove point"}, "Delete this envelope point. The first and last points stay."},
        {{"Insert silence at playhead"},
         "Insert the given number of seconds of silence at the playhead position."},
        {{"Delete selected audio"}, "Remove the selected audio and close the gap. Undo brings it back."},
        {{"Clear"}, "Remove the selection so edits and playback apply to the whole file."},
        {{"All"}, "Select the whole file, from its first sample to its last."},
        {{"Fit"}, "Zoom out so the whole file fits the width of the waveform view."},
        {{"Selection"}, "Start, end and length of the selected region."},
        {{"A Original"}, "Listen to the audio as it was before the current processing."},
        {{"B Edited"}, "Listen to the audio with the current processing applied."},
        {{"Create loop in new tab"},
         "Render the loop with its seam crossfade and open it as a new document."},
        {{"Fit source"},
         "Zoom the source view out so the whole file shows, with the loop region in context."},
        {{"Zoom to loop"}, "Zoom the waveform to the loop region and its seam."},
        {{"Convert entire file to a new document"},
         "Convert channel ordering or ambisonic normalisation into a new tab without replacing the "
         "original."},
        {{"Create stereo monitoring copy"},
         "Render a stereo monitoring mix in a new document. This is not a binaural or calibrated speaker "
         "decoder."},
        {{"Encode mono to first-order ambisonics"},
         "Place a mono point source at the chosen azimuth/elevation as first-order ACN/SN3D ambisonics."},
        {{"Reduce to first order · discard higher-order channels"},
         "Keep only the first four ambisonic channels and discard higher-order spatial detail in the "
         "converted copy."},
        {{"Locate highest sample peak"}, "Find the loudest sample in the file and move the playhead to it."},
        {{"Mark selection edges"}, "Add markers at the start and end of the selection."},
        {{"Select between markers"}, "Select the audio between the two markers nearest the playhead."},
        {{"Add at playhead"}, "Add a marker at the current playhead position."},
        {{"Add WAV files…"}, "Add WAV files to the metadata batch without changing the originals."},
        {{"Add files…"}, "Choose files to add to the batch list. Nothing changes until the batch is run."},
        {{"Clear batch"}, "Remove all files from the metadata queue without deleting them."},
        {{"Clear list"}, "Remove every file from the list. The files themselves are not changed."},
        {{"Name"}, "Editable name used to identify this marker or section."},
        {{"Update section"},
         "Apply the section’s trim, gain and fade settings while keeping its source audio intact."},
        {{"Section settings"}, "Edit this section’s boundaries, gain and fades on the single timeline."},
        {{"Quantise audio timing"},
         "Align detected transient anchors with the selected musical grid. Review hit markers before "
         "applying."},
        {{"Quantise"}, "Choose the musical subdivision used for the timing grid."},
        {{"Quantise audio"},
         "Move detected timing anchors toward the musical grid while preserving overall duration and pitch."},
        {{"Smooth the join"}, "Crossfade the loop's end into its start so the seam plays without a click."},
        {{"Browse computer…"}, "Browse folders on this computer, preview audio files and open them."},
        {{"Integrated", "Integrated LUFS", "INTEGRATED", "Loudness · LUFS"},
         "Average perceived loudness using K-weighting and gating. More negative LUFS is quieter. This app’s "
         "estimate is not a certified broadcast measurement."},
        {{"Correlation", "CORRELATION"},
         "Phase agreement of left and right: +1 is mono-like, 0 is wide, negative values risk cancellation "
         "in mono."},
        {{"Peak / RMS"}, "Highest sample level and average power level of the audio, in dBFS."},
        {{"Crest / DC"},
         "Crest is the gap between peak and RMS; DC is a constant offset from zero that wastes headroom."},
        {{"Clipping", "Samples ≥ full scale"},
         "Samples at or above full scale. They may have been clipped and can sound distorted."},
        {{"Peak at"}, "Time of the highest sample in the measured audio."},
        {{"Headroom to 0 dBFS"}, "Distance from the highest sample peak to digital full scale."},
        {{"Positive / negative peak"},
         "Highest sample above zero and lowest below it; a large difference suggests asymmetry or DC "
         "offset."},
        {{"Quiet blocks / longest run"},
         "Count of near-silent blocks and the longest stretch of them, useful to find gaps and dropouts."},
        {{"RMS spread · P95−P10"},
         "Range between loud and quiet passages measured from short RMS blocks; larger means more dynamic."},
        {{"Spectral bandwidth"}, "How widely the energy spreads around the spectral centre, in hertz."},
        {{"95% energy rolloff"}, "Frequency below which 95% of the spectral energy lies."},
        {{"Spectral flatness · 0–1"},
         "Noise-likeness of the spectrum: near 0 is tonal, near 1 is noise-like."},
        {{"Spectral entropy · 0–1"},
         "Disorder of the spectrum: low values are simple and tonal, high values complex or noisy."},
        {{"Mid RMS"}, "Average level of the sum of left and right, the centre of the stereo image."},
        {{"Side RMS", "Side energy"},
         "Level of the difference between left and right, the width of the stereo image."},
        {{"L−R RMS balance"}, "Difference in average level between left and right; 0 dB means balanced."},
        {{"Left / mono spectral peak", "Right spectral peak"},
         "Frequency with the most energy in this channel."},
        {{"Spectral energy distribution"},
         "Share of the energy in each frequency band, from bass to treble."},
        {{"Sample-level distribution"},
         "Histogram of sample values; shows how often the audio reaches each level."},
        {{"Stereo phase scope", "STEREO IMAGE"},
         "Left against right plotted as a shape: vertical lines are mono, wide clouds are wide stereo."},
        {{"Frequency analysis"},
         "Level of the audio across the frequency range, averaged over the measured region."},
        {{"Spectrum", "LIVE SPECTRUM"},
         "Frequency content plotted as level versus frequency. It describes energy in FFT bins, not the "
         "overall peak or LUFS level."},
        {{"Signal character"}, "Summary of tone, dynamics and stereo width measured from the audio."},
        {{"RMS", "RMS dBFS", "RMS · dBFS"},
         "Average power level in dBFS. Closer to perceived level than the sample peak."},
        {{"SAMPLE PEAK", "Sample peak dBFS", "Peak · dBFS", "Peak"},
         "Highest sample level in dBFS. Inter-sample peaks may be higher; see true peak."},
        {{"SAMPLE PEAK / RMS · dBFS"}, "Highest sample level and average power level side by side, in dBFS."},
        {{"FFT size", "FFT size · samples"},
         "Samples per frequency transform. Larger sizes resolve low frequencies more finely but blur rapid "
         "changes and respond more slowly. Bin spacing = sample rate / FFT size."},
        {{"Smoothing", "Frequency smoothing"},
         "Combines neighbouring frequency bins to make broad trends easier to see. Less smoothing reveals "
         "narrow peaks. Changes the display only."},
        {{"Averaging"},
         "Time smoothing of the spectrum. Longer averaging reduces flicker but hides fast changes. Does not "
         "alter audio."},
        {{"Window"},
         "FFT window reduces edge leakage. Different windows trade frequency separation against leakage "
         "suppression. Changes analysis only."},
        {{"Peak hold", "Hold peaks"},
         "Keep the highest level of each frequency on screen until the peaks are reset."},
        {{"Reset peaks"}, "Clear the held peaks and start collecting them again."},
        {{"Display ceiling", "Display ceiling · dBFS"},
         "Highest level shown on the spectrum’s vertical axis. Changes the display, not audio gain."},
        {{"Display floor", "Display floor · dBFS"},
         "Lowest level shown on the spectrum. Lower it to reveal quieter content; this does not reduce the "
         "noise floor of the audio."},
        {{"Bass detail"}, "Gives low frequencies more room on the frequency axis."},
        {{"Before", "— Before rack"},
         "The signal before the effects rack, for comparison with the processed result."},
        {{"— After rack"}, "The signal after the effects rack, as you hear it."},
        {{"GR", "Reduction"},
         "Gain reduction: how much the processor is lowering the level right now, in dB."},
        {{"RMS · 10 ms"}, "Average power over a 10 ms window, a smoother reading than sample peaks."},
        {{"Solo"}, "Hear only this band. Solo also affects applied and exported rack processing."},
        {{"Bypass", "Bypass all"},
         "Temporarily disable processing while retaining its settings for comparison."},
        {{"Gain", "dB"},
         "Level adjustment in decibels. Positive boosts, negative cuts; 0 dB leaves the level unchanged."},
        {{"Hz", "Frequency"},
         "Frequency in cycles per second. Low values control bass; high values control treble."},
        {{"Q", "Resonance Q"},
         "Bandwidth of the filter. Higher Q affects a narrower range; lower Q a broader one."},
        {{"Notch Q"},
         "Narrowness of the notch. High values remove a thin slice and leave neighbours untouched."},
        {{"Cutoff"}, "Frequency where the filter starts to attenuate."},
        {{"Slope"}, "How steeply the filter attenuates beyond its cutoff, in dB per octave."},
        {{"12 dB/oct", "24 dB/oct", "48 dB/oct"},
         "Filter slope: the level falls by this many dB for every octave beyond the cutoff."},
        {{"Filter", "Type"}, "Filter shape of this band, such as bell, shelf, pass or notch."},
        {{"Threshold", "Band threshold"},
         "Level where dynamics processing begins. Compression reduces levels above it; a noise gate "
         "attenuates levels below it."},
        {{"Ratio"},
         "Compression strength above threshold. At 4:1, a 4 dB input increase produces roughly a 1 dB output "
         "increase once compression settles."},
        {{"Attack"},
         "How quickly dynamics processing responds. Short times catch transients; longer times let more of "
         "the initial attack through."},
        {{"Release"},
         "How quickly processing returns toward normal after the detector level falls. Too-short settings "
         "may sound uneven or distorted."},
        {{"Knee", "Soft knee"},
         "Softness of the transition into compression, in dB. A wider knee starts compression more gradually "
         "around threshold."},
        {{"Makeup"},
         "Output gain after compression to compensate for level reduction. Increasing it also increases "
         "peaks."},
        {{"Ceiling", "Sample-peak ceiling"},
         "Maximum permitted sample peak. This is not a true-peak ceiling and cannot guarantee inter-sample "
         "headroom."},
        {{"Wet mix", "Mix"},
         "Balance between original (dry) and processed (wet) audio. 0% is dry; 100% is fully processed where "
         "supported."},
        {{"Rate"}, "Speed of the modulation, in cycles per second."},
        {{"Depth"}, "Amount of modulation. Higher values give a stronger, more obvious effect."},
        {{"Base delay"}, "Shortest delay time the modulation sweeps from, in milliseconds."},
        {{"Time"}, "Delay time between the original and its echo."},
        {{"Feedback"},
         "Share of the output fed back into the effect; more feedback gives more repeats or resonance."},
        {{"Drive"}, "Amount of saturation. Higher drive adds harmonics and thickness but can sound harsh."},
        {{"Width"}, "Stereo width: 0% is mono, 100% leaves the image unchanged, higher values widen it."},
        {{"Decay"}, "How long the reverb tail lasts before it fades away."},
        {{"Damping"}, "Softens the high frequencies of the reverb tail, like absorbent surfaces in a room."},
        {{"Mains frequency"},
         "Frequency of the electrical hum to remove: 50 Hz in most of the world, 60 Hz in the Americas."},
        {{"Harmonics"}, "Number of hum multiples above the mains frequency that are removed too."},
        {{"Attenuation"}, "How strongly the unwanted component is lowered, in dB."},
        {{"Sibilance cutoff"}, "Frequency above which harsh s and sh sounds are detected and reduced."},
        {{"Sensitivity"}, "How readily the detector reacts. Higher values catch quieter events."},
        {{"Low · 120 Hz", "Mid · 1 kHz", "High · 8 kHz"},
         "Level of the bass, middle or treble band of the tone EQ, in dB."},
        {{"Sample rate"},
         "Samples per second per channel. It determines time resolution and the Nyquist frequency (half the "
         "sample rate). Resampling cannot restore missing high frequencies."},
        {{"Bit depth"},
         "PCM amplitude precision. Greater bit depth lowers quantisation noise; 32-bit float also supports "
         "levels above full scale internally."},
        {{"Bit rate"},
         "Data rate of compressed formats in kilobits per second. Higher rates keep more detail."},
        {{"Channels"},
         "Separate audio signals in the file, such as mono, Left/Right stereo or multichannel. Channel "
         "conversion can mix or discard spatial information."},
        {{"Channel"}, "Channel to edit or inspect. All channels are edited together unless one is chosen."},
        {{"Format"}, "File format of the export, such as WAV, FLAC, MP3 or Opus."},
        {{"Quality"}, "Encoder quality setting. Higher quality gives better sound and larger files."},
        {{"Dither integer output"},
         "Adds low-level noise when reducing to 16 or 24 bits to avoid distortion of quiet passages."},
        {{"Normalise peaks to −1 dBFS", "Peak normalise to −1 dB"},
         "Sets the gain so the highest sample peak reaches −1 dBFS."},
        {{"Selection only"}, "Process or export only the selected region."},
        {{"Selected channel only"}, "Apply the change to the chosen channel and leave the others untouched."},
        {{"Keep source"}, "Keep the source file's sample rate and format instead of converting."},
        {{"16-bit PCM"},
         "CD-quality integer samples. Dither is recommended when reducing from higher precision."},
        {{"24-bit PCM"}, "Studio integer samples with about 144 dB of dynamic range."},
        {{"32-bit float"}, "Floating-point samples that keep levels above full scale without clipping."},
        {{"Target", "Target level"},
         "Desired normalisation level in the selected measurement unit. Peak is sample level, RMS is average "
         "energy, LUFS is weighted loudness."},
        {{"Measurement"},
         "Choose sample peak, RMS energy or integrated LUFS as the basis for normalisation."},
        {{"Allow limiting to approach the loudness target",
          "Use limiting to approach the target (changes dynamics)"},
         "Permit peak limiting to reach a louder target. This changes dynamics. With limiting off, the peak "
         "ceiling may prevent reaching the target."},
        {{"Remove DC offset first", "Remove DC offset", "Remove DC offset before normalization"},
         "Subtract the mean sample value to centre the waveform around zero before processing."},
        {{"Learn noise from selection"},
         "Select a passage of noise alone and learn its spectrum as the profile to reduce."},
        {{"Reduce noise"}, "Lowers the learned noise profile across the file or selection."},
        {{"BPM", "Grid BPM"},
         "Beats per minute used by the musical grid. Changing the grid alone does not change audio speed."},
        {{"Preserve pitch"},
         "Change duration or tempo without changing pitch. Turning this off couples speed and pitch, like "
         "changing tape speed."},
        {{"Stretch", "Stretch percent"},
         "Change duration as a percentage of the original. 200% doubles duration; 50% halves it."},
        {{"Cents"}, "Fine pitch adjustment. 100 cents equals one semitone."},
        {{"Reference Hz"}, "Frequency used to tune the reference note A4, commonly 440 Hz."},
        {{"Target note"}, "Musical note to tune a detected sustained monophonic pitch toward."},
        {{"Tune to note"},
         "Shift the region toward the target note using detected pitch; does not independently tune "
         "individual notes in chords."},
        {{"Detect pitch"},
         "Estimate the dominant pitch of sustained single-note material. Chords, noise and changing notes "
         "can be ambiguous."},
        {{"Detect hits"},
         "Create transient markers for rhythmic events. Review the detected positions before quantising."},
        {{"Detection threshold"},
         "Sensitivity threshold for identifying transients. Higher thresholds find fewer, stronger events."},
        {{"Strength"},
         "How far detected events move toward the quantisation grid. Lower values preserve more original "
         "timing."},
        {{"Swing"}, "Offset alternate grid subdivisions to create a swung rhythm."},
        {{"Beat unit", "Beats"},
         "Musical pulse unit or number of beats used to define the grid or loop length."},
        {{"Snap to grid", "Snap selection"},
         "Align selection boundaries to the musical grid for beat-based editing."},
        {{"Set bar 1 at playhead"},
         "Place the musical grid’s first-bar origin at the current playhead without moving the audio."},
        {{"Show bars", "Bars & beats grid"},
         "Display musical bars and beats using the configured tempo and meter."},
        {{"Crossfade", "Crossfade ms", "Auto crossfade"},
         "Overlap and blend adjacent audio edges to reduce abrupt joins. Longer fades are smoother but can "
         "smear transients."},
        {{"Equal gain · tonal / rhythmic"},
         "Crossfade whose gains add up to one; best for correlated tonal or rhythmic material."},
        {{"Equal power · ambience"},
         "Crossfade that keeps the power constant; best for uncorrelated ambience and noise."},
        {{"Find matching seam"}, "Search near the loop end for the point that best matches the start."},
        {{"Search ending · ms", "Search range"},
         "How far around the loop end the seam search may look, in milliseconds."},
        {{"Fit to beats"}, "Stretch the loop slightly so it lasts a whole number of beats."},
        {{"Prevent clipping from the crossfade"},
         "Lowers the level where overlapping audio would exceed full scale."},
        {{"Start", "Start · s"}, "Start of the selection or section, in seconds."},
        {{"End", "End · s"}, "End of the selection or section, in seconds."},
        {{"Fade in", "Fade in (seconds)", "╱ Fade in"},
         "Gradually raise the level at the beginning of the selected audio."},
        {{"Fade out", "Fade out (seconds)", "╲ Fade out"},
         "Gradually lower the level at the end of the selected audio."},
        {{"Curve", "Shape"},
         "Shape of the fade or envelope segment: linear, logarithmic, exponential or S-curve."},
        {{"Apply envelope"}, "Apply the gain envelope to the audio as one undoable edit."},
        {{"Smooth transitions"}, "Join envelope points with smooth curves instead of straight lines."},
        {{"Reset to unity"}, "Set every envelope point back to 0 dB."},
        {{"Reverse shape"}, "Mirror the envelope shape in time."},
        {{"Zero snap", "Snap edges"},
         "Move selection edges to nearby zero crossings to avoid clicks at cuts."},
        {{"Split", "Split at playhead"},
         "Divide the current section at the playhead while keeping it on the same timeline."},
        {{"Enable editable sections"},
         "Keep section trims, gains and fades editable on a single timeline until further audio processing "
         "commits them."},
        {{"Crop", "Crop to Selection", "Trim to selection"},
         "Keep only the selected audio and remove everything outside it."},
        {{"Copy"}, "Copy the selection to the clipboard."},
        {{"Copy to new", "Copy to New"}, "Open a copy of the selection as a new document."},
        {{"Cut"}, "Remove the selection and place it on the clipboard."},
        {{"Paste"}, "Insert the clipboard at the playhead, or replace the selection with it."},
        {{"Silence"}, "Replace the selection with digital silence; the length stays the same."},
        {{"Reverse"}, "Play the selection backwards by reversing its samples."},
        {{"Duplicate", "Duplicate region"}, "Insert a copy of the selected region, extending the file."},
        {{"Replace region"}, "Replace the selection with the clipboard's audio."},
        {{"Undo", "Redo"}, "Step backward or forward through committed edits in the active file’s history."},
        {{"Live", "Live playback"},
         "Play through the effects rack in real time so every change is heard at once."},
        {{"Render preview"}, "Render the rack offline to hear exactly what Apply rack will produce."},
        {{"Apply rack"}, "Render the effects rack into the audio as one undoable edit and clear the rack."},
        {{"Include 3 seconds of effect tail", "3-second tail"},
         "Extends the result by three seconds so reverb and delay tails are not cut off."},
        {{"Save preset…"}, "Save the current effect settings as a named preset."},
        {{"Load preset…"}, "Load effect settings from a saved preset."},
        {{"Batch…"}, "Apply the current rack to multiple files and export them with shared format settings."},
        {{"Dock rack", "Dock"}, "Return the floating rack to its place in the main window."},
        {{"Undock"}, "Open the rack in a floating window of its own."},
        {{"Template", "Template name"},
         "Reusable metadata field values and artwork settings for batch tagging. Only selected "
         "fields are applied."},
        {{"Save template…", "Load template…"},
         "Save or restore a reusable metadata template, including its enabled fields and artwork settings."},
        {{"Cover artwork", "Choose image…"},
         "Embed a JPEG or PNG cover image in WAV ID3 metadata. Some players do not display "
         "embedded WAV artwork."},
        {{"Apply artwork to every queued file"},
         "Include the chosen cover image when writing every file in the metadata batch."},
        {{"Remove artwork"}, "Mark embedded artwork for removal in the tagged copies."},
        {{"Save tagged copies…"},
         "Write new WAV copies with checked metadata fields replaced. Unchecked fields and audio "
         "payload are preserved."},
        {{"Azimuth"}, "Horizontal direction: 0° front, +90° left, −90° right."},
        {{"Elevation"}, "Vertical direction: 0° horizontal, +90° up, −90° down."},
        {{"Interpret source as"},
         "Declare the ambisonic channel ordering and normalisation already present in the samples. Labelling "
         "alone does not convert audio."},
        {{"Notes"},
         "Text attached to a marker and saved in the Lorvane Brindlewick project, not automatically embedded "
         "in exported WAV audio."},
        {{"Grid contrast"}, "Brightness of the time and level grid lines behind the waveform."},
        {{"Selected waveform"}, "Colour of the waveform inside the selection."},
        {{"Unselected waveform"}, "Colour of the waveform outside the selection."},
        {{"Follow"}, "Keep the playhead in view during playback by scrolling the waveform."},
        {{"Pre-roll"}, "Start playback a little before this marker to hear it in context."},
        {{"Playhead"}, "Current playback position. Click the ruler or the waveform to move it."},
        {{"Selection units"}, "Show selection times in seconds or in samples."},
        {{"View"}, "How the audio is drawn: waveform, spectrogram or both."},
        {{"X · TIME"}, "Horizontal axis: time from the start of the file."},
        {{"Y · AMPLITUDE"}, "Vertical axis: sample amplitude from negative to positive full scale."},
        {{"Measure selection / file", "Analyse audio", "Measure"},
         "Measure the selection, or the whole file when nothing is selected."},
        {{"Export CSV…"}, "Save the analysis figures as a CSV table for spreadsheets."},
        {{"FFT options…"}, "Change the FFT size, window and smoothing of the analysis."},
        {{"Open selected"},
         "Open the selected browser files in editor tabs. Previewing alone does not open or modify them."},
        {{"Preview audio"},
         "Listen to the selected file before opening it. Click its preview waveform to start at that time."},
        {{"Refresh"}, "Read the current folder again to show newly added or removed files."},
        {{"Up"}, "Browse the parent folder."},
        {{"Home"}, "Browse your computer user home folder."},
        {{"Choose folder…"}, "Choose a folder on your computer to browse audio files and projects."},
        {{"Output folder…", "Show output folder"},
         "Folder where exported files are written; choose it here or open it in the file manager."},
        {{"Repair"}, "Tools for clicks, crackle, hum and noise."},
        {{"Fade"}, "Fade in, fade out and gain envelope tools."},
        {{"Spatial"}, "Channel layouts and ambisonic conversion tools."},
        {{"Markers"}, "List, name and annotate the markers of the document."},
        {{"Precision"}, "Set selection edges numerically and find exact sample positions."},
        {{"Colours"}, "Colours of the waveform, the selection and the playhead."},
        {{"Keys"}, "Custom keyboard shortcuts for workspace commands."},
        {{"Lab"}, "Audio laboratory: experimental processing and measurement tools."},
        {{"Meters"}, "Output level and stereo correlation meters."},
        {{"Workspace Customisation…"}, "Arrange panels, tabs, sizes and opacity of the workspace."},
        {{"Show Hover Descriptions"}, "Enable or disable explanatory hover text throughout Brindlewick."},
        {{"Compare Bench…"}, "Compare saved versions of the rack loudness-matched, one after another."},
        {{"Add open edited files"}, "Add every open document that has edits to the batch list."},
        {{"Export all formats…", "Export each file in all 9 formats"},
         "Export the file once in each of the nine formats into the output folder."},
    };
    return entries;
}

// Terms that views pass to `defined` beyond the table above.
const std::vector<std::pair<std::string_view, std::string_view>>& extraRows() {
    static const std::vector<std::pair<std::string_view, std::string_view>> rows{
        {"Spectral box", "Select a time range and a frequency band together by dragging over the spectral "
                         "view; edits then act on "
                         "that band only."},
    };
    return rows;
}

constexpr std::string_view crossoverText = "Frequency boundary between adjacent compressor bands. Drag the "
                                           "graph handle or change this value to move the "
                                           "split; all bands remain linked in the combined output.";

constexpr std::array<std::string_view, 10> fallbackKeywords{
    "Threshold", "Ratio", "Attack", "Release", "Makeup", "Knee", "Gain", "Solo", "Bypass", "Wet mix"};

const std::unordered_map<std::string_view, std::string_view>& entries() {
    static const std::unordered_map<std::string_view, std::string_view> map = [] {
        std::unordered_map<std::string_view, std::string_view> built;
        built.reserve(rows().size() + extraRows().size());
        for (const auto& [term, text] : rows())
            built.emplace(term, text);
        for (const auto& [term, text] : extraRows())
            built.emplace(term, text);
        return built;
    }();
    return map;
}

std::string lowered(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

} // namespace

const std::vector<std::pair<std::string_view, std::string_view>>& rows() {
    static const std::vector<std::pair<std::string_view, std::string_view>> flat = [] {
        std::vector<std::pair<std::string_view, std::string_view>> built;
        built.reserve(352);
        for (const Entry& entry : table())
            for (std::string_view term : entry.terms)
                built.emplace_back(term, entry.text);
        return built;
    }();
    return flat;
}

const std::vector<std::pair<std::string_view, std::string_view>>& viewRows() {
    return extraRows();
}

std::string lookup(std::string_view term) {
    const auto& map = entries();
    if (auto found = map.find(term); found != map.end()) return std::string(found->second);
    const std::string lower = lowered(term);
    if (lower.find("crossover") != std::string::npos) return std::string(crossoverText);
    if (lower.find("frequency") != std::string::npos) return std::string(map.at("Frequency"));
    static const std::vector<std::pair<std::string, std::string_view>> keywords = [] {
        std::vector<std::pair<std::string, std::string_view>> built;
        for (std::string_view keyword : fallbackKeywords)
            built.emplace_back(lowered(keyword), keyword);
        return built;
    }();
    for (const auto& [lowerKeyword, keyword] : keywords)
        if (lower.find(lowerKeyword) != std::string::npos) return std::string(map.at(keyword));
    return {};
}

} // namespace tq::DefinitionText
