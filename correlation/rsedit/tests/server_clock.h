// The X server's own clock, which stamps every press the editor sees: two
// clicks are one double click when their stamps lie within the toolkit's
// multi-click time, whatever the test's clock says. A hand that means two
// clicks waits until the server's clock has passed that time, not for a
// guess of how long that takes on a loaded machine.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "qztest.h"

namespace rseditstation {

// The toolkit's multi-click time, which the editor keeps (no resource of the
// station sets another).
constexpr Time kMultiClickMs = 200;

// The server's time now: the stamp of a change of a property of a window of
// our own.
inline Time serverTime(Display* dpy) {
    XSetWindowAttributes attrs{};
    attrs.event_mask = PropertyChangeMask;
    const Window own = XCreateWindow(dpy, DefaultRootWindow(dpy), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                                     CopyFromParent, CWEventMask, &attrs);
    const Atom stamp = XInternAtom(dpy, "QZ_TEST_SERVER_TIME", False);
    XChangeProperty(dpy, own, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent ev{};
    XWindowEvent(dpy, own, PropertyChangeMask, &ev);
    XDestroyWindow(dpy, own);
    XFlush(dpy);
    return ev.xproperty.time;
}

// Waits until a press now could not make a double click with the last one
// given (the input given so far taken in by the server): the server's clock
// past the multi-click time, with a margin, since now.
inline bool pastDoubleClick(Display* dpy) {
    XSync(dpy, False);
    const Time since = serverTime(dpy);
    return qztest::eventually([&] { return serverTime(dpy) - since > kMultiClickMs + 50; }, 20000);
}

}  // namespace rseditstation
