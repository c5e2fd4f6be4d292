/*
 * Answers questions about the pointer and the screen over the caller's X connection, keeping
 * nothing between calls. A held pointer is found by trying to grab it, and a cursor is known by
 * its pixel values: fontCursorShape yields a sample in the layout of cursorNow, and heldWithShape
 * compares the two. It reads the cursor only once the grab test has found another holder.
 */
#include "station/screen_state.h"

#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include "qztest.h"

namespace qzwstation {

// A grab that succeeds is given back at once. The server lets a client override its own grab, so
// on a connection that already holds the pointer this would drop that hold.
bool pointerGrabbedElsewhere(Display* d) {
    int rc = XGrabPointer(d, DefaultRootWindow(d), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                          CurrentTime);
    if (rc == GrabSuccess) XUngrabPointer(d, CurrentTime);
    XSync(d, False);
    return rc == AlreadyGrabbed;
}

std::vector<unsigned long> cursorNow(Display* d) {
    std::vector<unsigned long> out;
    if (XFixesCursorImage* c = XFixesGetCursorImage(d)) {
        out.assign(c->pixels, c->pixels + c->width * c->height);
        out.push_back(c->width);
        out.push_back(c->height);
        XFree(c);
    }
    return out;
}

std::vector<unsigned long> fontCursorShape(Display* d, unsigned glyph) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 20, 20, 0, 0, 0);
    XSetWindowAttributes a{};
    // Set before the map, so that a window manager neither frames nor places the window.
    a.override_redirect = True;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &a);
    Cursor shape = XCreateFontCursor(d, glyph);
    XDefineCursor(d, w, shape);
    XMapRaised(d, w);
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(d, DefaultRootWindow(d), &root, &child, &x, &y, &wx, &wy, &mask);
    XWarpPointer(d, None, w, 0, 0, 0, 0, 10, 10);
    std::vector<unsigned long> out;
    qztest::eventually([&] { return !(out = cursorNow(d)).empty() && out == cursorNow(d); }, 5000);
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, x, y);
    XDestroyWindow(d, w);
    XFreeCursor(d, shape);
    XSync(d, False);
    return out;
}

bool heldWithShape(Display* d, const std::vector<unsigned long>& shape) {
    return pointerGrabbedElsewhere(d) && cursorNow(d) == shape;
}

std::vector<unsigned long> screenPixels(Display* d, int x, int y, int w, int h) {
    std::vector<unsigned long> out;
    XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img) return out;
    XColor c;
    Colormap cmap = DefaultColormap(d, DefaultScreen(d));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            c.pixel = XGetPixel(img, i, j);
            // One round trip per pixel: a 100 by 100 area makes 10000 of them.
            XQueryColor(d, cmap, &c);
            // Channels have 16 bits and keep their upper eight: 0xffff, 0x8080, 0 gives 0xff8000.
            out.push_back(static_cast<unsigned long>(c.red >> 8) << 16 | static_cast<unsigned long>(c.green >> 8) << 8 |
                          (c.blue >> 8));
        }
    XDestroyImage(img);
    return out;
}

}  // namespace qzwstation
