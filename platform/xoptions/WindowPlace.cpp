// Where the station's windows appear.
#include "WindowPlace.h"

#include "WindowRule.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <Xm/DialogS.h>
#include <Xm/RowColumn.h>
#include <Xm/Xm.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace qzplace {

namespace {

Widget wmShellOf(Widget w) {
    while (w && !XtIsWMShell(w)) w = XtParent(w);
    return w;
}

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
};

// Where the window is on the root now, its frame not counted.
bool windowOnRoot(Display* dpy, Window window, Rect* out) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, window, &a) == 0) return false;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, window, a.root, 0, 0, &out->x, &out->y, &child)) return false;
    out->w = a.width;
    out->h = a.height;
    return true;
}

// On the screen, or a dialog asked to show again (a dialog hidden by its
// own button and shown at once stands where it stood while the window
// manager maps it anew).
bool viewable(Widget shell) {
    if (!shell || !XtIsRealized(shell)) return false;
    XWindowAttributes a{};
    if (XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &a) && a.map_state == IsViewable) return true;
    WidgetList children = nullptr;
    Cardinal n = 0;
    if (!XmIsDialogShell(shell)) return false;
    XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    return n > 0 && XtIsManaged(children[0]);
}

bool onRoot(Widget shell, Rect* out) {
    if (!shell || !XtIsRealized(shell)) return false;
    return windowOnRoot(XtDisplay(shell), XtWindow(shell), out);
}

// Where a window of that size is asked to go to show at (x, y) with its
// frame wholly on the screen, as near there as can be. The window manager
// takes the place asked for as its frame's corner (the gravity Xt asks
// for), so the frame is counted out of it.
// Whether a window manager frames the windows of the screen (it names its
// check window on the root); without one there is no frame to leave room for.
bool framed(Screen* screen) {
    Display* dpy = DisplayOfScreen(screen);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy, RootWindowOfScreen(screen), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &n, &left, &data) == Success &&
                       type == XA_WINDOW && n == 1;
    if (data) XFree(data);
    return found;
}

// A window wider or taller than the one it is centred over is moved in at
// the screen's edge; at the screen's corner it would take the corner of the
// map's window, which stands there, and hide it. It stands a step in from
// an edge it was moved in to, while the screen has the room.
const int kStepIn = 12;

// Whether the dialogs placeEveryDialog covers take their place by the rule
// (the map program's, which hang under hidden shells) or centred over their
// window (the other programs', each over its own window).
bool byRule = false;

int ignoreError(Display*, XErrorEvent*) { return 0; }

// Whether a window on the screen other than the shell's own has its corner
// at (x, y) (the frames of the window manager's, the windows themselves
// without one).

bool cornerTaken(Widget shell, int x, int y) {
    Display* dpy = XtDisplay(shell);
    // The other programs' windows come and go while they are looked at: one
    // gone since the list was read is no fault of ours.
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, RootWindowOfScreen(XtScreen(shell)), &root, &parent, &children, &n)) {
        XSetErrorHandler(previous);
        return false;
    }
    const Window own = XtIsRealized(shell) ? XtWindow(shell) : 0;
    bool taken = false;
    for (unsigned int i = 0; i < n && !taken; ++i) {
        XWindowAttributes a{};
        if (children[i] == own || !XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable ||
            a.override_redirect)
            continue;
        // The shell's own frame holds its window.
        Window r = 0, p = 0, *kids = nullptr;
        unsigned int k = 0;
        bool ownFrame = false;
        if (own && XQueryTree(dpy, children[i], &r, &p, &kids, &k))
            for (unsigned int j = 0; j < k; ++j) ownFrame = ownFrame || kids[j] == own;
        if (kids) XFree(kids);
        taken = !ownFrame && a.x == x && a.y == y;
    }
    if (children) XFree(children);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return taken;
}

void moveTo(Widget shell, int w, int h, int x, int y) {
    Screen* screen = XtScreen(shell);
    const bool frame = framed(screen);
    const int title = frame ? kTitle : 0, border = frame ? kBorder : 0;
    const int maxX = WidthOfScreen(screen) - w - 2 * border, maxY = HeightOfScreen(screen) - h - title - border;
    int fx = std::max(0, std::min(x - border, maxX));
    int fy = std::max(0, std::min(y - title, maxY));
    const bool inX = fx == 0, inY = fy == 0;
    // Stepped in as far as needed for a corner no other window on the
    // screen has (another program's window moved in the same way).
    for (int step = 1; step <= 8 && (inX || inY); ++step) {
        if (inX) fx = std::max(0, std::min(maxX, step * kStepIn));
        if (inY) fy = std::max(0, std::min(maxY, step * kStepIn));
        if (!cornerTaken(shell, fx, fy)) break;
    }
    XtVaSetValues(shell, XmNx, Position(fx), XmNy, Position(fy), nullptr);
}

// Centred over the rectangle (a window's client area), moved in as moveTo
// moves it: how another program's dialog stands over its own window, where
// it covers nothing but that window's work area.
void centreOver(Widget shell, const Rect& p, int w = -1, int h = -1) {
    if (w < 0 || h < 0) {
        Dimension width = 0, height = 0;
        XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
        w = width;
        h = height;
    }
    moveTo(shell, w, h, p.x + (p.w - w) / 2, p.y + (p.h - h) / 2);
}

// The window manager's frame round a client: its ancestor just under the
// root (the window itself without one).
Window frameOf(Display* dpy, Window w) {
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return w;
        if (children) XFree(children);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

Window managedUnder(Display* dpy, Window w, int depth);

// A window as the rule sees it: its frame, and its head, the title bar and,
// for a main window (no transient of another), a menu bar under it. A
// window of this program gives its menu bar's own bottom; another
// program's main window is taken to have one of the usual height.
constexpr int kMenuBar = 36;

// The window's menu bar, whatever its program named it: the first managed
// menu bar met going down the widget tree (a main window's work area may
// hold others, deeper down).
Widget menuBarOf(Widget w, int depth = 0) {
    if (!w || depth > 6 || (!XtIsShell(w) && !XtIsManaged(w))) return nullptr;
    if (XtIsSubclass(w, xmRowColumnWidgetClass)) {
        unsigned char type = 0;
        XtVaGetValues(w, XmNrowColumnType, &type, nullptr);
        if (type == XmMENU_BAR) return w;
    }
    if (!XtIsComposite(w)) return nullptr;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; ++i)
        if (XtIsWidget(children[i]))
            if (Widget bar = menuBarOf(children[i], depth + 1)) return bar;
    return nullptr;
}

Shown shownOf(Display* dpy, Window frame, Window client) {
    Shown s;
    XWindowAttributes f{};
    if (!XGetWindowAttributes(dpy, frame, &f)) return s;
    s.frame = {f.x, f.y, f.width + 2 * f.border_width, f.height + 2 * f.border_width};
    int cx = 0, cy = 0;
    Window child = 0;
    // The title bar, at least as tall as the room kept for one, so that a
    // window below keeps clear of its edge too.
    if (client != frame && XTranslateCoordinates(dpy, client, frame, 0, 0, &cx, &cy, &child))
        s.head = std::max(cy, kTitle);
    Window owner = 0;
    if (XGetTransientForHint(dpy, client, &owner) && owner != 0) return s;
    Widget own = XtWindowToWidget(dpy, client);
    if (Widget bar = own ? menuBarOf(own) : nullptr; bar && XtIsRealized(bar)) {
        XWindowAttributes b{};
        int bx = 0, by = 0;
        if (XGetWindowAttributes(dpy, XtWindow(bar), &b) &&
            XTranslateCoordinates(dpy, XtWindow(bar), frame, 0, 0, &bx, &by, &child))
            s.head = std::max(s.head, by + b.height + 2 * b.border_width);
        return s;
    }
    if (!own) s.head += kMenuBar;
    return s;
}

// Every window shown on the screen but the frame of `own` (its client),
// the window manager's own windows left out.
std::vector<Shown> shownWindows(Display* dpy, Window own) {
    std::vector<Shown> out;
    const Window ownFrame = own ? frameOf(dpy, own) : 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return out;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a{};
        if (children[i] == ownFrame || !XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable ||
            a.override_redirect)
            continue;
        if (const Window client = managedUnder(dpy, children[i], 3)) out.push_back(shownOf(dpy, children[i], client));
    }
    if (children) XFree(children);
    return out;
}

// The least height a window of height h is made (its content then shows
// less of itself, scrolled where it scrolls): the one it names; one that
// names none keeps its own, its content laid out for no less.
int leastHeightOf(Widget shell, int h) {
    int least = XtUnspecifiedShellInt;
    XtVaGetValues(shell, XmNminHeight, &least, nullptr);
    return least > 0 ? std::min(least, h) : h;
}

// The shell, of that size (its own, or the one the server just gave it,
// which the toolkit takes into the widget only after the event is seen
// here), placed by the rule beside or over the window `over` (0: none, the
// screen's middle); decorated as that window is.
void placeBy(Widget shell, Window over, int w, int h, Beside beside, const Area* keepFree, int leastHeight = 0) {
    if (w < 0 || h < 0) {
        Dimension width = 0, height = 0;
        XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
        w = width;
        h = height;
    }
    Display* dpy = XtDisplay(shell);
    Screen* screen = XtScreen(shell);
    // The other programs' windows come and go while they are looked at: one
    // gone since the list was read is no fault of ours.
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    PlaceRequest r;
    r.screen = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    r.others = shownWindows(dpy, XtIsRealized(shell) ? XtWindow(shell) : 0);
    r.beside = beside;
    r.keepFree = keepFree;
    Shown parent;
    int left = 0, top = 0, right = 0, bottom = 0;
    if (framed(screen)) {
        left = right = bottom = kBorder;
        top = kTitle;
    }
    if (over) {
        const Window frame = frameOf(dpy, over);
        parent = shownOf(dpy, frame, over);
        XWindowAttributes c{};
        int cx = 0, cy = 0;
        Window child = 0;
        if (frame != over && XGetWindowAttributes(dpy, over, &c) &&
            XTranslateCoordinates(dpy, over, frame, 0, 0, &cx, &cy, &child)) {
            left = cx;
            top = cy;
            right = std::max(0, parent.frame.width - c.width - cx);
            bottom = std::max(0, parent.frame.height - c.height - cy);
        }
        if (parent.frame.width > 1 && parent.frame.height > 1) r.parent = &parent;
    }
    r.width = w + left + right;
    r.height = h + top + bottom;
    // Where every place covers a title or menu bar, a window is made
    // shorter rather than cover one: down to the height asked for, else its
    // least height.
    if (leastHeight <= 0) leastHeight = leastHeightOf(shell, h);
    if (leastHeight > 0) r.leastHeight = std::min(r.height, leastHeight + top + bottom);
    const Area at = placeByRule(r);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    // The window manager takes the place asked for as its frame's corner
    // (the gravity Xt asks for).
    const Dimension width = Dimension(std::max(1, at.width - left - right)),
                    height = Dimension(std::max(1, at.height - top - bottom));
    Dimension now = 0, nowHeight = 0;
    XtVaGetValues(shell, XmNwidth, &now, XmNheight, &nowHeight, nullptr);
    if (width != now || height != nowHeight)
        XtVaSetValues(shell, XmNx, Position(at.x), XmNy, Position(at.y), XmNwidth, width, XmNheight, height, nullptr);
    else
        XtVaSetValues(shell, XmNx, Position(at.x), XmNy, Position(at.y), nullptr);
}

std::string classOf(Display* dpy, Window w) {
    XClassHint hint{};
    if (!XGetClassHint(dpy, w, &hint)) return "";
    std::string out = hint.res_class ? hint.res_class : "";
    if (hint.res_name) XFree(hint.res_name);
    if (hint.res_class) XFree(hint.res_class);
    return out;
}

// The client window of that class in or under a top-level window (the
// window manager puts the client a level or two under its frame).
Window clientOfClass(Display* dpy, Window w, const std::string& cls, int depth) {
    if (classOf(dpy, w) == cls) return w;
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = clientOfClass(dpy, children[i], cls, depth - 1);
    if (children) XFree(children);
    return found;
}

// The map program's window, when the map program started this one: it
// hands on its connection window (EuiConnectionLoc), a shell of its own
// that is never mapped; the window shown is the largest viewable one of the
// same program (its class), the main map window rather than a palette.
bool mapWindow(Display* dpy, Rect* out, Window* window) {
    const char* text = std::getenv("EuiConnectionLoc");
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long id = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != '\0' || id == 0) return false;
    const Window connection = static_cast<Window>(id);
    // A window gone since (the map program ended) is no fault of ours.
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    bool found = false;
    XWindowAttributes a{};
    if (XGetWindowAttributes(dpy, connection, &a) && a.map_state == IsViewable) {
        found = windowOnRoot(dpy, connection, out);
        *window = connection;
    } else if (const std::string cls = classOf(dpy, connection); !cls.empty()) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
            for (unsigned int i = 0; i < n; ++i) {
                XWindowAttributes frame{};
                if (!XGetWindowAttributes(dpy, children[i], &frame) || frame.map_state != IsViewable ||
                    frame.override_redirect)
                    continue;
                const Window client = clientOfClass(dpy, children[i], cls, 3);
                Rect r;
                if (client && windowOnRoot(dpy, client, &r) && (!found || r.w * r.h > out->w * out->h)) {
                    *out = r;
                    *window = client;
                    found = true;
                }
            }
            if (children) XFree(children);
        }
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
    return found && out->w > 1 && out->h > 1;
}

// Centred over the map's window, else the screen's middle: how a window of
// a program that keeps its own places stands.
void centreOverMap(Widget shell, int w = -1, int h = -1) {
    Rect over;
    Window window = 0;
    if (!mapWindow(XtDisplay(shell), &over, &window)) {
        Screen* screen = XtScreen(shell);
        over = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
        // The frame's title bar counts in the middle of the screen.
        over.y += kTitle / 2;
    }
    centreOver(shell, over, w, h);
}

void placeOverMap(Widget shell, int w = -1, int h = -1) {
    Rect over;
    Window window = 0;
    if (!mapWindow(XtDisplay(shell), &over, &window)) window = 0;
    placeBy(shell, window, w, h, Beside::overWhenItFits, nullptr);
}

// The window of this program the operator works in now: the active one
// where it is this program's, else its largest shown; 0 when none shows.
Window ownWindowShown(Widget shell) {
    Display* dpy = XtDisplay(shell);
    const Window own = XtIsRealized(shell) ? XtWindow(shell) : 0;
    auto ours = [&](Window w, Rect* r) {
        XWindowAttributes a{};
        Widget widget = XtWindowToWidget(dpy, w);
        return w != own && widget && XtIsWMShell(widget) && XGetWindowAttributes(dpy, w, &a) &&
               a.map_state == IsViewable && windowOnRoot(dpy, w, r) && r->w > 1 && r->h > 1;
    };
    const Window active = activeWindow(dpy);
    Rect r;
    if (active && ours(active, &r)) return active;
    Window best = 0;
    long largest = 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return 0;
    for (unsigned int i = 0; i < count; ++i) {
        const Window client = managedUnder(dpy, children[i], 3);
        if (client && ours(client, &r) && static_cast<long>(r.w) * r.h > largest) {
            largest = static_cast<long>(r.w) * r.h;
            best = client;
        }
    }
    if (children) XFree(children);
    return best;
}

void placeOverMapOnce(Widget shell, XtPointer, XEvent* event, Boolean*) {
    if (event->type != MapNotify) return;
    XtRemoveEventHandler(shell, StructureNotifyMask, False, placeOverMapOnce, nullptr);
    placeOverMap(shell);
}

// The dialog placed last, at what size and when: a dialog whose layout
// settles only after it shows changes its size once, at once, and is
// centred again for that size (on a loaded machine "at once" may be a few
// seconds). Once the operator's hand is on it (an action of one of its
// widgets), it stays where it is: a size the operator's choice or the
// operator gives it later moves nothing under the pointer.
struct Placed {
    Widget shell = nullptr;
    int width = 0, height = 0;
    std::chrono::steady_clock::time_point at;
    bool settled = false;
};
Placed lastPlaced;
constexpr std::chrono::milliseconds kSettling{5000};

// A key or a button only: the pointer entering the dialog as it shows
// under it is no hand on it.
void handOnDialog(Widget w, XtPointer, String, XEvent* event, String*, Cardinal*) {
    const bool hand = event && (event->type == ButtonPress || event->type == ButtonRelease ||
                                event->type == KeyPress || event->type == KeyRelease);
    if (hand && !lastPlaced.settled && w && lastPlaced.shell && wmShellOf(w) == lastPlaced.shell)
        lastPlaced.settled = true;
}

void watchHands(Widget shell) {
    static XtAppContext watched = nullptr;
    XtAppContext app = XtWidgetToApplicationContext(shell);
    if (app == watched) return;
    XtAppAddActionHook(app, handOnDialog, nullptr);
    watched = app;
}

// Whether the window manager manages the window (it gives it WM_STATE).
bool managed(Display* dpy, Window w) {
    const Atom state = XInternAtom(dpy, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    const bool has = XGetWindowProperty(dpy, w, state, 0, 0, False, AnyPropertyType, &type, &format, &n, &after,
                                        &data) == Success &&
                     type != None;
    if (data) XFree(data);
    return has;
}

// The managed window in or under a top-level window (the window manager
// puts the client a level or two under its frame); 0 when none is.
Window managedUnder(Display* dpy, Window w, int depth) {
    if (managed(dpy, w)) return w;
    if (depth == 0) return 0;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i) found = managedUnder(dpy, children[i], depth - 1);
    if (children) XFree(children);
    return found;
}

// A dialog of a window that another program holds in its own (the map
// program takes a map application's main window into its control desk) is
// made the window manager's transient of that program's window, the one the
// window manager knows: else the dialog, a transient of a window it does
// not manage, goes under the map's window each time that one is raised, and
// a modal box there holds the application's window without being seen.
void keepOverHolder(Widget shell, Widget parent) {
    if (!parent || !XtIsRealized(parent) || !XtIsRealized(shell)) return;
    Display* dpy = XtDisplay(shell);
    const Window own = XtWindow(parent);
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    Window top = own, holder = 0;
    for (;;) {
        Window root = 0, up = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(dpy, top, &root, &up, &children, &n)) {
            top = 0;
            break;
        }
        if (children) XFree(children);
        if (up == root || up == 0) break;
        top = up;
    }
    if (top && top != own) holder = managedUnder(dpy, top, 3);
    if (holder && holder != own) {
        XSetTransientForHint(dpy, XtWindow(shell), holder);
        XRaiseWindow(dpy, XtWindow(shell));
    }
    XSync(dpy, False);
    XSetErrorHandler(previous);
}

// Centred across the rectangle (a window's client area) with its frame no
// higher than `head` (the bottom of that window's menu bar, or of its title
// bar for a dialog's dialog), below it where the rectangle's middle is
// higher: the window stands under the bar the operator reaches for first,
// never over it. Where the screen has no room for it whole there it is made
// shorter, to its least height at most (its work area then shows less of
// itself, scrolled where it scrolls); only where even that does not fit is
// it centred over the rectangle, moved in onto the screen.
void standBelowHead(Widget shell, const Rect& p, int head, int w, int h) {
    Screen* screen = XtScreen(shell);
    const bool frame = framed(screen);
    const int title = frame ? kTitle : 0, border = frame ? kBorder : 0;
    const int room = HeightOfScreen(screen) - head - title - border;
    if (h > room) {
        const int height = std::max(room, leastHeightOf(shell, h));
        if (height < h) {
            XtVaSetValues(shell, XmNheight, Dimension(height), nullptr);
            h = height;
        }
    }
    const int centred = p.y + (p.h - h) / 2;
    const bool fits = head + title + h + border <= HeightOfScreen(screen);
    moveTo(shell, w, h, p.x + (p.w - w) / 2, fits ? std::max(centred, head + title) : centred);
}

// The bottom of the head of a window of this program on the root: its menu
// bar's bottom, at least a menu bar of the usual height under the top of
// a main window's client area, as the rule counts another program's.
int headOf(Widget shell, const Rect& p) {
    Display* dpy = XtDisplay(shell);
    int head = p.y;
    Window owner = 0;
    if (!XGetTransientForHint(dpy, XtWindow(shell), &owner) || owner == 0) head += kMenuBar;
    if (Widget bar = menuBarOf(shell); bar && XtIsRealized(bar)) {
        XWindowAttributes b{};
        int bx = 0, by = 0;
        Window child = 0;
        if (XGetWindowAttributes(dpy, XtWindow(bar), &b) &&
            XTranslateCoordinates(dpy, XtWindow(bar), b.root, 0, 0, &bx, &by, &child))
            head = std::max(head, by + b.height + 2 * b.border_width);
    }
    return head;
}

// A dialog over its window, below that window's head.
void centreBelowHead(Widget shell, Widget parent, const Rect& p, int w, int h) {
    standBelowHead(shell, p, headOf(parent, p), w, h);
}

// Over the window the dialog belongs to while that one is on the screen;
// else (a box before the main window shows, or with it hidden) where a main
// window goes.
void placeDialog(Widget shell, Widget over, int w = -1, int h = -1) {
    if (w < 0 || h < 0) {
        Dimension width = 0, height = 0;
        XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
        w = width;
        h = height;
    }
    Widget parent = wmShellOf(over);
    Rect p;
    if (viewable(parent) && onRoot(parent, &p)) {
        if (byRule)
            placeBy(shell, XtWindow(parent), w, h, Beside::overWhenItFits, nullptr);
        else
            centreBelowHead(shell, parent, p, w, h);
    } else if (Window window = byRule ? ownWindowShown(shell) : 0) {
        // A box of a hidden shell (the toolkit's own, that every box of
        // the program may hang under) belongs to the window the operator
        // works in.
        placeBy(shell, window, w, h, Beside::overWhenItFits, nullptr);
    } else if (byRule) {
        placeOverMap(shell, w, h);
    } else {
        centreOverMap(shell, w, h);
    }
    lastPlaced = {shell, w, h, std::chrono::steady_clock::now(), false};
    watchHands(shell);
}

// On each map, when its size is known (the window manager honours the
// move), and on the change of size that follows at once.
void placeOn(Widget shell, Widget over, XEvent* event) {
    if (event->type == MapNotify) {
        keepOverHolder(shell, wmShellOf(over));
        placeDialog(shell, over);
    } else if (event->type == ConfigureNotify && shell == lastPlaced.shell && !lastPlaced.settled &&
               // A window manager that resizes a window it manages may tell
               // the new size only by its own (sent) notice.
               (event->xconfigure.width != lastPlaced.width || event->xconfigure.height != lastPlaced.height) &&
               std::chrono::steady_clock::now() - lastPlaced.at < kSettling) {
        placeDialog(shell, over, event->xconfigure.width, event->xconfigure.height);
        lastPlaced.settled = true;
    }
}

// The dialogs whose programs place them themselves.
std::vector<Widget>& placedByProgram() {
    static std::vector<Widget> shells;
    return shells;
}

bool programPlaces(Widget shell) {
    const std::vector<Widget>& list = placedByProgram();
    return std::find(list.begin(), list.end(), shell) != list.end();
}

void forgetPlacedByProgram(Widget shell, XtPointer, XtPointer) {
    std::vector<Widget>& list = placedByProgram();
    list.erase(std::remove(list.begin(), list.end(), shell), list.end());
}

void placeOverParent(Widget shell, XtPointer, XEvent* event, Boolean*) { placeOn(shell, XtParent(shell), event); }

void placeOverWidget(Widget shell, XtPointer over, XEvent* event, Boolean*) {
    placeOn(shell, static_cast<Widget>(over), event);
}

XtEventDispatchProc previousMap = nullptr, previousConfigure = nullptr;

// Every map and change of size of a dialog shell, before the toolkit
// handles it.
Boolean dispatchDialogEvent(XEvent* event) {
    const Window window = event->type == MapNotify ? event->xmap.window : event->xconfigure.window;
    if (event->xany.window == window)
        if (Widget w = XtWindowToWidget(event->xany.display, window); w && XmIsDialogShell(w) && !programPlaces(w))
            placeOn(w, XtParent(w), event);
    XtEventDispatchProc previous = event->type == MapNotify ? previousMap : previousConfigure;
    return previous ? previous(event) : False;
}

}  // namespace

int tallestOnScreen(Widget w) { return HeightOfScreen(XtScreen(w)) - kTitle - 2 * kBorder; }

Widget visibleWindow(Widget w) {
    Widget shell = wmShellOf(w);
    return shell ? shell : w;
}

void placeOverParentOnPopup(Widget dialogShell) {
    XtAddEventHandler(dialogShell, StructureNotifyMask, False, placeOverParent, nullptr);
}

namespace {

// Placed as it pops up, before its window maps: it shows where it belongs
// at once, never first where the toolkit put it.
void placeOnPopup(Widget shell, XtPointer, XtPointer) {
    if (!programPlaces(shell)) placeDialog(shell, XtParent(shell));
}

void watchNewDialog(Widget, XtPointer, XtPointer call) {
    auto* created = static_cast<XtCreateHookDataRec*>(call);
    if (created && created->widget && XmIsDialogShell(created->widget))
        XtAddCallback(created->widget, XtNpopupCallback, placeOnPopup, nullptr);
}

}  // namespace

void placeEveryDialog(Display* dpy, bool everyByRule) {
    byRule = everyByRule;
    static Display* watched = nullptr;
    if (dpy != watched) XtAddCallback(XtHooksOfDisplay(dpy), XtNcreateHook, watchNewDialog, nullptr);
    watched = dpy;
    XtEventDispatchProc map = XtSetEventDispatcher(dpy, MapNotify, dispatchDialogEvent);
    if (map != dispatchDialogEvent) previousMap = map;
    XtEventDispatchProc configure = XtSetEventDispatcher(dpy, ConfigureNotify, dispatchDialogEvent);
    if (configure != dispatchDialogEvent) previousConfigure = configure;
}

void placeOver(Widget shell, Widget over) {
    if (!shell) return;
    XtRealizeWidget(shell);
    Widget parent = wmShellOf(over);
    if (parent && parent != shell && XtIsRealized(parent))
        // It belongs to that window: the window manager keeps it above it.
        XSetTransientForHint(XtDisplay(shell), XtWindow(shell), XtWindow(parent));
    // Once, however often it is asked for.
    XtRemoveEventHandler(shell, StructureNotifyMask, False, placeOverWidget, over);
    XtAddEventHandler(shell, StructureNotifyMask, False, placeOverWidget, over);
}

void placeOverMapOnFirstPopup(Widget shell) {
    XtAddEventHandler(shell, StructureNotifyMask, False, placeOverMapOnce, nullptr);
}

void placeBelowMapBarsNow(Widget shell) {
    Dimension w = 0, h = 0;
    XtVaGetValues(shell, XmNwidth, &w, XmNheight, &h, nullptr);
    Rect over;
    Window window = 0;
    Display* dpy = XtDisplay(shell);
    if (mapWindow(dpy, &over, &window)) {
        // The map's window is another program's: its head is counted as the
        // rule counts it, a title bar at least as tall as the room kept for
        // one and a menu bar of the usual height.
        XSync(dpy, False);
        XErrorHandler previous = XSetErrorHandler(ignoreError);
        const Shown map = shownOf(dpy, frameOf(dpy, window), window);
        XSync(dpy, False);
        XSetErrorHandler(previous);
        const int head = map.frame.width > 0 ? map.frame.y + map.head : over.y + kMenuBar;
        standBelowHead(shell, over, head, w, h);
        return;
    }
    Screen* screen = XtScreen(shell);
    over = {0, 0, WidthOfScreen(screen), HeightOfScreen(screen)};
    over.y += kTitle / 2;
    standBelowHead(shell, over, 0, w, h);
}

void placeOverMapNow(Widget shell, bool byRule) {
    if (byRule)
        placeOverMap(shell);
    else
        centreOverMap(shell);
}

bool placeOverWindowNow(Widget shell, Window over) {
    if (!shell || over == 0) return false;
    Display* dpy = XtDisplay(shell);
    // A window gone since it asked (its program ended) is no fault of ours.
    XSync(dpy, False);
    XErrorHandler previous = XSetErrorHandler(ignoreError);
    XWindowAttributes a{};
    Rect r;
    const bool shown = XGetWindowAttributes(dpy, over, &a) && a.map_state == IsViewable && !a.override_redirect &&
                       windowOnRoot(dpy, over, &r) && r.w > 1 && r.h > 1;
    // The window manager keeps it above the window it belongs to.
    if (shown && XtIsRealized(shell)) XSetTransientForHint(dpy, XtWindow(shell), over);
    XSync(dpy, False);
    XSetErrorHandler(previous);
    if (!shown) return false;
    centreOver(shell, r);
    return true;
}

void placeBeside(Widget palette, Widget editor) {
    Rect e;
    if (!onRoot(editor, &e) || !palette) return;
    Dimension pw = 0, ph = 0;
    XtVaGetValues(palette, XmNwidth, &pw, XmNheight, &ph, nullptr);
    Screen* screen = XtScreen(editor);
    const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
    const int frameW = int(pw) + 2 * kBorder, frameH = int(ph) + kTitle + kBorder;
    // The editor's frame reaches from its title bar to its border.
    const int left = e.x - kBorder, right = e.x + e.w + kBorder;
    const int bottom = e.y + e.h + kBorder;
    int x = 0, y = 0;
    if (sw - right >= frameW) {
        x = right + kBorder;
        y = e.y;
    } else if (left >= frameW) {
        x = left - frameW + kBorder;
        y = e.y;
    } else {
        if (sh - bottom < frameH) {
            // Shorter where it stands (below the bars of the window it was
            // placed under), so that the palette fits under it; at the top
            // only where that would leave too little of it.
            // Shorter, so that the palette fits under it: where it stands
            // when the map started it (below the map's title and menu bar),
            // else moved up to the top.
            Rect m;
            Window map = 0;
            int height = sh - frameH - e.y - 2 * kBorder;
            if (mapWindow(XtDisplay(editor), &m, &map) && height >= 200) {
                XtVaSetValues(editor, XmNheight, Dimension(height), nullptr);
            } else {
                height = std::max(200, sh - frameH - kTitle - kBorder);
                XtVaSetValues(editor, XmNy, Position(0), XmNheight, Dimension(height), nullptr);
                e.y = kTitle;
            }
            e.h = height;
        }
        x = e.x;
        y = e.y + e.h + kBorder + kTitle;
    }
    moveTo(palette, int(pw), int(ph), x, y);
}

void placeByRuleNow(Widget shell, Widget over, Beside beside, const Area* keepFree, int width, int height,
                    int leastHeight) {
    if (!shell) return;
    Widget parent = wmShellOf(over);
    Rect p;
    const Window window = viewable(parent) && onRoot(parent, &p) ? XtWindow(parent) : ownWindowShown(shell);
    placeBy(shell, window, width, height, beside, keepFree, leastHeight);
}

void placedByItsProgram(Widget dialogShell) {
    if (!dialogShell || programPlaces(dialogShell)) return;
    placedByProgram().push_back(dialogShell);
    XtAddCallback(dialogShell, XmNdestroyCallback, forgetPlacedByProgram, nullptr);
}

Window activeWindow(Display* dpy) {
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        data != nullptr && n == 1 && format == 32)
        active = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
    if (data) XFree(data);
    return active;
}

}  // namespace qzplace
