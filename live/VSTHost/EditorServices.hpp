// The services that show VST3 editors: Qt windows and Qt's event loop, provided by the small
// Qt library TonquillLiveEditor. libTonquillLive stays free of Qt: it opens that library the
// first time an editor is shown and talks to it only through this table of C functions.
// Everything here runs on the main (GUI) thread.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* What a window tells its owner. Every callback gets `context`. */
typedef struct TqEditorWindowEvents {
    void* context;
    /* The user resized the window: the content is now width x height. */
    void (*resized)(void* context, int width, int height);
    /* A proposed content size; the owner may change it to one the editor accepts. */
    void (*constrain)(void* context, int* width, int* height);
    /* The user is closing the window (its frame is already saved). The window deletes itself
     * afterwards and sends nothing more. */
    void (*closing)(void* context);
} TqEditorWindowEvents;

typedef struct TqEditorServices {
    int version;
    /* Creates a hidden window with this content size and title; null when no GUI runs. */
    void* (*openWindow)(const char* title, int width, int height, int resizable, const char* geometryKey,
                        const TqEditorWindowEvents* events);
    /* The native window id of the window's content, to attach an editor view to. */
    unsigned long (*windowContent)(void* window);
    /* Restores the saved frame (when valid and on a screen), shows and raises the window, and
     * saves its frame. */
    void (*placeWindow)(void* window);
    void (*setWindowTitle)(void* window, const char* title);
    void (*setWindowContentSize)(void* window, int width, int height);
    void (*raiseWindow)(void* window);
    /* Saves the frame, stops the events and closes and deletes the window. */
    void (*closeWindow)(void* window);
    /* A host view (QWidget*): its native id, resizing it, raising its window. */
    unsigned long (*viewContent)(void* view);
    void (*setViewSize)(void* view, int width, int height);
    void (*raiseViewWindow)(void* view);
    /* Run loop: socket notifiers and timers; cancel takes either token, also from within
     * its own callback. */
    void* (*watchFd)(int fd, void (*ready)(void* context, int fd), void* context);
    void* (*startTimer)(int milliseconds, void (*fire)(void* context), void* context);
    void (*cancel)(void* token);
} TqEditorServices;

#define TQ_EDITOR_SERVICES_VERSION 1

/* Exported by TonquillLiveEditor. */
typedef const TqEditorServices* (*TqEditorServicesEntry)(void);

#ifdef __cplusplus
}

namespace tq::vst {

// The editor services, loaded on first use and kept; null when the library cannot be loaded.
const TqEditorServices* editorServices();

} // namespace tq::vst
#endif
