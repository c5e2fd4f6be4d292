// The application shell as a small window manager for the application window
// inside its container: map and configure requests, the container's size,
// the substructure notices, and the holding shell's configure and visibility.
#include "classes/ApplShell.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <Xm/Xm.h>

#include "classes/DisplayShell.h"

namespace {

// A ConfigureNotify as a window manager sends it: the geometry the window
// has. It goes to the clients that watch the window's own structure, as
// toolkits do; a substructure mask would reach no one.
void sendConfigure(Display* display, Window window, int x, int y, int width, int height, int border) {
    XEvent event{};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = display;
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = x;
    event.xconfigure.y = y;
    event.xconfigure.width = width;
    event.xconfigure.height = height;
    event.xconfigure.border_width = border;
    XSendEvent(display, window, False, StructureNotifyMask, &event);
}

ApplShell* liveShell(XtPointer clientData) {
    auto* appl = static_cast<ApplShell*>(clientData);
    return ZrInterface::isLive(appl) ? appl : nullptr;
}

}  // namespace

void ApplShell::substructureNotify(XEvent* event) {
    if (event == nullptr) return;
    switch (event->type) {
    case UnmapNotify:
        if (releasedByManager && event->xunmap.window == window_) {
            // The window manager that framed it hides it as it lets it go;
            // the application had it shown, and shown it stays.
            releasedByManager = false;
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(event->xunmap.display, window_, &root, &parent, &children, &count) != 0) {
                if (children != nullptr) XFree(children);
                if (container != nullptr && parent == XtWindow(container)) XMapWindow(event->xunmap.display, window_);
            }
            break;
        }
        hideUnmapped();
        break;
    case MapNotify:
        showMapped();
        break;
    case ReparentNotify: {
        if (container == nullptr) break;
        if (event->xreparent.parent != XtWindow(container)) {
            // A window manager that framed the application's window before
            // it was handed over takes the unmap of the move into the
            // container for the application's withdrawal and, letting it
            // go, puts it back on the root, or frames it anew when it is
            // shown there meanwhile: it is the container's still. The map
            // program itself never moves the window out of its container
            // (a drag moves the container with it).
            Display* display = event->xreparent.display;
            if (window_ != 0 && event->xreparent.window == window_) {
                releasedByManager = false;
                reparentWindow(window_, XtWindow(container));
                XMapWindow(display, window_);
            }
            break;
        }
        XWindowAttributes attributes;
        if (XGetWindowAttributes(event->xreparent.display, event->xreparent.window, &attributes) != 0 &&
            attributes.map_state != IsUnmapped)
            showMapped();
        break;
    }
    case ConfigureNotify:
        if (event->xconfigure.above != 0 && marker != 0) XRaiseWindow(event->xconfigure.display, marker);
        break;
    default:
        break;
    }
}

void workResizeCB(Widget w, XtPointer clientData, XtPointer) {
    ApplShell* appl = liveShell(clientData);
    if (w == nullptr || appl == nullptr || appl->window() == 0) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XtNwidth, &width, XtNheight, &height, nullptr);
    if (width == 0 || height == 0) return;
    Display* display = XtDisplay(w);
    XResizeWindow(display, appl->window(), width, height);
    XFlush(display);
    XSync(display, False);
}

void resizeRequestCB(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    ApplShell* appl = liveShell(clientData);
    if (appl == nullptr || event == nullptr) return;
    if (event->type == MapRequest) {
        XMapWindow(event->xmaprequest.display, event->xmaprequest.window);
        return;
    }
    if (event->type != ConfigureRequest || appl->window() == 0) return;
    const XConfigureRequestEvent& request = event->xconfigurerequest;
    Display* display = request.display;
    const Window window = appl->window();
    if (appl->isEmbedded()) {
        // The desk decides the size: the application is told what it has,
        // the container's whole (a request answered late, of a size the
        // window had before the desk took it, included).
        appl->fillContainer();
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, window, &attributes) == 0) return;
        sendConfigure(display, window, attributes.x, attributes.y, attributes.width, attributes.height,
                      attributes.border_width);
        return;
    }
    if (request.width <= 0 || request.height <= 0) return;
    XMoveResizeWindow(display, window, request.x, request.y, static_cast<unsigned>(request.width),
                      static_cast<unsigned>(request.height));
    XSetWindowBorderWidth(display, window, static_cast<unsigned>(request.border_width));
    sendConfigure(display, window, request.x, request.y, request.width, request.height, request.border_width);
    Widget shell = appl->shell();
    if (request.above == 0 && shell != nullptr && XtIsRealized(shell)) XRaiseWindow(display, XtWindow(shell));
}

void configureHandler(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    ApplShell* appl = liveShell(clientData);
    if (appl == nullptr || event == nullptr || !appl->isShown()) return;
    if (event->type == ConfigureNotify) appl->nudgeWindow();
}

void visibilityHandler(Widget, XtPointer clientData, XEvent* event, Boolean*) {
    ApplShell* appl = liveShell(clientData);
    if (appl == nullptr || event == nullptr || !appl->isShown() || appl->window() == 0) return;
    if (event->type != VisibilityNotify || event->xvisibility.state != VisibilityUnobscured) return;
    Display* display = event->xvisibility.display;
    XEvent notice{};
    notice.xclient.type = ClientMessage;
    notice.xclient.display = display;
    notice.xclient.window = appl->window();
    notice.xclient.message_type = XA_INTEGER;
    notice.xclient.format = 8;
    notice.xclient.data.b[0] = 50;
    XSendEvent(display, appl->window(), False, 0, &notice);
    XFlush(display);
}
