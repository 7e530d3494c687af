#pragma once
// The loudness and true-peak command-line modes of Marrowdeck. Each builds its own synthetic audio
// (or reads the one fixture it is given), drives the real measurement, normalisation and Studio
// jobs, prints its findings on standard output and returns on success. A failed named check throws
// PluginError; a failed precondition on a mode's own fixtures ends the process at once with a
// non-zero status and no message. Main thread only; the Studio jobs need a running Qt application.
#include "main/audio/clip/AudioClip.hpp"

#include <filesystem>

namespace tq {

// "--test-true-peak": the meter against tones of known true peak at 44.1, 48 and 96 kHz, the
// protected peak normalisation, silence and cancellation.
void truePeakSelfTest();

// "--test-loudness-presets": delivery presets, normalisation to every preset, the delivery check,
// the measurement against the reference algorithm, cancellation, the gain projection and the
// Studio's background loudness jobs.
void loudnessPresetSelfTest();

// "--evaluate-audio-for-qa": reads the fixture, measures it, normalises it in memory to every
// delivery preset with true-peak protection, and writes one JSON report atomically.
void evaluateAudioFixture(const std::filesystem::path& fixture, const std::filesystem::path& report);

// "--test-loops": the offline loop builder on synthetic audio: overlap length, where the loop
// starts and wraps, crossfade continuity, linked channels, the source unchanged, the seam search,
// exact beat length, a zero crossfade, validation, DC removal, clipping protection and six aligned
// channels. Throws "Loop check: <check>" or the builder's own error. Built in tq_loop_diagnostics.
void loopBuilderSelfTest();

// "--test-music": the musical grid, pitch detection, time and pitch transforms, transients and
// quantise, and pitch and tempo changes through Studio with exact undo and redo.
void musicalSelfTest();

// A member of "--self-test" without a switch of its own: the waveform trace is one continuous line
// at every zoom up to 8 samples per point and at fractional viewport edges. Hard checks only.
void waveformZoomSelfTest();

// The live spectrum analyser: calibration, stereo phase independence, every size and window,
// averaging, smoothing, freeze and display range; with device tests, before and after through the
// live render callback with the band EQ in the rack. Hard checks; throws the plug-in's errors.
void liveSpectrumSelfTest(bool includeDeviceTests);

// The live rack against Apply: gain preview, every built-in kind in slices, filter slopes, the
// twenty-band EQ; with device tests, plug-in knobs, state capture, bypass, loop wrapping, a short
// device run, in-place updates and the VST3 effect that TQ_LIVE_TEST_VST3 names. Throws a parity
// failure ("Live <kind> differs from Apply: …") and the errors of what it drives.
void liveRackSelfTest(bool includeDeviceTests);

// "--test-repair", and the second member of "--self-test": the live repair preview against the
// offline tools for all four, per sample and per block, bypass, looping, end silence, spatial
// monitoring, the selection origin, and its own spectrum and stereo tap. No device, no Studio.
// Hard checks: a failure names itself on standard error and ends the process.
void repairLiveSelfTest();

// The fourth member of "--self-test" (no switch of its own yet): the take writer fed by hand with
// no device: channel mapping, float WAV, clipping, the exact length limit, input after the finish
// and a mapping the input cannot serve. Hard checks; throws the writer's and reader's errors.
void recordingSelfTest();

// "--test-interactive-workspace": envelope points and curve shapes against the renderer, tagging
// rules, audio left intact by tagging and rule templates, and the portable workspace profile with
// its refusal of colliding shortcuts. In memory; throws the first failed check's label.
void interactiveWorkspaceSelfTest();

// "--test-workspace-interaction": tab moves keep the active document, selection, play head, rack
// and audio; the busy refusal; the waveform's fade handles, curves and gain grip; which tools embed
// in the dock; the effect controls' hierarchy. No window, nothing stored. Throws the check's label.
void workspaceInteractionSelfTest();
// "--test-workspace": job presets, saved layouts and their persistence, narrow-window fit, invalid
// and older stored layouts, tool-tab moves, then workspaceInteractionSelfTest. Works on a private
// settings file removed on every path out. Throws the failed check's message.
void workspacePreferencesSelfTest();
// "--test-parameters" and the first member of "--self-test": every built-in effect parameter undone
// and redone exactly, drags as one step, the musical, repair, spectrum, grid and selection-gain
// settings with the document, the tools' own histories, settings and audio steps in one order.
// In memory. Throws "Parameter history: <check>".
void parameterHistorySelfTest();

// "--test-project-format": canonical project names, both extensions recognised, and one project
// file opening exactly under "brdlwk" and "marrow" while staying unchanged. Throws "Project
// format: <check>".
void projectFormatSelfTest();

// "--test-playback-observation": play-position updates reach only their own observers, a setting
// change reaches Studio's, seek and stop move the position, and each tab keeps its own. Hard checks.
void playbackObservationSelfTest();

// "--test-large-import FILE": the six-channel 24-bit 96 kHz recording of over 4 GB imported through
// Studio.load, probed bit for bit, its iXML labels, no guessed ambisonic order, and a live render
// near its end. Throws the failed check's message.
void largeImportCheck(const std::filesystem::path& file);

// "--test-sidebar-layout": the sidebar panels' sizing over heights and divider drags, and the
// heights through reopening, a saved workspace and a JSON export (210 checks). Throws the failed
// check's message.
void sidebarSizingSelfTest();

// A member of "--test-sections" and "--self-test": the section arrangement directly (splits,
// trims, moves, markers, gain and fades, the stored form, validation, crossfades) and through
// Studio's section commands with undo, redo, crop, delete, paste and a plain edit. Throws
// "Section check: <check>" or the arrangement's own error.
void sectionsSelfTest();

// A member of "--test-sections" and "--self-test": normalisation to peak, loudness and RMS targets,
// linked channels, the ceiling with and without the limiter, and Studio's normalise confined to
// the selected range of one channel and undone in one step. Throws the failed check's message.
void normalisationSelfTest();

// A member of "--test-sections" and "--self-test": a gain curve applied to a selection of one
// channel changes only those samples, is cleared once applied, is not applied again to the whole
// file after the selection is removed, and is undone in one step. Throws the failed check's message.
void envelopeScopeSelfTest();

// "--test-export": every export format read back, VBR, the Opus and Vorbis quality matrix, file
// names, corrupt input, the ambisonic mark, non-overwriting batch outputs and a failed encode that
// keeps its destination; then batchProcessingSelfTest in the same scratch folder. The saved export
// options are the same afterwards, also when a check fails. Throws the failed check's message.
void audioExportSelfTest();
// The batch queue through a real studio, rack and LV2 unit: captured state, fresh units per file,
// a failing file, cancellation, rack clearing and all formats. Outputs go to `folder`.
void batchProcessingSelfTest(const AudioClip& clip, const std::filesystem::path& folder);

// "--test-document-racks": each open file keeps its own rack across switches, rack changes undo
// and redo per file, closing files leaves the right rack, and a project from before per-file racks
// decodes. In memory only. Throws the failed check's message.
void documentRacksSelfTest();

// "--test-direct-effects": per-file direct module settings and their undo, the project round trip,
// the render and Apply guards, asynchronous rendering and its ownership, Apply as one undoable edit,
// control grouping, the peak overview, the knob scale, and cancellation of every offline effect at
// its checkpoints. Prints "PASS " and each check's name; throws the failed check's name. In memory.
void directEffectsSelfTest();

// "--test-comparison-bench": RMS matching by attenuation alone, silence and non-finite audio,
// peak headroom, a snapshot's JSON form, snapshots kept per document and a restore undone in one
// step, on a Studio of two documents. Throws the failed check's message; the count check ends
// the process silently.
void comparisonBenchSelfTest();

// "--test-command-workspace": the grouped command workspace against the catalogue of a fresh
// studio: every command in one group, effects in their families, the task groups with "Files"
// first, and a two-word search found in its group. In memory; throws the failed check's message.
// Built in tq_command_diagnostics.
void commandWorkspaceSelfTest();

// The thirteenth member of "--self-test" (no switch of its own): ambisonic conversions and their
// gains, encoding directions, monitoring orientation, a 16-channel WAV with its format tag, the
// project coding of format and markers, and marker, region and envelope edits through a Studio.
// Throws the errors of what it drives; a failed check names itself on standard error, removes the
// scratch folder and ends the process.
void spatialSelfTest();
// The fifteenth member of "--self-test": the band EQ as a -6 dB gain rendered offline, twice.
// Hard checks (a failure names itself on standard error); throws the renderer's errors.
void pluginSelfTest();
// The sixteenth member: the band EQ in a rack slot: its state through JSON, a selection, bypass,
// the preview, Apply, undo and a failing Apply, on a Studio of its own. Hard checks; each rack
// job is awaited for at most 15 s.
void rackPluginSelfTest();

// The tenth member of "--self-test" (and the QA suite's legacy core case): gain, fades, isolation,
// normalise, trim, reverse, the three-band EQ, the spectrum image, 16-bit and float WAV round trips
// through a temporary file, the source format and the project coder. Throws input and output
// errors unchanged; every other check is hard (the temporary file goes on every way out).
void selfTest();

// The eleventh member of "--self-test" and the QA case "legacy-effects": effect catalogue, factory
// starting points, personal and finishing presets, and the offline effects. Two PASS lines; hard
// checks, and coder and preset-library errors thrown. Built in tq_effects_diagnostics.
void effectsSelfTest();

// The twelfth member (and the QA suite's legacy advanced case): loudness, effect identities and
// rejection, noise reduction, WAV chunks, cover art and ID3 frames, metadata templates, zoom
// arithmetic, the detailed analysis and the editor model's navigation and channel editing. Throws
// the chunk layer's, JSON coding's and template validation's errors; every other check is hard.
void advancedSelfTest();
// The fourteenth member: recent items on a private settings file, the empty editor, per-tab view
// state and closing tabs, the browser's inspection and preview, the hover definitions, and an
// empty rack after import and a new document. Throws a "Browser tests" error naming the check.
void fileTabsSelfTest();
// The eighteenth member: the cut preview and its time mapping, edge clamping, channel-aware
// selection recall, repeating the last process, undo, In and Out, the command search and the rack
// recall. Hard checks only. Built in tq_command_diagnostics.
void workflowSelfTest();

} // namespace tq
