/*
 * libTonquillLive: in-process VST3 effects of the live rack (the tq_vst_* family).
 *
 * A TqLiveVST wraps one VST3 effect for the render path: parameter edits made in the effect's
 * editor reach the processor through a lock-free table, and processing allocates nothing in the
 * library's own code. Every function except tq_vst_process runs on the main thread; configure,
 * save and free must not overlap a tq_vst_process call (the caller keeps them apart).
 *
 * Failures return null or 0 and leave a message for tq_vst_error, except tq_vst_process,
 * which leaves the message alone. Editors open in Qt windows: the application must run a
 * QApplication (on a platform with native X11 windows) before it shows or attaches one.
 */
#ifndef TONQUILL_LIVE_VST_H
#define TONQUILL_LIVE_VST_H

#ifndef TQ_LIVE_EXPORT
#if defined(__GNUC__)
#define TQ_LIVE_EXPORT __attribute__((visibility("default")))
#else
#define TQ_LIVE_EXPORT
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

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
 * does nothing. */
TQ_LIVE_EXPORT void tq_vst_detach(TqLiveVST* vst, void* view);
/* Main thread. The effect name shown in the window title (UTF-8; null counts as empty). */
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
 * allowed. */
TQ_LIVE_EXPORT void tq_vst_free(TqLiveVST* vst);
/* Any thread. The calling thread's last message, owned by the library, valid until the next
 * failing call on that thread; never null. */
TQ_LIVE_EXPORT const char* tq_vst_error(void);

#ifdef __cplusplus
}
#endif

#endif /* TONQUILL_LIVE_VST_H */
