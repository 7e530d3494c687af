/*
 * libTonquillLive: the real-time half of Brindlewick, behind a flat C interface.
 *
 * The library has no threads, timers or run loops of its own: every function runs on the thread
 * that calls it. Two threads call it. The main thread creates, configures and frees handles,
 * publishes settings and reads meters; the render thread processes audio. Functions marked
 * "render thread" take no lock, allocate nothing and make no system call.
 *
 * Handles are opaque. The caller owns each handle from its create function to the matching free
 * function and frees it only after the render thread has stopped using it. Every free function
 * accepts null and then does nothing; every other function requires a live, non-null handle of
 * its own kind (handles are not checked). No exception or other failure crosses this interface.
 *
 * Settings reach the render thread without locks: control-block fields as single atomic values,
 * effect and repair parameters as word blocks under a sequence counter (a block being written
 * while the render thread starts a slice is picked up at the next slice), spectrum frames
 * through a single-producer single-consumer ring.
 */
#ifndef TONQUILL_LIVE_H
#define TONQUILL_LIVE_H

#include <stdbool.h>
#include <stdint.h>

#if defined(__GNUC__)
#define TQ_LIVE_EXPORT __attribute__((visibility("default")))
#else
#define TQ_LIVE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Live control block -------------------------------------------------------------------
 * Transport state shared by a running player and the main thread: enabled flag, play position,
 * output peak and the selection-gain preview. Setters are single atomic exchanges, getters plain
 * loads; the smoothed current gain belongs to the render thread. The render path stores a
 * position of -1 to tell the main thread that a live effect failed. */
typedef struct TqControlBlock TqControlBlock;

/* Main thread. A new block: enabled, peak 0, position 0, target and current gain 1, empty range.
 * Returns null only when memory runs out. Free with tq_control_free. */
TQ_LIVE_EXPORT TqControlBlock* tq_control(void);
/* Main thread, after the render thread let go of the block. Null allowed. */
TQ_LIVE_EXPORT void tq_control_free(TqControlBlock* block);
/* Any thread. Non-zero enables, zero disables. */
TQ_LIVE_EXPORT void tq_enable(TqControlBlock* block, int enabled);
/* Any thread (the render thread once per slice). */
TQ_LIVE_EXPORT bool tq_enabled(TqControlBlock* block);
/* Render thread stores, main thread reads. */
TQ_LIVE_EXPORT void tq_position_set(TqControlBlock* block, int64_t frame);
TQ_LIVE_EXPORT int64_t tq_position(TqControlBlock* block);
/* Render thread stores the linear output peak of its last slice, main thread reads. */
TQ_LIVE_EXPORT void tq_peak_set(TqControlBlock* block, float peak);
TQ_LIVE_EXPORT float tq_peak(TqControlBlock* block);
/* Main thread. Selection-gain preview: frames start <= f < end get the linear gain; the audible
 * gain glides from where it is to the new target by 1 % of the distance per frame. */
TQ_LIVE_EXPORT void tq_gain_set(TqControlBlock* block, int64_t start, int64_t end, float gain);
/* Render thread. One smoothing step, then the gain of one frame (1.0 outside the range). */
TQ_LIVE_EXPORT float tq_gain_sample(TqControlBlock* block, int64_t frame);
/* Render thread. Applies the selection gain in place to `frames` frames of `channelCount`
 * separate channel arrays whose first frame has index firstFrame; with looping non-zero and
 * loopLength > 0 the range test uses the index modulo loopLength. Returns at once while the
 * preview is idle (target and current gain both exactly 1). `channels` may be null when
 * channelCount is 0. */
TQ_LIVE_EXPORT void tq_gain_process(TqControlBlock* block, float** channels, int channelCount, int frames,
                                    int64_t firstFrame, int64_t loopLength, int looping);

/* ---- Built-in real-time effects -----------------------------------------------------------
 * Effect types: 0 parametric (80 biquad sections, five coefficient words each: b0 b1 b2 a1 a2),
 * 1 tone EQ, 2 high-pass, 3 low-pass, 4 notch, 5 de-hum, 6 compressor, 7 gate, 8 saturation,
 * 9 stereo width, 10 delay, 11 room reverb, 12 tremolo, 13 chorus, 14 flanger, 15 peak limiter,
 * 16 de-esser, 17 multiband compressor; any other type passes audio through. Parameter words
 * follow the order of the effect kind's parameter table. Words outside a parameter's range are
 * limited to it and non-finite words take the parameter's default, so no setting (including the
 * all-zero words before the first tq_builtin_set) can wedge an effect; non-finite input samples
 * count as 0, and filter or effect state that turns non-finite is cleared. */
typedef struct TqBuiltin TqBuiltin;

/* Main thread. channels must be 1 or 2 and sampleRate a positive finite rate whose delay lines
 * can be sized; returns null otherwise or when memory runs out. Every line is allocated here.
 * Free with tq_builtin_free. */
TQ_LIVE_EXPORT TqBuiltin* tq_builtin(int type, int channels, double sampleRate);
/* Main thread (or the one thread of an offline render). Publishes the first min(count, 512)
 * words; later words keep their values. words may be null when count <= 0. */
TQ_LIVE_EXPORT void tq_builtin_set(TqBuiltin* fx, const double* words, int count);
/* Render thread. Processes `frames` frames in place. `right` is read and written only for a
 * two-channel effect (it may be null, or equal to left, for a one-channel effect). */
TQ_LIVE_EXPORT void tq_builtin_process(TqBuiltin* fx, float* left, float* right, int frames);
/* Any thread. Gain reduction of multiband band 0-3 in dB (0 or more); 0 for any other band. */
TQ_LIVE_EXPORT double tq_builtin_reduction(TqBuiltin* fx, unsigned band);
/* Any thread. 0 input peak dB, 1 output peak dB, 2 gain reduction dB of the last block; 0 for
 * any other index. */
TQ_LIVE_EXPORT double tq_builtin_dynamics_meter(TqBuiltin* fx, unsigned index);
/* Main thread, after processing stopped. Null allowed. */
TQ_LIVE_EXPORT void tq_builtin_free(TqBuiltin* fx);

/* ---- Spectrum ring ------------------------------------------------------------------------
 * 32768 frames of four floats (input left, input right, output left, output right) from the
 * render thread (the one producer) to the analysis worker (the one consumer). */
typedef struct TqSpectrumRing TqSpectrumRing;

/* Main thread. A new, empty, zeroed ring; null only when memory runs out. */
TQ_LIVE_EXPORT TqSpectrumRing* tq_spectrum_create(void);
/* Main thread, after both sides let go. Null allowed. */
TQ_LIVE_EXPORT void tq_spectrum_free(TqSpectrumRing* ring);
/* Render thread (producer). Appends up to the free space; the newest frames of the push beyond
 * it are dropped. A mono player passes its channel as both left and right. */
TQ_LIVE_EXPORT void tq_spectrum_push(TqSpectrumRing* ring, const float* inputLeft, const float* inputRight,
                                     const float* outputLeft, const float* outputRight, int frames);
/* Analysis worker (consumer). Copies up to maxFrames frames, oldest first, four floats each, to
 * `out` (the caller's buffer); returns the number of frames copied. */
TQ_LIVE_EXPORT int tq_spectrum_pull(TqSpectrumRing* ring, float* out, int maxFrames);

/* ---- Repair preview -----------------------------------------------------------------------
 * The whole source audio with two band-split copies, rendered through twelve repair words
 * (0 mode, 1 impulse sensitivity, 2-4 band widths %, 5-7 band colour drives dB, 8 colour
 * amount %, 9 range start frame, 10 range end frame, 11 enabled at 0.5 or more), crossfading
 * over 240 frames whenever the published words change. Non-finite words count as 0. */
typedef struct TqRepairSource TqRepairSource;

/* Main thread. Zeroed planes of frames x channels samples; null when frames or channels is
 * negative, sampleRate is not positive and finite, or the planes cannot be sized or allocated.
 * Free with tq_repair_free. */
TQ_LIVE_EXPORT TqRepairSource* tq_repair_create(int frames, int channels, double sampleRate);
/* Main thread, before the handle reaches the render thread. Copies `frames` samples of one
 * channel (non-finite samples are stored as 0) and filters them into the low and upper planes:
 * `filters` holds b0 b1 b2 a1 a2 of the low filter, then of the upper filter. A channel outside
 * 0..channels-1 is ignored. */
TQ_LIVE_EXPORT void tq_repair_channel(TqRepairSource* src, int channel, const float* samples,
                                      const double* filters);
/* Main thread. Publishes twelve words. */
TQ_LIVE_EXPORT void tq_repair_set(TqRepairSource* src, const double* words);
/* Main thread (may run while blocks render). One repaired source sample under the caller's
 * twelve words; 0 outside the source. */
TQ_LIVE_EXPORT float tq_repair_sample(TqRepairSource* src, int channel, int frame, const double* words);
/* Render thread. Renders `frames` frames of the played range (which starts at source frame
 * `offset` and lasts `length` frames) from range frame `position`, mixed to one or two output
 * channels by `matrix` (outputChannels rows of `channels` weights). `right` is written only for
 * two output channels; other output channel counts render silence. */
TQ_LIVE_EXPORT void tq_repair_block(TqRepairSource* src, float* left, float* right, int position, int frames,
                                    int offset, int length, bool looping, const double* matrix,
                                    int outputChannels);
/* Main thread, after the render thread let go. Null allowed. */
TQ_LIVE_EXPORT void tq_repair_free(TqRepairSource* src);

/* ---- VST3 effects --------------------------------------------------------------------------
 * A TqLiveVST wraps one VST3 effect for the render path: parameter edits made in the effect's
 * editor reach the processor through a lock-free table, and processing allocates nothing in the
 * library's own code. Every function except tq_vst_process runs on the main thread; configure,
 * save and free must not overlap a tq_vst_process call (the caller keeps them apart).
 *
 * Only tq_vst_create, tq_vst_configure, tq_vst_attach, tq_vst_show and tq_vst_save leave a
 * message for tq_vst_error when they fail (null or 0); a success leaves it as it was, and no other
 * function touches it, so a caller can read it after other calls. Editors open in Qt windows:
 * the application must run a QApplication (on a platform with native X11 windows) before it shows
 * or attaches one. */
typedef struct TqLiveVST TqLiveVST;

/* Main thread. Loads the bundle (NAME.vst3 folder), instantiates the class (32 hexadecimal
 * digits) and applies the state file at statePath when one exists (null or a missing file:
 * defaults). Returns null with a message on failure. Free with tq_vst_free. */
TQ_LIVE_EXPORT TqLiveVST* tq_vst_create(const char* bundlePath, const char* classID, const char* statePath);
/* Main thread. Prepares 1 or 2 channels at the rate (again whenever the output format changes).
 * Returns 1, or 0 with a message; a failed configuration may leave the effect half set up. */
TQ_LIVE_EXPORT int tq_vst_configure(TqLiveVST* vst, int channels, double sampleRate);
/* Main thread. Embeds the editor in a host view, a QWidget* with a native window. Returns 1, or
 * 0 with a message. */
TQ_LIVE_EXPORT int tq_vst_attach(TqLiveVST* vst, void* view);
/* Main thread. Removes the editor from the view when it is the current host view; otherwise
 * does nothing. Never sets the message. */
TQ_LIVE_EXPORT void tq_vst_detach(TqLiveVST* vst, void* view);
/* Main thread. The effect name shown in the window title (UTF-8; null counts as empty). Never
 * sets the message. */
TQ_LIVE_EXPORT void tq_vst_name(TqLiveVST* vst, const char* name);
/* Main thread. Shows the editor in its own window, or brings it to the front. Returns 1, or 0
 * with a message. The window's frame is kept in the settings under "Tonquill.VSTWindow." and the
 * class id. */
TQ_LIVE_EXPORT int tq_vst_show(TqLiveVST* vst);
/* Main thread. Writes the effect's state file to path atomically. Returns 1, or 0 with a
 * message. */
TQ_LIVE_EXPORT int tq_vst_save(TqLiveVST* vst, const char* path);
/* Render thread. Processes frames in place, in chunks of 1024; right is used only for two
 * channels (pass the only channel twice for mono). Returns 1, or 0 (message untouched). Output
 * is passed on as the effect made it, non-finite samples included: the caller checks them. */
TQ_LIVE_EXPORT int tq_vst_process(TqLiveVST* vst, float* left, float* right, int frames);
/* Main thread, after the render thread let go. Closes the editor (keeping its frame). Null
 * allowed. Never sets the message. */
TQ_LIVE_EXPORT void tq_vst_free(TqLiveVST* vst);
/* Any thread. The calling thread's last message, owned by the library, valid until the next
 * failing create, configure, attach, show or save on that thread; never null. */
TQ_LIVE_EXPORT const char* tq_vst_error(void);

#ifdef __cplusplus
}
#endif

#endif /* TONQUILL_LIVE_H */
