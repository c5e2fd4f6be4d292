// Drops of framework windows and the outline drag of a symbol out of a
// submap window.
#include <poll.h>

#include <algorithm>
#include <chrono>

#include "classes/DisplayShell.h"
#include "classes/Shell.h"
#include "classes/WindowDrag.h"

int DisplayShell::detachDropped(WindowPosition* where, ZrInterface* window) {
    where->flag = 0;
    const int answer = window->detach(where);
    if (answer == 0 && window->kind() == kindControlDesk && window == savedWindow_) savedWindow_ = nullptr;
    return answer;
}

int DisplayShell::dropWindow(WindowPosition* where, Window target, ZrInterface* window) {
    if (where == nullptr || window == nullptr) return fwInvalid;
    const Window root = rootWindow != 0 ? rootWindow : DefaultRootWindow(_currentDisplay);
    if (target == root) return detachDropped(where, window);
    Shell* shell = findShellByWindow(target);
    // Another program's window counts as the desktop.
    if (shell == nullptr) return detachDropped(where, window);
    if (shell == window->parent()) return fwDone;
    const int answer = shell->acceptDrop(where, target, window);
    shell->setVisible(true);
    if (answer == 0 && window->kind() == kindControlDesk) {
        if (shell == mainShell_)
            savedWindow_ = window;
        else if (savedWindow_ == window)
            savedWindow_ = nullptr;
    }
    return answer;
}

namespace {

constexpr int kOutlineBox = 50;

void drawOutlineAt(Display* display, Window root, GC gc, int x, int y, bool rectangle, const QzmapDragImage& outline) {
    const int left = x - kOutlineBox / 2;
    const int top = y - kOutlineBox / 2;
    if (rectangle)
        XDrawRectangle(display, root, gc, left, top, kOutlineBox, kOutlineBox);
    else
        drawSymbolOutline(&outline, display, root, gc, left, top, kOutlineBox, kOutlineBox);
    XFlush(display);
}

}  // namespace

// The outline record stays the caller's: it frees the arrays and the label
// with the allocators that made them, whatever the rectangle flag.
int DisplayShell::dragOutline(XPoint start, XPoint* drop, Window* client, bool rectangle, QzmapDragImage outline) {
    Display* display = _currentDisplay;
    if (display == nullptr) return 2;
    const Window root = rootWindow != 0 ? rootWindow : DefaultRootWindow(display);
    const long mask = ButtonReleaseMask | Button2MotionMask;
    if (XGrabPointer(display, root, False, static_cast<unsigned>(mask), GrabModeSync, GrabModeAsync, root, cursor,
                     CurrentTime) != GrabSuccess)
        return 2;

    // A quick hand may have let the button go before the grab took the
    // pointer: the release went to the drawing, and the grab would wait for
    // one that never comes. The drag ends where the pointer is.
    Window rootReturn = 0, childReturn = 0;
    int px = 0, py = 0, wx = 0, wy = 0;
    unsigned int buttons = 0;
    if (XQueryPointer(display, root, &rootReturn, &childReturn, &px, &py, &wx, &wy, &buttons) &&
        (buttons & Button2Mask) == 0) {
        XUngrabPointer(display, CurrentTime);
        XFlush(display);
        if (drop != nullptr) {
            drop->x = static_cast<short>(px);
            drop->y = static_cast<short>(py);
        }
        if (client != nullptr) *client = childReturn == 0 ? root : clientWindowOfChild(childReturn, display);
        return 0;
    }

    XGCValues values;
    values.function = GXxor;
    values.plane_mask = 1;
    values.foreground = 1;
    values.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(display, root, GCFunction | GCPlaneMask | GCForeground | GCSubwindowMode, &values);

    int x = start.x, y = start.y;
    drawOutlineAt(display, root, gc, x, y, rectangle, outline);

    // Wait on the connection for the grab's pointer events; a drag that sees
    // none for the idle limit gives up.
    using Clock = std::chrono::steady_clock;
    bool seenEvent = false;
    bool dropped = false;
    Window target = root;
    Clock::time_point last = Clock::now();
    for (;;) {
        XAllowEvents(display, SyncPointer, CurrentTime);
        XFlush(display);
        XEvent event;
        if (XCheckWindowEvent(display, root, mask, &event)) {
            last = Clock::now();
            seenEvent = true;
            if (event.type == MotionNotify) {
                drawOutlineAt(display, root, gc, x, y, rectangle, outline);
                x = event.xmotion.x_root;
                y = event.xmotion.y_root;
                drawOutlineAt(display, root, gc, x, y, rectangle, outline);
            } else if (event.type == ButtonRelease && event.xbutton.button == Button2) {
                target = event.xbutton.subwindow != 0 ? event.xbutton.subwindow : root;
                drawOutlineAt(display, root, gc, x, y, rectangle, outline);
                if (drop != nullptr) {
                    drop->x = static_cast<short>(event.xbutton.x_root);
                    drop->y = static_cast<short>(event.xbutton.y_root);
                }
                dropped = true;
                break;
            }
            continue;
        }
        const int limit = seenEvent ? outlineIdle : outlineStartIdle;
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
        if (idle >= limit) break;
        // Short slices: Xlib may already hold events in its queue.
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(limit - idle, 50)));
    }
    if (!dropped) drawOutlineAt(display, root, gc, x, y, rectangle, outline);
    XUngrabPointer(display, CurrentTime);
    XFlush(display);
    XFreeGC(display, gc);
    if (!dropped) return 2;
    if (client != nullptr) *client = target == root ? root : clientWindowOfChild(target, display);
    return 0;
}
