// The tool's own windows off the screen while a capture runs: the compose
// window stands centred over the main window, and both may stand over the
// window the operator means to take, whose pixels the capture reads off the
// screen. Each comes back once the picture is read or the operator
// cancelled.
//
// The dialogs (the compose and view windows) are popped down and up again as
// the toolkit does, which touches no other window: a window manager asked to
// iconify a dialog of the main window held in the map's control desk would
// iconify the map's window with it. Each comes back where the operator had
// it, not where the station's rule first put it. The main window standing
// on its own (on
// the root, or in the window manager's frame) is iconified, which keeps
// where it stands, or unmapped where no window manager runs; held in the
// map's control desk it is part of the map's window and stays.
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/CompositeP.h>
#include <X11/Xlib.h>
#include <Xm/DialogS.h>
#include <unistd.h>

#include <string>

#include "OpmailGui.h"

namespace {

bool viewable(Display* dpy, Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) != 0 && a.map_state == IsViewable;
}

Window parentOf(Display* dpy, Window w) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    return parent;
}

bool standsAlone(Display* dpy, Window w) {
    const Window root = DefaultRootWindow(dpy);
    const Window parent = parentOf(dpy, w);
    return parent == root || (parent != 0 && parentOf(dpy, parent) == root);
}

// Where a window's frame (the window itself where no window manager frames
// it) stands on the root: what the shell's x and y give the frame.
void frameOrigin(Display* dpy, Window w, int* x, int* y) {
    const Window root = DefaultRootWindow(dpy);
    Window top = w;
    for (Window up = parentOf(dpy, top); up != 0 && up != root; up = parentOf(dpy, top)) top = up;
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, top, &a) != 0) {
        *x = a.x;
        *y = a.y;
    }
}

struct Place {
    int x = 0, y = 0;
};

// Once the dialog is up again (after the rule placed it), back where it was.
void backInPlace(Widget shell, XtPointer data, XEvent* event, Boolean*) {
    if (event->type != MapNotify) return;
    XtRemoveEventHandler(shell, StructureNotifyMask, False, backInPlace, data);
    Place* at = static_cast<Place*>(data);
    XtVaSetValues(shell, XtNx, Position(at->x), XtNy, Position(at->y), nullptr);
    delete at;
}

bool windowManagerRuns(Display* dpy) {
    const std::string name = "WM_S" + std::to_string(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, name.c_str(), False)) != None;
}

// The window manager answers at its own pace: its answer is looked for for
// up to three seconds, after which the capture goes on as things stand.
void waitUntil(Display* dpy, const std::vector<Window>& windows, bool shown) {
    for (int tries = 0; tries < 300; ++tries) {
        XSync(dpy, False);
        bool done = true;
        for (Window w : windows) done = done && viewable(dpy, w) == shown;
        if (done) return;
        usleep(10000);
    }
}

}  // namespace

OwnWindowsAside::OwnWindowsAside(Widget toolShell) : dpy_(XtDisplay(toolShell)) {
    for (Cardinal i = 0; i < toolShell->core.num_popups; ++i) {
        Widget popup = toolShell->core.popup_list[i];
        if (!XmIsDialogShell(popup) || !XtIsRealized(popup) || !viewable(dpy_, XtWindow(popup))) continue;
        CompositeWidget shell = reinterpret_cast<CompositeWidget>(popup);
        for (Cardinal k = 0; k < shell->composite.num_children; ++k) {
            Widget child = shell->composite.children[k];
            if (XtIsManaged(child)) dialogs_.push_back(child);
        }
        Place* at = new Place;
        frameOrigin(dpy_, XtWindow(popup), &at->x, &at->y);
        XtAddEventHandler(popup, StructureNotifyMask, False, backInPlace, at);
        shown_.push_back(XtWindow(popup));
    }
    for (Widget d : dialogs_) XtUnmanageChild(d);
    if (XtIsRealized(toolShell) && viewable(dpy_, XtWindow(toolShell)) && standsAlone(dpy_, XtWindow(toolShell))) {
        main_ = XtWindow(toolShell);
        if (windowManagerRuns(dpy_))
            XIconifyWindow(dpy_, main_, DefaultScreen(dpy_));
        else
            XUnmapWindow(dpy_, main_);
        shown_.push_back(main_);
    }
    waitUntil(dpy_, shown_, false);
    drawExposed(dpy_);
}

void drawExposed(Display* dpy) {
    XSync(dpy, False);
    // Laid out first (a size the map's desk gave the window), then drawn.
    for (XEvent e; XCheckMaskEvent(dpy, StructureNotifyMask, &e);) XtDispatchEvent(&e);
    XSync(dpy, False);
    for (XEvent e; XCheckMaskEvent(dpy, ExposureMask, &e);) XtDispatchEvent(&e);
    XFlush(dpy);
}

OwnWindowsAside::~OwnWindowsAside() {
    if (main_) XMapWindow(dpy_, main_);
    for (Widget d : dialogs_) XtManageChild(d);
    waitUntil(dpy_, shown_, true);
}
