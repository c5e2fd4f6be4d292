// The label probe: preloaded into a program under test (labelProbeEnv), it
// answers the harness's request for a shell's labels from inside the
// program, where the widgets and their fonts are. It sees every event the
// program takes off its queue (Xt takes them with XNextEvent) and lets each
// one through unchanged.
#include <dlfcn.h>

#include <X11/Intrinsic.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "qzguitest_labels.h"

namespace {

using NextEvent = int (*)(Display*, XEvent*);

void answer(Display* dpy, const XClientMessageEvent& ev) {
    const Window to = static_cast<Window>(ev.data.l[0]);
    const Atom property = static_cast<Atom>(ev.data.l[1]);
    Widget w = XtWindowToWidget(dpy, ev.window);
    while (w != nullptr && !XtIsShell(w)) w = XtParent(w);
    const std::string lines = w ? qzgui::encodeLabels(qzgui::labelsUnder(w)) : std::string();
    // An empty property is an answer too: the harness waits for the change.
    XChangeProperty(dpy, to, property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(lines.data()), static_cast<int>(lines.size()));
    XFlush(dpy);
}

}  // namespace

extern "C" int XNextEvent(Display* dpy, XEvent* ev) {
    static NextEvent next = reinterpret_cast<NextEvent>(dlsym(RTLD_NEXT, "XNextEvent"));
    const int r = next(dpy, ev);
    if (ev->type == ClientMessage && ev->xclient.format == 32 &&
        ev->xclient.message_type == XInternAtom(dpy, qzgui::kLabelProbeAtom, True))
        answer(dpy, ev->xclient);
    return r;
}
