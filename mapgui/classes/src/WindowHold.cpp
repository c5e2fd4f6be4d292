// The held windows and the one holding window per screen.
#include "WindowHold.h"

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <set>

namespace windowhold {
namespace {

std::set<Widget>& held() {
    static std::set<Widget> widgets;
    return widgets;
}

// An unmapped child of the root window. Kept in the display's context table,
// which goes with the display.
Window holderFor(Widget w) {
    static XContext context = XUniqueContext();
    Display* dpy = XtDisplay(w);
    Window root = RootWindowOfScreen(XtScreen(w));
    XPointer found = nullptr;
    if (XFindContext(dpy, root, context, &found) == 0) return static_cast<Window>(reinterpret_cast<uintptr_t>(found));
    XSetWindowAttributes none{};
    Window holder = XCreateWindow(dpy, root, 0, 0, 1, 1, 0, CopyFromParent, InputOutput, CopyFromParent, 0, &none);
    XSaveContext(dpy, root, context, reinterpret_cast<XPointer>(static_cast<uintptr_t>(holder)));
    return holder;
}

// Where Xt made the window: under the parent's, or under the root for a
// popup shell.
void putBack(Widget w) {
    if (!XtIsRealized(w)) return;
    if (XtIsShell(w)) {
        XReparentWindow(XtDisplay(w), XtWindow(w), RootWindowOfScreen(XtScreen(w)), w->core.x, w->core.y);
        return;
    }
    Widget parent = XtParent(w);
    if (parent != nullptr && XtIsRealized(parent))
        XReparentWindow(XtDisplay(w), XtWindow(w), XtWindow(parent), w->core.x, w->core.y);
}

// Xt destroys only the window of the topmost widget destroyed and leaves the
// windows below to the server: a held window is put back first, so that it
// goes with its parent's.
void widgetGone(Widget w, XtPointer, XtPointer) {
    if (held().erase(w) != 0) putBack(w);
}

// A popup shell that pops up while held comes back before it is mapped.
void poppingUp(Widget w, XtPointer, XtPointer) { giveBack(w); }

void holdOne(Widget w);

void poppedDown(Widget w, XtPointer, XtPointer) { holdOne(w); }

void holdOne(Widget w) {
    if (w->core.being_destroyed || !XtIsRealized(w) || isHeld(w)) return;
    if (XtIsShell(w) && reinterpret_cast<ShellWidget>(w)->shell.popped_up) return;
    XReparentWindow(XtDisplay(w), XtWindow(w), holderFor(w), 0, 0);
    held().insert(w);
    XtAddCallback(w, XtNdestroyCallback, widgetGone, nullptr);
    if (XtIsShell(w)) XtAddCallback(w, XtNpopupCallback, poppingUp, nullptr);
}

void giveBackOne(Widget w) {
    if (!isHeld(w)) return;
    forget(w);
    putBack(w);
}

// The popup shells of w and of the widgets under it; a popup's own popups
// travel with it.
template <class F>
void forEachPopup(Widget w, F f) {
    for (Cardinal i = 0; i < w->core.num_popups; ++i) f(w->core.popup_list[i]);
    if (!XtIsComposite(w)) return;
    auto* c = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < c->composite.num_children; ++i)
        if (XtIsWidget(c->composite.children[i])) forEachPopup(c->composite.children[i], f);
}

}  // namespace

void hold(Widget w) {
    if (w == nullptr || XtIsShell(w) || isHeld(w)) return;
    holdOne(w);
    if (isHeld(w)) forEachPopup(w, holdOne);
}

void giveBack(Widget w) {
    if (w == nullptr) return;
    if (!XtIsShell(w)) forEachPopup(w, giveBackOne);
    giveBackOne(w);
}

void holdWhileDown(Widget shell) {
    if (shell == nullptr || !XtIsShell(shell) || shell->core.being_destroyed) return;
    XtAddCallback(shell, XtNpopdownCallback, poppedDown, nullptr);
    holdOne(shell);
}

void forget(Widget w) {
    if (!isHeld(w)) return;
    held().erase(w);
    XtRemoveCallback(w, XtNdestroyCallback, widgetGone, nullptr);
    if (XtIsShell(w)) XtRemoveCallback(w, XtNpopupCallback, poppingUp, nullptr);
}

bool isHeld(Widget w) { return w != nullptr && held().count(w) != 0; }

}  // namespace windowhold
