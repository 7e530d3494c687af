#include "main/app/NativeBackdrop.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QSysInfo>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace tq::NativeBackdrop {

namespace {

xcb_connection_t* connection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

template <class Reply> using Owned = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply> Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The number of the screen whose root holds `window`, and that screen; -1 when none.
int screenOf(xcb_connection_t* c, xcb_window_t window, xcb_screen_t** found) {
    const auto geometry = own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    if (!geometry) return -1;
    int number = 0;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it), ++number)
        if (it.data->root == geometry->root) {
            *found = it.data;
            return number;
        }
    return -1;
}

const xcb_visualtype_t* visualOf(const xcb_screen_t* screen, xcb_visualid_t id, int* depth) {
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == id) {
                *depth = d.data->depth;
                return v.data;
            }
    return nullptr;
}

int bitsPerPixel(xcb_connection_t* c, int depth) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth) return f.data->bits_per_pixel;
    return 0;
}

} // namespace

bool compositingManager(QWidget* window) {
    xcb_connection_t* c = connection();
    if (!c || !window) return false;
    xcb_screen_t* screen = nullptr;
    const int number = screenOf(c, xcb_window_t(window->winId()), &screen);
    if (number < 0) return false;
    const std::string name = "_NET_WM_CM_S" + std::to_string(number);
    const auto atom =
        own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, uint16_t(name.size()), name.c_str()), nullptr));
    // Nobody ever asked for the name: nobody owns it.
    if (!atom || atom->atom == XCB_ATOM_NONE) return false;
    const auto owner = own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

bool setServerBackground(QWidget* window, const QImage& picture) {
    xcb_connection_t* c = connection();
    if (!c || !window || picture.isNull()) return false;
    const auto id = xcb_window_t(window->winId());
    xcb_screen_t* screen = nullptr;
    if (screenOf(c, id, &screen) < 0) return false;
    const auto attributes =
        own(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    if (!attributes) return false;
    int depth = 0;
    const xcb_visualtype_t* visual = visualOf(screen, attributes->visual, &depth);
    // QImage's RGB32 is the server's pixel, byte for byte, for this visual on a little-endian
    // host; anything else is left to the program's own painting.
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || depth != 24 ||
        bitsPerPixel(c, 24) != 32 || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff || !littleEndian ||
        xcb_get_setup(c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    const auto width = uint16_t(pixels.width()), height = uint16_t(pixels.height());
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, uint8_t(depth), pixmap, id, width, height);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    // In bands that each fit one request, with room for the request's own header.
    const int rowBytes = int(pixels.bytesPerLine());
    const int maximum = int(std::min<uint32_t>(xcb_get_maximum_request_length(c), 65535)) * 4 - 64;
    const int band = std::max(1, maximum / rowBytes);
    for (int top = 0; top < height; top += band) {
        const int rows = std::min(band, height - top);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, width, uint16_t(rows), 0, int16_t(top), 0,
                      uint8_t(depth), uint32_t(rows * rowBytes), pixels.constScanLine(top));
    }
    xcb_free_gc(c, gc);
    const uint32_t background = pixmap;
    xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &background);
    // The window keeps the pixmap as long as it needs it.
    xcb_free_pixmap(c, pixmap);
    xcb_clear_area(c, 0, id, 0, 0, 0, 0);
    xcb_flush(c);
    return true;
}

} // namespace tq::NativeBackdrop
