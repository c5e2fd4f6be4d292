// The capture of a window or of an area inside one: button 1 picks the
// window under the pointer, button 2 draws a rubber band inside it whose
// edges, corners or middle a further press of button 2 takes hold of,
// button 3 cancels. The picked area is raised and read back from the screen,
// with the tool's own windows off it.
#include <X11/Intrinsic.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "OpmailGui.h"

namespace {

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

Cursor cursors[10];
enum { cross, leftSide, rightSide, topSide, bottomSide, topLeft, topRight, bottomLeft, bottomRight, watch };

void captureFailed(int status) {
    fputs(msg(77, "Error trying to capture a window"), stderr);
    fputc('\n', stderr);
    exit(status);
}

void makeCursors(Display* dpy) {
    static const unsigned shapes[10] = {XC_fleur,         XC_left_side,     XC_right_side,      XC_top_side,
                                        XC_bottom_side,   XC_top_left_corner, XC_top_right_corner,
                                        XC_bottom_left_corner, XC_bottom_right_corner, XC_watch};
    if (cursors[0]) return;
    for (int i = 0; i < 10; ++i) cursors[i] = XCreateFontCursor(dpy, shapes[i]);
}

// Another client may hold the pointer for a moment (a menu of its own, a
// window manager's move): the grab is tried again for two seconds before
// the capture gives up.
void grabPointer(Display* dpy, Window w, Cursor c) {
    for (int tries = 0; tries < 100; ++tries) {
        if (XGrabPointer(dpy, w, False, ButtonPressMask | ButtonReleaseMask | Button2MotionMask, GrabModeAsync,
                         GrabModeAsync, None, c, CurrentTime) == GrabSuccess)
            return;
        usleep(20000);
    }
    captureFailed(1);
}

void normalize(int* x1, int* y1, int* x2, int* y2) {
    if (*x1 > *x2) std::swap(*x1, *x2);
    if (*y1 > *y2) std::swap(*y1, *y2);
}

Cursor chooseDragCursor(int x1, int y1, int x2, int y2, int state) {
    switch (state) {
    case 0: return cursors[cross];
    case 1: return cursors[x1 < x2 ? leftSide : rightSide];
    case 2: return cursors[y1 < y2 ? topSide : bottomSide];
    case 3:
        if (x1 >= x2 && y1 >= y2) return cursors[bottomRight];
        if (x1 < x2 && y1 >= y2) return cursors[bottomLeft];
        if (x1 >= x2) return cursors[topRight];
        return cursors[topLeft];
    default: return cursors[watch];
    }
}

void drawRubberBand(Display* dpy, Window w, GC gc, int x1, int y1, int x2, int y2) {
    normalize(&x1, &y1, &x2, &y2);
    XDrawRectangle(dpy, w, gc, x1, y1, static_cast<unsigned>(x2 - x1), static_cast<unsigned>(y2 - y1));
}

void getWindowRectangle(Display* dpy, Window w, Rect* r) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a)) captureFailed(1);
    if (a.colormap != DefaultColormap(dpy, DefaultScreen(dpy))) {
        fputs(msg(77, "Error trying to capture a window"), stderr);
        fputc('\n', stderr);
    }
    Window child = 0;
    int x = 0, y = 0;
    if (!XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child)) captureFailed(1);
    x -= a.border_width;
    y -= a.border_width;
    int width = a.width + 2 * a.border_width, height = a.height + 2 * a.border_width;
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    if (x + width > sw) width = sw - x;
    if (y + height > sh) height = sh - y;
    *r = {x, y, width, height};
}

int clampTo(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The selection reads only the grabbed pointer's events. Everything else
// that comes meanwhile stays queued for the toolkit: a selection lost to
// another client, the focus moving, the pointer crossing windows as the
// grab starts and ends. Taken here and dropped, the toolkit would go on
// believing it owns a selection it has lost (and answer its own old data
// to a peer's request from then on) or that its window has no focus.
const long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
const long kOwnWindowEvents = ExposureMask | StructureNotifyMask;

// The interactive selection; none when cancelled or nothing was picked.
Window selectWindowOrArea(Display* dpy, Rect* rect) {
    Window root = DefaultRootWindow(dpy);
    makeCursors(dpy);
    Cursor hand = XCreateFontCursor(dpy, XC_hand2);
    Cursor corner = XCreateFontCursor(dpy, XC_top_left_corner);
    Cursor current = hand;
    grabPointer(dpy, root, hand);
    Window picked = 0;
    int buttons = 0;
    bool area = false, tracking = false, cancel = false, havePicked = false;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0, state = 3;
    Rect b;
    GC gc = nullptr;
    XEvent held{};
    bool haveHeld = false;
    while ((!havePicked || buttons > 0 || area) && (!cancel || buttons > 0)) {
        XEvent e;
        if (haveHeld) {
            e = held;
            haveHeld = false;
        } else {
            XAllowEvents(dpy, SyncPointer, CurrentTime);
            // The tool's own windows are laid out and drawn as the screen
            // changes them (the map's desk sizing the window it holds, a
            // dialog uncovering it), but not under a band drawn over the
            // screen, which their drawing would break.
            XMaskEvent(dpy, area ? kPointerEvents : kPointerEvents | kOwnWindowEvents, &e);
            if (e.type != ButtonPress && e.type != ButtonRelease && e.type != MotionNotify) {
                XtDispatchEvent(&e);
                continue;
            }
            if (e.type == MotionNotify) {
                XEvent next;
                while (XCheckMaskEvent(dpy, kPointerEvents, &next)) {
                    XAllowEvents(dpy, SyncPointer, CurrentTime);
                    if (next.type == MotionNotify) {
                        e = next;
                    } else {
                        held = next;
                        haveHeld = true;
                        break;
                    }
                }
            }
        }
        if (e.type == ButtonRelease) {
            if (e.xbutton.button == Button2 && tracking) {
                tracking = false;
                current = hand;
                grabPointer(dpy, root, hand);
            } else if (e.xbutton.button == Button3) {
                cancel = true;
            }
            if (buttons > 0) --buttons;
        } else if (e.type == MotionNotify && tracking) {
            int px = e.xmotion.x_root, py = e.xmotion.y_root;
            drawRubberBand(dpy, root, gc, x1, y1, x2, y2);
            if (state == 0) {
                int w = abs(x2 - x1), h = abs(y2 - y1);
                x1 = px - w / 2;
                y1 = py - h / 2;
                if (x1 < b.x) x1 = b.x;
                if (y1 < b.y) y1 = b.y;
                if (x1 + w > b.x + b.width) x1 = b.x + b.width - w;
                if (y1 + h > b.y + b.height) y1 = b.y + b.height - h;
                x2 = x1 + w;
                y2 = y1 + h;
            }
            if (state == 1 || state == 3) x1 = clampTo(px, b.x, b.x + b.width - 1);
            if (state == 2 || state == 3) y1 = clampTo(py, b.y, b.y + b.height - 1);
            drawRubberBand(dpy, root, gc, x1, y1, x2, y2);
            Cursor c = chooseDragCursor(x1, y1, x2, y2, state);
            if (c != current) {
                current = c;
                grabPointer(dpy, root, c);
            }
            XSync(dpy, False);
        } else if (e.type == ButtonPress && havePicked) {
            if (e.xbutton.button == Button1) {
                area = false;
            } else if (e.xbutton.button == Button2 && area) {
                int px = clampTo(e.xbutton.x_root, b.x, b.x + b.width - 1);
                int py = clampTo(e.xbutton.y_root, b.y, b.y + b.height - 1);
                normalize(&x1, &y1, &x2, &y2);
                int tw = (x2 - x1) / 3, th = (y2 - y1) / 3;
                int col = px < x1 + tw ? 0 : px < x1 + 2 * tw ? 1 : 2;
                int row = py < y1 + th ? 0 : py < y1 + 2 * th ? 1 : 2;
                if (col == 1 && row == 1) {
                    state = 0;
                } else if (col == 1) {
                    state = 2;
                } else if (row == 1) {
                    state = 1;
                } else {
                    state = 3;
                }
                // The moving corner is x1, y1: put it on the grabbed side.
                if (col == 2) std::swap(x1, x2);
                if (row == 2) std::swap(y1, y2);
                tracking = true;
                current = chooseDragCursor(x1, y1, x2, y2, state);
                grabPointer(dpy, root, current);
            }
            ++buttons;
        } else if (e.type == ButtonPress) {
            havePicked = true;
            picked = e.xbutton.subwindow ? e.xbutton.subwindow : root;
            if (picked != root) getWindowRectangle(dpy, picked, &b);
            if (e.xbutton.button == Button2 && !area && picked != root) {
                XGCValues v{};
                XColor white{}, exact{};
                if (!XAllocNamedColor(dpy, DefaultColormap(dpy, DefaultScreen(dpy)), "white", &white, &exact))
                    captureFailed(0);
                v.function = GXxor;
                v.subwindow_mode = IncludeInferiors;
                v.foreground = white.pixel;
                gc = XCreateGC(dpy, root, GCFunction | GCSubwindowMode | GCForeground, &v);
                x1 = x2 = clampTo(e.xbutton.x_root, b.x, b.x + b.width - 1);
                y1 = y2 = clampTo(e.xbutton.y_root, b.y, b.y + b.height - 1);
                state = 3;
                tracking = true;
                area = true;
                drawRubberBand(dpy, root, gc, x1, y1, x2, y2);
                current = corner;
                grabPointer(dpy, root, corner);
            }
            ++buttons;
        }
    }
    if (gc) {
        drawRubberBand(dpy, root, gc, x1, y1, x2, y2);
        normalize(&x1, &y1, &x2, &y2);
        *rect = {x1, y1, x2 - x1, y2 - y1};
        XFreeGC(dpy, gc);
    } else {
        *rect = b;
    }
    grabPointer(dpy, root, cursors[watch]);
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    XFreeCursor(dpy, hand);
    XFreeCursor(dpy, corner);
    // A bare root window leaves no rectangle to read.
    if (cancel || picked == root) return 0;
    return picked;
}

}  // namespace

bool captureImage(Widget toolShell, IndexedPicture* out) {
    Display* dpy = XtDisplay(toolShell);
    OwnWindowsAside away(toolShell);
    Rect r;
    Window target = selectWindowOrArea(dpy, &r);
    if (!target || r.width <= 0 || r.height <= 0) return false;
    XSynchronize(dpy, True);
    XRaiseWindow(dpy, target);
    XFlush(dpy);
    XSync(dpy, False);
    drawExposed(dpy);
    XBell(dpy, 10);
    XSynchronize(dpy, False);
    bool ok = readScreenArea(dpy, r.x, r.y, r.width, r.height, out);
    XBell(dpy, 10);
    return ok;
}
