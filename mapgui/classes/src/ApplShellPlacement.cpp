// Where an application window is shown: embedded in the control desk of a
// main window or in its own shell, the moves between the two, following the
// application's map and unmap, and the watching of the top-level shell that
// holds it. Desk steps are taken only for main windows that have a desk.
#include "classes/ApplShell.h"

#include <X11/Shell.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>

#include "classes/ControlDesk.h"
#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "widgets/XzrUtil.h"

namespace {

// Works on the X window directly instead of managing the widget, so Xt's own record of what is
// managed does not change. A null or unrealized widget has no window yet and is passed over
// silently.
void mapWidgetWindow(Widget w, bool map) {
    if (w == nullptr || !XtIsRealized(w)) return;
    if (map)
        XMapWindow(XtDisplay(w), XtWindow(w));
    else
        XUnmapWindow(XtDisplay(w), XtWindow(w));
}

// XSync waits for a round trip, so on return the server has handled the map, move and resize
// requests sent before it.
void flushAndSync() {
    if (_currentDisplay == nullptr) return;
    XFlush(_currentDisplay);
    XSync(_currentDisplay, False);
}

}  // namespace

// An application already in its own shell is left alone and still reports fwDone. Otherwise the
// work is done by moveTo(nullptr), which ends in unembed().
int ApplShell::detach(WindowPosition* where) {
    if (!embedded) return fwDone;
    if (shell_ != nullptr && XtIsRealized(shell_) && where != nullptr) {
        // The position is given before moveTo() maps the shell. USPosition marks it as chosen by
        // the user, which tells a window manager not to place the shell itself when it appears.
        XSizeHints hints{};
        hints.flags = USPosition;
        hints.x = where->x;
        hints.y = where->y;
        XSetWMNormalHints(XtDisplay(shell_), XtWindow(shell_), &hints);
        XMoveWindow(XtDisplay(shell_), XtWindow(shell_), where->x, where->y);
    }
    moveTo(nullptr);
    exposeTree(window_);
    setBoxLabel(" ");
    exposeTree(window_);
    return fwDone;
}

// A target that is null or not a main window becomes nullptr here, and moveTo() then takes an
// embedded application out of its desk.
int ApplShell::attach(ZrInterface* target, WindowGeometry) {
    // Read before moveTo() changes it: the label is set from the title only on the step from shell
    // to desk, not on a move from one desk to another.
    const bool wasEmbedded = embedded;
    auto* mainWindow = target != nullptr && target->kind() == kindMainWindow ? static_cast<MainWindow*>(target) : nullptr;
    moveTo(mainWindow);
    if (_displayShellPtr != nullptr) _displayShellPtr->updateProcessMainWindow(this, mainWindow);
    if (embedded && !wasEmbedded) setBoxLabelFromTitle();
    nudgeWindow();
    return fwDone;
}

void ApplShell::setVisible(bool visible) {
    // The form is what shows inside a desk, the shell what shows outside one, so the embedded flag
    // must be up to date before this is called.
    Widget w = embedded ? form : shell_;
    mapWidgetWindow(w, visible);
    if (visible) nudgeWindow();
}

void ApplShell::raise() {
    // A top-level shell is never managed: one that has its window is raised.
    Widget top = topLevelOf(container);
    if (top == nullptr || !XtIsRealized(top)) return;
    XtVaSetValues(top, XtNiconic, False, nullptr);
    if (XtIsRealized(top)) XRaiseWindow(XtDisplay(top), XtWindow(top));
}

// With a target the application goes to that main window; without one it leaves its desk, or is
// merely raised if no main window holds it.
void ApplShell::moveTo(MainWindow* target) {
    if (target != nullptr) {
        ControlDesk* targetDesk = deskOf(target);
        if (target == holder) {
            // Already in this main window: nothing is reparented, the desk only activates it.
            if (targetDesk != nullptr) targetDesk->activateApplication(this);
        } else if ((holder != nullptr && embedded) || (holder == nullptr && !embedded)) {
            embedIn(target);
        }
        // Set even if embedIn() was not called, so the application belongs to the target in every
        // case.
        home_ = target;
        if (targetDesk != nullptr) targetDesk->selectApplication(this);
        return;
    }
    if (holder == nullptr)
        raise();
    else if (embedded)
        unembed();
}

void ApplShell::embedIn(MainWindow* target) {
    ControlDesk* homeDesk = deskOf(home_);
    ControlDesk* targetDesk = deskOf(target);
    // Without a desk there is nowhere to embed: the window stays where it is
    // shown and only belongs to the target from now on.
    if (targetDesk == nullptr || targetDesk->workArea() == nullptr || form == nullptr) {
        home_ = target;
        return;
    }
    // A holder means a move from desk to desk. Without one the application comes from its own
    // shell, so it is unparked instead of removed, and the emptied shell is hidden.
    if (holder != nullptr) {
        if (homeDesk != nullptr) homeDesk->removeApplication(this);
        targetDesk->addApplication(this);
    } else {
        if (homeDesk != nullptr) homeDesk->unparkApplication(this);
        targetDesk->addApplication(this);
        mapWidgetWindow(shell_, false);
    }
    reparentForm(form, targetDesk->workArea());
    // These fields must be set before the two calls below: fitToDesk() returns at once unless
    // embedded is true and finds the desk through home_, and watchShell() picks the top-level
    // through holder.
    embedded = true;
    holder = home_ = target;
    fitToDesk();
    watchShell();
}

// Reverses embedIn(): the desk keeps the application as parked, the main window that held it stays
// as home_, and holder becomes null to say that the shell shows it.
void ApplShell::unembed() {
    // Fetched before home_ is reassigned, because the old desk is still needed at the end.
    ControlDesk* desk = deskOf(home_);
    if (home_ != nullptr) {
        if (desk != nullptr) {
            desk->removeApplication(this);
            desk->parkApplication(this);
        }
        unwatchShell();
    }
    home_ = holder;
    holder = nullptr;
    if (form != nullptr && shellForm != nullptr) reparentForm(form, shellForm);
    // Runs while embedded is still true, since fitToDesk() does nothing otherwise. The flag must
    // then fall before setVisible(), which would map the form instead of the shell.
    fitToDesk();
    embedded = false;
    setVisible(true);
    // setVisible() has mapped only the shell, so a form that is not the desk's current application
    // gets its own map request.
    if (desk != nullptr && desk->currentApplication() != this) mapWidgetWindow(form, true);
    watchShell();
}

// Follows the application's window becoming visible, reported by a map notice or by its arrival in
// the container already mapped. The first part runs only when coming out of hidden and settles
// home_, holder and parent; the rest shows the result.
void ApplShell::showMapped() {
    if (hidden) {
        if (home_ == nullptr && _displayShellPtr != nullptr) home_ = _displayShellPtr->processMainWindow(pid_);
        // With no main window known for the process, the application falls back to its own shell,
        // whatever embedded said before.
        if (home_ == nullptr) {
            holder = nullptr;
            embedded = false;
        } else if (embedded) {
            holder = home_;
            if (deskOf(home_) == nullptr && _displayShellPtr != nullptr)
                _displayShellPtr->createControlDesk(home_, nullptr);
            ControlDesk* desk = deskOf(home_);
            if (desk != nullptr && desk->workArea() != nullptr && form != nullptr) {
                reparentForm(form, desk->workArea());
                holder = home_;
                mapWidgetWindow(shell_, false);
            }
        }
        watchShell();
        nudgeWindow();
        flushAndSync();
        hidden = false;
    }
    if (holder != nullptr) {
        if (ControlDesk* desk = deskOf(holder)) desk->addApplication(this);
    } else {
        if (ControlDesk* desk = deskOf(home_)) desk->parkApplication(this);
        if (form != nullptr && shellForm != nullptr && XtParent(form) != shellForm) reparentForm(form, shellForm);
        mapWidgetWindow(shell_, true);
    }
    // formMapped keeps a repeated notice from mapping the form again; hideUnmapped() clears it.
    if (!formMapped) {
        mapWidgetWindow(form, true);
        formMapped = true;
    }
}

void ApplShell::hideUnmapped() {
    // A second unmap notice stops here, so the desk is not told twice. home_ and embedded are
    // kept, and showMapped() uses them to bring the application back to the same place.
    if (hidden) return;
    if (holder != nullptr) {
        if (ControlDesk* desk = deskOf(holder)) desk->removeApplication(this);
    } else {
        if (ControlDesk* desk = deskOf(home_)) desk->unparkApplication(this);
        mapWidgetWindow(shell_, false);
    }
    if (formMapped) {
        mapWidgetWindow(form, false);
        formMapped = false;
    }
    hidden = true;
}

void ApplShell::fitToDesk() {
    if (!embedded) return;
    ControlDesk* desk = deskOf(home_);
    if (desk != nullptr && form != nullptr) {
        const EuiResources& res = resources();
        Widget scrolled = desk->scrolledWindow();
        // The scrolled window is off the screen while the work area and form change size, so the
        // steps in between are not seen.
        mapWidgetWindow(scrolled, false);
        desk->fitWorkArea();
        desk->fitWorkArea();
        Widget clip = nullptr;
        Dimension clipWidth = 0, clipHeight = 0;
        if (scrolled != nullptr) XtVaGetValues(scrolled, XmNclipWindow, &clip, nullptr);
        if (clip != nullptr) XtVaGetValues(clip, XtNwidth, &clipWidth, XtNheight, &clipHeight, nullptr);
        // With a minimum of 300 and a highlight of 2, a clip 500 wide gives a form of 498, while a
        // clip of 300 or less, or no clip window at all, gives 300. The height follows the same
        // rule.
        const int width = clipWidth > res.controlDeskApplMinWidth ? clipWidth - desk->vsbHighlight
                                                                  : res.controlDeskApplMinWidth;
        const int height = clipHeight > res.controlDeskApplMinHeight ? clipHeight - desk->hsbHighlight
                                                                     : res.controlDeskApplMinHeight;
        // Xt takes no size of 0.
        XtVaSetValues(form, XtNwidth, static_cast<Dimension>(width > 0 ? width : 1), XtNheight,
                      static_cast<Dimension>(height > 0 ? height : 1), nullptr);
        mapWidgetWindow(scrolled, true);
    }
    nudgeWindow();
    flushAndSync();
}

void ApplShell::setHome(MainWindow* window) {
    home_ = window;
    // Only an embedded application has a holder; for one in its own shell it must stay null, as
    // moveTo() and showMapped() tell the two states apart by it.
    if (embedded) holder = window;
    if (window == nullptr) {
        watchedShell = nullptr;
    } else if (embedded) {
        watchedShell = topLevelOf(window->workWidget());
    }
}

void ApplShell::watchShell() {
    Widget top = nullptr;
    if (holder != nullptr) {
        ControlDesk* desk = deskOf(holder);
        if (desk != nullptr) top = topLevelOf(desk->workArea());
    } else {
        top = shell_;
    }
    // With no top-level to be found, the present watch is left in place.
    if (top == nullptr) return;
    // The old handlers go first, so one shell at a time reports to this object.
    if (watchedShell != nullptr) unwatchShell();
    XtAddEventHandler(top, StructureNotifyMask, False, configureHandler, this);
    watchVisibility(top);
    watchedShell = top;
}

void ApplShell::unwatchShell() {
    if (watchedShell == nullptr) return;
    // Xt finds a handler by function and client data, so both must match those given in
    // watchShell().
    XtRemoveEventHandler(watchedShell, StructureNotifyMask, False, configureHandler, this);
    unwatchVisibility();
    watchedShell = nullptr;
}

void ApplShell::watchVisibility(Widget w) {
    if (visibilityWidget != nullptr) unwatchVisibility();
    visibilityWidget = w;
    if (w != nullptr) XtAddEventHandler(w, VisibilityChangeMask, False, visibilityHandler, this);
}

void ApplShell::unwatchVisibility() {
    if (visibilityWidget == nullptr) return;
    XtRemoveEventHandler(visibilityWidget, VisibilityChangeMask, False, visibilityHandler, this);
    visibilityWidget = nullptr;
}

// Moves the window one pixel up and left and back again, from (0, 0) to (-1, -1) to (0, 0). A
// request for the position it already has would change nothing and so produce no ConfigureNotify;
// the detour makes the server report the position afresh.
void ApplShell::nudgeWindow() {
    Display* display = _currentDisplay;
    XWindowAttributes attributes;
    if (display == nullptr || window_ == 0 || XGetWindowAttributes(display, window_, &attributes) == 0) return;
    XWindowChanges changes{};
    changes.x = attributes.x - 1;
    changes.y = attributes.y - 1;
    XConfigureWindow(display, window_, CWX | CWY, &changes);
    changes.x = attributes.x;
    changes.y = attributes.y;
    XConfigureWindow(display, window_, CWX | CWY, &changes);
}

// Asks for a redraw by sending a synthetic Expose for the full area of every window without
// children, going down the tree depth first. Windows that have children get no event themselves.
void ApplShell::exposeTree(Window w) {
    Display* display = _currentDisplay;
    if (display == nullptr || w == 0) return;
    Window root = 0, parentWindow = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, w, &root, &parentWindow, &children, &count) == 0) return;
    if (count > 0) {
        for (unsigned int i = 0; i < count; ++i) exposeTree(children[i]);
    } else {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, w, &attributes) != 0) {
            XEvent event{};
            event.xexpose.type = Expose;
            event.xexpose.display = display;
            event.xexpose.window = w;
            event.xexpose.width = attributes.width;
            event.xexpose.height = attributes.height;
            XSendEvent(display, w, False, ExposureMask, &event);
        }
    }
    // Xlib allocates the child list at each level of the recursion, and it is released here once
    // the children are done.
    if (children != nullptr) XFree(children);
}

// The window lands at the top left corner of its new parent.
void ApplShell::reparentWindow(Window w, Window newParent) {
    if (_currentDisplay != nullptr && w != 0 && newParent != 0) XReparentWindow(_currentDisplay, w, newParent, 0, 0);
}

void ApplShell::fillContainer() {
    Display* display = _currentDisplay;
    if (display == nullptr || window_ == 0 || container == nullptr || !XtIsRealized(container)) return;
    Dimension width = 0, height = 0;
    XtVaGetValues(container, XtNwidth, &width, XtNheight, &height, nullptr);
    XWindowAttributes attributes;
    if (width == 0 || height == 0 || XGetWindowAttributes(display, window_, &attributes) == 0) return;
    // A window that already has the container's size is not resized, so repeated configure
    // requests from the application cause no further resizing here.
    if (attributes.width != width || attributes.height != height) XResizeWindow(display, window_, width, height);
}

// Reparenting needs an X window on both sides. If either widget is unrealized the form stays where
// it is, and the caller is not told.
void ApplShell::reparentForm(Widget w, Widget newParent) {
    if (w != nullptr && newParent != nullptr && XtIsRealized(w) && XtIsRealized(newParent))
        XzrReparentWidget(w, newParent);
}
