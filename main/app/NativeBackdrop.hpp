#pragma once
// The X server's own background of a top-level window. On a display without a compositing
// manager the server shows a mapped window's own pixels, and a window the program has not drawn
// yet (its main thread busy opening a long file, a window manager mapping it early) shows as a
// black or stale box. A window whose picture is also its server-side background is filled with it
// by the server at mapping and at every exposure, whatever the program is doing. With a compositor
// the window shows once drawn, and nothing here is needed. Main thread only.
class QImage;
class QWidget;

namespace tq::NativeBackdrop {

// Whether a compositing manager runs for the X screen of `window` (some client owns the
// _NET_WM_CM_S<screen> selection). False on other platforms.
bool compositingManager(QWidget* window);

// Makes `picture` (the window's look at its device pixel ratio) the server's background of the
// native window of `window`, repaints the window with it and sends the requests. False, with
// nothing changed, where it cannot: not X11, or a visual other than 24-bit TrueColor in 32-bit
// pixels.
bool setServerBackground(QWidget* window, const QImage& picture);

} // namespace tq::NativeBackdrop
