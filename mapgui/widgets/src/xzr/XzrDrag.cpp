// The drag widget: delayed single clicks, double clicks, press and release,
// and a drag of an outline across the whole screen to any window.
#include "XzrP.h"

#include <X11/StringDefs.h>
#include <X11/cursorfont.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Casts to the full instance record and returns the drag section, so it must be given a drag
// widget or a subclass instance. Actions that may fire on a child pass through actor() first.
XzrDragPart* part(Widget w) { return &reinterpret_cast<XzrDragRec*>(w)->drag; }

// Xt writes resource values at an offset from the start of the whole widget record, so the offset
// is taken through the drag member of XzrDragRec, not from the part alone.
#define DOFF(field) XtOffsetOf(XzrDragRec, drag.field)
#define CALLBACK(name, field)                                                                                    \
    {const_cast<char*>(name), const_cast<char*>(XtCCallback), const_cast<char*>(XtRCallback), sizeof(XtCallbackList), \
     DOFF(field), const_cast<char*>(XtRCallback), nullptr}
// The default is text, which Xt's String to Boolean converter turns into a value when the widget
// is created. INTRES below instead stores the number itself in the pointer slot with XtRImmediate,
// so nothing is converted.
#define BOOLRES(name, field, def)                                                                               \
    {const_cast<char*>(name), const_cast<char*>(XtCBoolean), const_cast<char*>(XtRBoolean), sizeof(Boolean),       \
     DOFF(field), const_cast<char*>(XtRString), const_cast<char*>(def)}
#define INTRES(name, field, def)                                                                                 \
    {const_cast<char*>(name), const_cast<char*>("Thickness"), const_cast<char*>(XtRInt), sizeof(int), DOFF(field), \
     const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(static_cast<long>(def))}
#define STRRES(name, field)                                                                                     \
    {const_cast<char*>(name), const_cast<char*>(XtCString), const_cast<char*>(XtRString), sizeof(String),          \
     DOFF(field), const_cast<char*>(XtRString), const_cast<char*>("")}
// Button resources count from 0 while X buttons count from 1, so every comparison in the
// operations adds one: dragButton 1 answers to X button 2, selectButton 0 to X button 1. The two
// idle limits are in milliseconds.
XtResource resources[] = {
    CALLBACK("selectCallback", selectCallback),
    CALLBACK("buttonUpCallback", buttonUpCallback),
    CALLBACK("buttonDownUpCallback", buttonDownUpCallback),
    CALLBACK("doubleClickCallback", doubleClickCallback),
    CALLBACK("dragCallback", dragCallback),
    CALLBACK("dropCallback", dropCallback),
    CALLBACK("enterWindowCallback", enterWindowCallback),
    CALLBACK("leaveWindowCallback", leaveWindowCallback),
    BOOLRES("spriteIn", spriteIn, "FALSE"),
    BOOLRES("treatDrag", treatDrag, "TRUE"),
    INTRES("dragCursorShape", dragCursorShape, XC_fleur),
    {const_cast<char*>("confinedWindow"), const_cast<char*>(XtCWindow), const_cast<char*>(XtRWindow), sizeof(Window),
     DOFF(confinedWindow), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(0L)},
    INTRES("dragBoxWidth", dragBoxWidth, 50),
    INTRES("dragBoxHeight", dragBoxHeight, 50),
    INTRES("selectButton", selectButton, 0),
    INTRES("dragButton", dragButton, 1),
    INTRES("doubleClickButton", doubleClickButton, 0),
    BOOLRES("dragSymbol", dragSymbol, "FALSE"),
    BOOLRES("dragIcon", dragIcon, "FALSE"),
    STRRES("fBitmapFile", fBitmapFile),
    STRRES("mBitmapFile", mBitmapFile),
    // A drag waits on the server connection; these bound how long it waits
    // with no pointer event before it gives up.
    INTRES("dragStartIdle", dragStartIdle, 30000),
    INTRES("dragIdle", dragIdle, 300000),
};
#undef DOFF
#undef CALLBACK
#undef BOOLRES
#undef INTRES
#undef STRRES

// These values reach application callbacks in the reason field, so renumbering them changes the
// interface. ReasonNoGrab has no callback list of its own: it arrives through dropCallback, whose
// listeners must test the reason before they read a position or window.
enum {
    ReasonButtonUp = 0,
    ReasonButtonDownUp = 1,
    ReasonDoubleClick = 2,
    ReasonDrag = 3,
    ReasonDrop = 4,
    ReasonEnter = 5,
    ReasonLeave = 6,
    ReasonNoGrab = 7,
    ReasonSelect = 8,
};

// In the X cursor font each even glyph is a shape and the odd one after it is its mask, so odd
// numbers are refused. 53 and 200 both become XC_fleur, 34 is kept, and 0 falls back as well.
int validShape(int shape) { return (shape < 1 || shape > 152 || (shape & 1)) ? XC_fleur : shape; }

// A child that was given the family's translations acts on its parent.
Widget actor(Widget w) { return XtIsSubclass(w, xzrDragWidgetClass) ? w : XtParent(w); }

// Only reason and event are filled in, so listeners to these callbacks must not read the position,
// window or widget fields. The list is looked up by resource name.
void callWith(Widget w, XtCallbackList /*unused*/, const char* name, int reason, XEvent* event) {
    XzrDragDropCallbackStruct cb;
    cb.reason = reason;
    cb.event = event;
    XtCallCallbacks(w, name, &cb);
}

// The copy comes from malloc and must be released with free, as destroy does. The argument must
// not be null; the result is null when memory runs out.
char* copyOf(const char* s) {
    size_t n = strlen(s) + 1;
    char* c = static_cast<char*>(malloc(n));
    if (c) memcpy(c, s, n);
    return c;
}

// ---- clicks -----------------------------------------------------------------

void selectTimeout(XtPointer data, XtIntervalId*) {
    // Runs once the multi-click interval after a press is over. The timer has fired and its id is
    // dead, so both fields are cleared first; otherwise the next press or destroy would remove a
    // timer that no longer exists.
    Widget w = static_cast<Widget>(data);
    XzrDragPart* d = part(w);
    d->selectPending = False;
    d->selectTimer = 0;
    // A double click on this button arrived while the timer ran, so the single click is swallowed.
    // With selection and double click on different buttons the flags sit in different slots and
    // the selection is still reported.
    if (d->doubleClicked[d->selectEventButton - 1]) return;
    callWith(w, d->selectCallback, "selectCallback", ReasonSelect, &d->selectEvent);
}

// Does not report the selection at once: it stores the press and starts a timer, and selectTimeout
// reports it only if doubleClickOp has not set the flag for the button meanwhile. With an interval
// of 200 ms, a single click is thus reported about 200 ms after the press.
void selectOp(Widget w, XEvent* event, int button) {
    XzrDragPart* d = part(w);
    if (button != d->selectButton + 1) return;
    d->doubleClicked[button - 1] = False;
    // The whole event is copied because the dispatcher's event is gone by the time the timer
    // fires. The release callbacks hand out this same copy.
    d->selectEvent = *event;
    d->selectEventButton = button;
    // One timer per widget: a newer press replaces a pending one, so the
    // timer that destroy removes is the only one there is.
    if (d->selectPending) XtRemoveTimeOut(d->selectTimer);
    d->selectTimer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), XtGetMultiClickTime(XtDisplay(w)),
                                     selectTimeout, w);
    d->selectPending = True;
}

// Setting the flag is what cancels the single click still waiting in selectTimeout; the timer
// itself is left to run out. The double click is reported immediately.
void doubleClickOp(Widget w, XEvent* event, int button) {
    XzrDragPart* d = part(w);
    if (button != d->doubleClickButton + 1) return;
    d->doubleClicked[button - 1] = True;
    callWith(w, d->doubleClickCallback, "doubleClickCallback", ReasonDoubleClick, event);
}

// Follows the select button, not a button setting of its own. Listeners receive the stored press
// event, not the release, so its coordinates are those of the press.
void buttonUpOp(Widget w, int button, bool downUp) {
    XzrDragPart* d = part(w);
    if (button != d->selectButton + 1) return;
    if (downUp)
        callWith(w, d->buttonDownUpCallback, "buttonDownUpCallback", ReasonButtonDownUp, &d->selectEvent);
    else
        callWith(w, d->buttonUpCallback, "buttonUpCallback", ReasonButtonUp, &d->selectEvent);
}

// ---- outlines ---------------------------------------------------------------

Window rootOf(Widget w) { return RootWindow(XtDisplay(w), DefaultScreen(XtDisplay(w))); }

// Draws the symbol with the xor GC straight onto the root. Every branch has to produce the same
// pixels for the same position, since the second call at a point is what erases the first.
// Anything that changes the symbol or the box size between the two calls would leave traces on the
// screen.
void drawSymbol(Widget w, int px, int py) {
    XzrDragPart* d = part(w);
    Display* dpy = XtDisplay(w);
    Window root = rootOf(w);
    GC gc = d->xorGC;
    XzrDragSymbol& s = d->symbol;
    // Top left corner of the drag box, which is centred on the pointer. With a box width of 50 and
    // the pointer at x 300, ox is 275; a stored point with x 15 is then drawn at 290.
    const int ox = px - d->dragBoxWidth / 2;
    const int oy = py - d->dragBoxHeight / 2;
    if (s.points && s.count > 0) {
        // The points are shifted in a copy, so the stored symbol stays relative to the box and can
        // be drawn again at the next position. When both points and arcs are present, the points
        // win.
        std::vector<XPoint> pts(s.points, s.points + s.count);
        for (XPoint& p : pts) {
            p.x = static_cast<short>(p.x + ox);
            p.y = static_cast<short>(p.y + oy);
        }
        XSetForeground(dpy, gc, s.interior);
        XFillPolygon(dpy, root, gc, pts.data(), s.count, Complex, CoordModeOrigin);
        XSetForeground(dpy, gc, s.edge);
        XDrawLines(dpy, root, gc, pts.data(), s.count, CoordModeOrigin);
    } else if (s.arcs && s.count > 0) {
        std::vector<XArc> arcs(s.arcs, s.arcs + s.count);
        for (XArc& a : arcs) {
            a.x = static_cast<short>(a.x + ox);
            a.y = static_cast<short>(a.y + oy);
        }
        XSetForeground(dpy, gc, s.interior);
        XFillArcs(dpy, root, gc, arcs.data(), s.count);
        XSetForeground(dpy, gc, s.edge);
        XDrawArcs(dpy, root, gc, arcs.data(), s.count);
    }
    // The square bitmap is centred in the box: for a width of 50 and a size of 32 the offset is 9,
    // so with ox 275 it starts at 284 and its middle falls on the pointer at 300.
    if (s.size > 0) {
        const int sx = ox + (d->dragBoxWidth - s.size) / 2;
        const int sy = oy + (d->dragBoxHeight - s.size) / 2;
        XSetFillStyle(dpy, gc, FillStippled);
        // Stipples tile from the GC's origin, not from the rectangle being filled. Without moving
        // the origin to the corner, the pattern would appear shifted by an amount that depends on
        // the pointer position.
        XSetTSOrigin(dpy, gc, sx, sy);
        if (s.mask) {
            XSetStipple(dpy, gc, s.mask);
            XSetForeground(dpy, gc, s.interior);
            XFillRectangle(dpy, root, gc, sx, sy, static_cast<unsigned>(s.size), static_cast<unsigned>(s.size));
        }
        if (s.bitmap) {
            XSetStipple(dpy, gc, s.bitmap);
            XSetForeground(dpy, gc, s.edge);
            XFillRectangle(dpy, root, gc, sx, sy, static_cast<unsigned>(s.size), static_cast<unsigned>(s.size));
        }
        // The shape and label fills share this GC and expect solid filling, also at the next call.
        XSetFillStyle(dpy, gc, FillSolid);
    }
    XFlush(dpy);
    if (s.label) {
        // The half width taken off in ox is added back here, so the label box is placed relative
        // to the pointer itself: bx equals px + labelBoxX.
        const int bx = ox + d->dragBoxWidth / 2 + s.labelBoxX;
        const int by = oy + d->dragBoxHeight / 2 + s.labelBoxY;
        // The frame in the edge colour each time, as after a shape, so that
        // a second drawing erases the first exactly even without a shape.
        XSetForeground(dpy, gc, s.edge);
        XDrawRectangle(dpy, root, gc, bx, by, static_cast<unsigned>(s.labelBoxWidth),
                       static_cast<unsigned>(s.labelBoxHeight));
        XSetForeground(dpy, gc, s.labelBackground);
        XSetBackground(dpy, gc, s.labelColor);
        XFillRectangle(dpy, root, gc, bx, by, static_cast<unsigned>(s.labelBoxWidth),
                       static_cast<unsigned>(s.labelBoxHeight));
        XSetForeground(dpy, gc, s.labelColor);
        XSetBackground(dpy, gc, s.labelBackground);
    }
}

// Shows the outline on the first call and removes it on the second at the same point, because xor
// undoes itself. Calls must therefore come in pairs: draw at 100, on a move to 110 draw at 100
// again and then at 110, and at the end draw at 110 once more. An odd number of calls leaves an
// outline on the screen.
void drawOutline(Widget w, int px, int py) {
    XzrDragPart* d = part(w);
    Display* dpy = XtDisplay(w);
    Window root = rootOf(w);
    // dragSymbol takes precedence over dragIcon, and the plain box is used when neither is set. In
    // icon mode the bitmap travels as the cursor, so only a small cross is drawn here.
    if (d->dragSymbol) {
        drawSymbol(w, px, py);
    } else if (d->dragIcon) {
        XDrawLine(dpy, root, d->xorGC, px - 8, py, px + 8, py);
        XDrawLine(dpy, root, d->xorGC, px, py - 8, px, py + 8);
        XFlush(dpy);
    } else {
        XDrawRectangle(dpy, root, d->xorGC, px - d->dragBoxWidth / 2, py - d->dragBoxHeight / 2,
                       static_cast<unsigned>(d->dragBoxWidth), static_cast<unsigned>(d->dragBoxHeight));
        XFlush(dpy);
    }
}

// ---- drop target ------------------------------------------------------------

int (*previousHandler)(Display*, XErrorEvent*) = nullptr;
bool trappedError = false;
// Xlib's default handler ends the program on a protocol error. This one records the error and
// returns, which lets xzrClientWindow survive a window that vanishes while it is being examined.
int trapError(Display*, XErrorEvent*) {
    trappedError = true;
    return 0;
}

// Asks for zero bytes of the property, as only its presence matters: the server reports type None
// when the window does not have it. Xlib may still allocate a buffer, hence the XFree.
bool hasWmState(Display* dpy, Window w, Atom wmState) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    int rc = XGetWindowProperty(dpy, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data) XFree(data);
    return rc == Success && type != 0;
}

// Checks all direct children before going deeper, so a client window near the top is preferred to
// one nested under an earlier sibling. Returns 0 when nothing is found or the tree cannot be read.
Window searchChildren(Display* dpy, Window w, Atom wmState) {
    Window rootRet = 0, parentRet = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, w, &rootRet, &parentRet, &children, &n)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i)
        if (hasWmState(dpy, children[i], wmState)) found = children[i];
    for (unsigned i = 0; i < n && !found; ++i) found = searchChildren(dpy, children[i], wmState);
    if (children) XFree(children);
    return found;
}

}  // namespace

// Goes from a top-level window, often a window manager's frame, down to the client window that
// carries WM_STATE. Falls back to the window given if none carries it, and returns 0 for the root
// or when an X error occurred on the way. The handler is process-wide and its predecessor is kept
// in one variable, so calls must not overlap.
Window xzrClientWindow(Display* dpy, Window w) {
    // Errors from earlier requests are delivered to the previous handler first, so that they are
    // not mistaken for failures of this lookup.
    XSync(dpy, False);
    previousHandler = XSetErrorHandler(trapError);
    trappedError = false;
    Window result = 0;
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    Status ok = XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth);
    if (ok && !trappedError && w != root) {
        // Only looks the atom up, without creating it. If it does not exist on the server, no
        // window can have the property and the search is pointless.
        Atom wmState = XInternAtom(dpy, "WM_STATE", True);
        if (wmState == 0 || hasWmState(dpy, w, wmState)) {
            result = w;
        } else {
            result = searchChildren(dpy, w, wmState);
            if (!result) result = w;
        }
    }
    // Errors arrive asynchronously. This round trip brings in the last of them while trapError is
    // still installed, before the result is judged.
    XSync(dpy, False);
    if (trappedError) result = 0;
    XSetErrorHandler(previousHandler);
    return result;
}

namespace {

// The events of a drag: those the grab reports on the root, and those of
// the same hand that reached the pressed window before the grab took hold.
// A release that beat the grab ends the drag there; left in the queue, it
// would leave the drag waiting for a release that never comes.
// The grab reports only motions with the button held, so the held button
// tells the drag's motions on any window.
struct DragEvents {
    unsigned button;
    unsigned buttonState;
};

// Predicate for XCheckIfEvent. It runs with the display locked, so it must not call Xlib. Events
// it rejects, such as exposures or key presses, stay queued for the normal loop.
Bool isDragEvent(Display*, XEvent* ev, XPointer arg) {
    const auto* want = reinterpret_cast<const DragEvents*>(arg);
    if (ev->type == ButtonRelease) return ev->xbutton.button == want->button;
    return ev->type == MotionNotify && (ev->xmotion.state & want->buttonState) != 0;
}

// The child of the root under a point, or the root itself.
Window topWindowAt(Display* dpy, Window root, int x, int y) {
    int tx = 0, ty = 0;
    Window child = 0;
    if (!XTranslateCoordinates(dpy, root, root, x, y, &tx, &ty, &child) || !child) return root;
    return child;
}

// Runs the whole drag inside one action call: dragCallback, pointer grab, a private event loop,
// then dropCallback. The Xt loop does not run during the wait, so timers and other queued events
// are held until the button is released or the drag times out.
void dragOp(Widget w, XEvent* event, int button) {
    XzrDragPart* d = part(w);
    if (button != d->dragButton + 1 || !d->treatDrag) return;
    Display* dpy = XtDisplay(w);
    Window root = rootOf(w);
    // Indexed by button - 1. The grab asks only for motion with the dragging button held, which is
    // also the state bit that isDragEvent tests.
    const unsigned long buttonMotion[] = {Button1MotionMask, Button2MotionMask, Button3MotionMask};
    const long mask = ButtonReleaseMask | static_cast<long>(buttonMotion[button - 1]);
    const unsigned xButton = static_cast<unsigned>(button);
    const unsigned buttonState[] = {Button1Mask, Button2Mask, Button3Mask};
    DragEvents events{xButton, buttonState[button - 1]};

    Cursor cursor = d->cursor;
    Cursor own = 0;
    if (d->dragIcon && d->shape) {
        Colormap cmap = DefaultColormap(dpy, 0);
        XColor fg, bg;
        fg.pixel = 0;
        bg.pixel = 1;
        XQueryColor(dpy, cmap, &fg);
        XQueryColor(dpy, cmap, &bg);
        // The hot spot is the middle of the bitmap. This cursor lives for one drag only and is
        // freed on every way out, while d->cursor belongs to the widget and is not.
        own = XCreatePixmapCursor(dpy, d->shape, d->mask, &fg, &bg, d->bitmapWidth / 2, d->bitmapHeight / 2);
        cursor = own;
    }

    XzrDragDropCallbackStruct cb;
    cb.reason = ReasonDrag;
    cb.event = event;
    cb.x = event->xmotion.x_root;
    cb.y = event->xmotion.y_root;
    // Called before the grab and the first outline, so a listener can still choose what is
    // dragged, for instance through XzrDragSetSymbol.
    XtCallCallbacks(w, "dragCallback", &cb);

    // With owner events off, all grabbed events are reported relative to the root, even over this
    // program's own windows; the release then names the child of the root under the pointer. The
    // synchronous pointer mode is why the loop must keep calling XAllowEvents.
    int rc = XGrabPointer(dpy, root, False, static_cast<unsigned>(mask), GrabModeSync, GrabModeAsync,
                          d->confinedWindow, cursor, CurrentTime);
    if (rc != GrabSuccess) {
        xzrWarning(w, "XzrWarning : Could not grab the mouse in widget ", XtName(w));
        if (own) XFreeCursor(dpy, own);
        XzrDragDropCallbackStruct no;
        // No outline has been drawn yet, so there is nothing to erase. Listeners get only the
        // reason and the event.
        no.reason = ReasonNoGrab;
        no.event = event;
        XtCallCallbacks(w, "dropCallback", &no);
        return;
    }
    int px = event->xmotion.x_root, py = event->xmotion.y_root;
    drawOutline(w, px, py);

    // Wait on the connection for the pointer events of the grab; a drag that
    // sees no pointer event for the idle limit gives up.
    using Clock = std::chrono::steady_clock;
    bool seenEvent = false;
    bool dropped = false;
    Window dropWindow = root;
    int dropX = px, dropY = py;
    Clock::time_point last = Clock::now();
    for (;;) {
        // Thaws the pointer, which the synchronous grab freezes at the start and again at a button
        // event. Without this no motion would ever arrive. The flush is needed because the loop
        // then sleeps in poll, which does not send buffered requests.
        XAllowEvents(dpy, SyncPointer, CurrentTime);
        XFlush(dpy);
        XEvent ev;
        if (XCheckIfEvent(dpy, &ev, isDragEvent, reinterpret_cast<XPointer>(&events))) {
            last = Clock::now();
            seenEvent = true;
            if (ev.type == MotionNotify) {
                // Erase at the old position before px and py change; they must always name the
                // place where the outline currently stands.
                drawOutline(w, px, py);
                px = ev.xmotion.x_root;
                py = ev.xmotion.y_root;
                drawOutline(w, px, py);
            } else {
                // On the root, subwindow is the top-level window under the pointer, or 0 over bare
                // background. A release delivered to another window has a subwindow relative to
                // that window, so the top-level is looked up from the root coordinates instead.
                if (ev.xbutton.window == root)
                    dropWindow = ev.xbutton.subwindow ? ev.xbutton.subwindow : root;
                else
                    dropWindow = topWindowAt(dpy, root, ev.xbutton.x_root, ev.xbutton.y_root);
                drawOutline(w, px, py);
                dropX = ev.xbutton.x_root;
                dropY = ev.xbutton.y_root;
                dropped = true;
                break;
            }
            continue;
        }
        // The shorter start limit applies until the first pointer event, the longer one
        // afterwards. Each event restarts the count, so only stillness ends a drag, not its
        // length.
        const int limit = seenEvent ? d->dragIdle : d->dragStartIdle;
        const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last).count();
        if (idle >= limit) break;
        // Short slices: Xlib may have read events into its queue already.
        pollfd p{ConnectionNumber(dpy), POLLIN, 0};
        // Sleeps for what is left of the limit, at most 50 ms: at 29980 of 30000 ms it waits 20.
        // The result of poll is not needed, since the loop checks the queue again in any case.
        poll(&p, 1, static_cast<int>(std::min<long long>(limit - idle, 50)));
    }
    // A drag that timed out erases its outline and ends with no callback.
    if (!dropped) drawOutline(w, px, py);
    // The grab has to go before dropCallback runs, or the pointer would stay captured for as long
    // as a listener works or shows a dialog.
    XUngrabPointer(dpy, CurrentTime);
    XFlush(dpy);
    if (own) XFreeCursor(dpy, own);
    if (!dropped) return;

    // The root is handled here because xzrClientWindow returns 0 for it. A target of 0 means that
    // the window could not be examined, for instance because it closed meanwhile.
    Window target = dropWindow == root ? root : xzrClientWindow(dpy, dropWindow);
    XzrDragDropCallbackStruct drop;
    drop.reason = ReasonDrop;
    // This is still the event that started the drag; the place of the release is in x and y. The
    // widget field is null if the target window belongs to no widget of this program, so listeners
    // use window for drops on other programs.
    drop.event = event;
    drop.x = dropX;
    drop.y = dropY;
    drop.window = target;
    drop.subwindow = dropWindow;
    drop.widget = target ? XtWindowToWidget(dpy, target) : nullptr;
    XtCallCallbacks(w, "dropCallback", &drop);
}

// ---- actions ----------------------------------------------------------------

#define BUTTON_ACTIONS(n)                                                                                         \
    void selectNotify##n(Widget w, XEvent* e, String*, Cardinal*) { selectOp(actor(w), e, n); }                  \
    void dragNotify##n(Widget w, XEvent* e, String*, Cardinal*) { dragOp(actor(w), e, n); }                      \
    void doubleClickNotify##n(Widget w, XEvent* e, String*, Cardinal*) { doubleClickOp(actor(w), e, n); }        \
    void buttonUpNotify##n(Widget w, XEvent*, String*, Cardinal*) { buttonUpOp(actor(w), n, false); }            \
    void buttonDownUpNotify##n(Widget w, XEvent*, String*, Cardinal*) { buttonUpOp(actor(w), n, true); }
// Each expansion makes five actions for one X button. They carry the button number as a constant,
// and the operation compares it with the resource, so the translations can bind all three buttons
// and a change of resource takes effect without new translations.
BUTTON_ACTIONS(1)
BUTTON_ACTIONS(2)
BUTTON_ACTIONS(3)
#undef BUTTON_ACTIONS

void enterWindowNotify(Widget w, XEvent* e, String*, Cardinal*) {
    // After this, w is the drag widget even when the crossing happened on a child. The callback
    // runs before spriteIn changes, so a listener still sees the earlier state.
    w = actor(w);
    callWith(w, nullptr, "enterWindowCallback", ReasonEnter, e);
    part(w)->spriteIn = True;
}

void leaveWindowNotify(Widget w, XEvent* e, String*, Cardinal*) {
    w = actor(w);
    callWith(w, nullptr, "leaveWindowCallback", ReasonLeave, e);
    part(w)->spriteIn = False;
}

// A crossing that reached the translations between a press and the first
// motion with that button would end the press-and-move sequence, and the
// drag would never start: a press on a box's frame followed by a move onto
// its icon, or off the icon onto the frame. While a button is held the
// crossing is therefore answered here and kept from the translations.
void crossingWhilePressed(Widget w, XtPointer, XEvent* e, Boolean* continueToDispatch) {
    // Any held button counts, including 4 and 5, which the translations do not use. Crossings
    // without a button pass on untouched and reach the same two actions through the translations,
    // so each crossing is answered once.
    const unsigned held = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    if ((e->type != EnterNotify && e->type != LeaveNotify) || !(e->xcrossing.state & held)) return;
    if (e->type == EnterNotify)
        enterWindowNotify(w, e, nullptr, nullptr);
    else
        leaveWindowNotify(w, e, nullptr, nullptr);
    *continueToDispatch = False;
}

// Ahead of the translation manager's own handler, which is installed later,
// at realization.
void guardCrossings(Widget w) {
    XtInsertEventHandler(w, EnterWindowMask | LeaveWindowMask, False, crossingWhilePressed, nullptr, XtListHead);
}

// A child given the family's translations acts on its parent, so its
// crossings are guarded the same way.
void insertChild(Widget child) {
    // Names this class's superclass directly instead of going through the child's parent class: in
    // a subclass that route would lead back here and recurse without end. The superclass must run
    // first, as it enters the child in the list of children.
    auto* superclass = reinterpret_cast<CompositeWidgetClass>(xzrDragClassRec.core_class.superclass);
    superclass->composite_class.insert_child(child);
    Widget parent = XtParent(child);
    // Sharing the parent's compiled table is the sign that the child acts for its parent.
    // XtIsWidget is tested first because gadgets have no translation fields to read.
    if (XtIsWidget(child) && child->core.tm.translations != nullptr &&
        child->core.tm.translations == parent->core.tm.translations)
        guardCrossings(child);
}

#define ACTION(name) {const_cast<char*>(#name), name}
// The names are made from the function names and must match the text in the translations below; Xt
// binds them by string.
XtActionsRec actions[] = {
    ACTION(selectNotify1), ACTION(dragNotify1), ACTION(doubleClickNotify1), ACTION(buttonUpNotify1),
    ACTION(buttonDownUpNotify1), ACTION(selectNotify2), ACTION(dragNotify2), ACTION(doubleClickNotify2),
    ACTION(buttonUpNotify2), ACTION(buttonDownUpNotify2), ACTION(selectNotify3), ACTION(dragNotify3),
    ACTION(doubleClickNotify3), ACTION(buttonUpNotify3), ACTION(buttonDownUpNotify3), ACTION(enterWindowNotify),
    ACTION(leaveWindowNotify),
};
#undef ACTION

// A press starts the select timer at once and may then grow into a longer sequence: motion starts
// the drag, a second press is a double click, a release is a down-up. Those sequences break when
// an unrelated event that matches the table comes between, which is why crossings are guarded.
char translations[] =
    "<Btn1Down>: selectNotify1()\n"
    "<Btn1Down>,<Btn1Motion>: dragNotify1()\n"
    "<Btn1Down>(2): doubleClickNotify1()\n"
    "<Btn1Up>: buttonUpNotify1()\n"
    "<Btn1Down>,<Btn1Up>: buttonDownUpNotify1()\n"
    "<Btn2Down>: selectNotify2()\n"
    "<Btn2Down>,<Btn2Motion>: dragNotify2()\n"
    "<Btn2Down>(2): doubleClickNotify2()\n"
    "<Btn2Up>: buttonUpNotify2()\n"
    "<Btn2Down>,<Btn2Up>: buttonDownUpNotify2()\n"
    "<Btn3Down>: selectNotify3()\n"
    "<Btn3Down>,<Btn3Motion>: dragNotify3()\n"
    "<Btn3Down>(2): doubleClickNotify3()\n"
    "<Btn3Up>: buttonUpNotify3()\n"
    "<Btn3Down>,<Btn3Up>: buttonDownUpNotify3()\n"
    "<EnterNotify>: enterWindowNotify()\n"
    "<LeaveNotify>: leaveWindowNotify()";

// ---- lifecycle --------------------------------------------------------------

bool readBitmap(Widget w, const char* file, Pixmap* pixmap, unsigned* width, unsigned* height) {
    int xh = 0, yh = 0;
    return XReadBitmapFile(XtDisplay(w), rootOf(w), file, width, height, pixmap, &xh, &yh) == BitmapSuccess;
}

// Xt has already filled in the resources; this replaces unusable values and creates the server
// objects that destroy releases. Pointers and ids are zeroed before anything can fail, so destroy
// can tell what exists.
void initialize(Widget, Widget w, ArgList, Cardinal*) {
    XzrDragPart* d = part(w);
    Display* dpy = XtDisplay(w);
    d->spriteIn = False;
    for (Boolean& b : d->doubleClicked) b = False;
    memset(&d->selectEvent, 0, sizeof d->selectEvent);
    // Any value from 1 to 3 keeps the index selectEventButton - 1 inside doubleClicked.
    d->selectEventButton = 1;
    d->dragCursorShape = validShape(d->dragCursorShape);
    d->cursor = XCreateFontCursor(dpy, static_cast<unsigned>(d->dragCursorShape));
    if (d->confinedWindow == 0) d->confinedWindow = rootOf(w);
    XGCValues v;
    // Xor confined to the lowest plane flips one bit per pixel, so drawing twice restores the
    // screen whatever was there. IncludeInferiors is needed because drawing on the root would
    // otherwise be clipped by the windows covering it.
    v.function = GXxor;
    v.plane_mask = 1;
    v.foreground = 1;
    v.subwindow_mode = IncludeInferiors;
    d->xorGC = XCreateGC(dpy, rootOf(w), GCFunction | GCPlaneMask | GCForeground | GCSubwindowMode, &v);
    d->selectTimer = 0;
    d->selectPending = False;
    d->shape = d->mask = 0;
    d->bitmapWidth = d->bitmapHeight = 0;
    d->fBitmapCopy = d->mBitmapCopy = nullptr;
    memset(&d->symbol, 0, sizeof d->symbol);
    if (d->dragIcon) {
        // An empty name is no error: icon mode stays on, shape stays 0, and the drag uses the font
        // cursor with the cross. A file that cannot be read turns icon mode off, and the drag
        // falls back to the box.
        if (d->fBitmapFile && *d->fBitmapFile) {
            d->fBitmapCopy = copyOf(d->fBitmapFile);
            if (!readBitmap(w, d->fBitmapCopy, &d->shape, &d->bitmapWidth, &d->bitmapHeight)) {
                d->dragIcon = False;
                free(d->fBitmapCopy);
                d->fBitmapCopy = nullptr;
                d->shape = 0;
            }
        }
        if (d->dragIcon && d->mBitmapFile && *d->mBitmapFile) {
            d->mBitmapCopy = copyOf(d->mBitmapFile);
            // Overwrites the width and height read from the shape, so the two files should have
            // equal sizes; the hot spot is computed from the last one read. If the mask fails, the
            // shape is released too, leaving no half-built icon.
            if (!readBitmap(w, d->mBitmapCopy, &d->mask, &d->bitmapWidth, &d->bitmapHeight)) {
                d->dragIcon = False;
                free(d->fBitmapCopy);
                free(d->mBitmapCopy);
                d->fBitmapCopy = d->mBitmapCopy = nullptr;
                if (d->shape) XFreePixmap(dpy, d->shape);
                d->shape = d->mask = 0;
            }
        }
    }
    // The resource values are the caller's; only the copies are kept.
    d->fBitmapFile = d->fBitmapCopy;
    d->mBitmapFile = d->mBitmapCopy;
    // Valid settings are 0 to 2, for X buttons 1 to 3. Others return to the defaults, for example
    // a dragButton of 3 becomes 1.
    if (d->dragButton < 0 || d->dragButton > 2) d->dragButton = 1;
    if (d->selectButton < 0 || d->selectButton > 2) d->selectButton = 0;
    if (d->doubleClickButton < 0 || d->doubleClickButton > 2) d->doubleClickButton = 0;
    guardCrossings(w);
}

Boolean setValues(Widget current, Widget, Widget w, ArgList, Cardinal*) {
    XzrDragPart* d = part(w);
    XzrDragPart* old = part(current);
    // The bitmap files are read at creation only.
    d->fBitmapFile = old->fBitmapFile;
    d->mBitmapFile = old->mBitmapFile;
    if (d->dragCursorShape != old->dragCursorShape) {
        d->dragCursorShape = validShape(d->dragCursorShape);
        // The record w starts as a copy of the current one, so this is the cursor both share; it
        // is freed once and replaced in the record that stays. Returning True makes Xt redraw the
        // widget.
        XFreeCursor(XtDisplay(w), d->cursor);
        d->cursor = XCreateFontCursor(XtDisplay(w), static_cast<unsigned>(d->dragCursorShape));
        return True;
    }
    return False;
}

void destroy(Widget w) {
    XzrDragPart* d = part(w);
    Display* dpy = XtDisplay(w);
    XFreeGC(dpy, d->xorGC);
    // Arrays handed to XzrDragSetSymbol end here, so they must come from malloc. The symbol's
    // bitmap and mask pixmaps are not freed by the widget.
    free(d->symbol.points);
    free(d->symbol.arcs);
    free(d->symbol.label);
    // The timer holds a pointer to this widget; left running, it would call selectTimeout on freed
    // memory.
    if (d->selectPending) XtRemoveTimeOut(d->selectTimer);
    d->selectPending = False;
    free(d->fBitmapCopy);
    free(d->mBitmapCopy);
    if (d->shape) XFreePixmap(dpy, d->shape);
    if (d->mask) XFreePixmap(dpy, d->mask);
    if (d->cursor) XFreeCursor(dpy, d->cursor);
}

}  // namespace

// Takes ownership of points, arcs and label, and shifts the coordinates in place. Each call
// therefore needs freshly allocated arrays, never those of an earlier call, which are freed here.
// count applies to whichever of points and arcs is given.
void XzrDragSetSymbol(Widget widget, Pixmap bitmap, Pixmap mask, Pixel interior, Pixel edge, Pixel status,
                      int count, int size, XPoint* points, XArc* arcs, const char* label, int labelX, int labelY,
                      int labelBoxX, int labelBoxY, int labelBoxWidth, int labelBoxHeight, Pixel labelColor,
                      Pixel labelBackground) {
    XzrDragPart* d = part(widget);
    // The caller's coordinates are relative to the pointer. Adding half the box makes them
    // relative to its corner, and drawSymbol takes the same half off again: with a width of 50, x
    // -10 is stored as 15 and drawn 10 left of the pointer. The box size should thus be set before
    // the symbol.
    const int dx = d->dragBoxWidth / 2, dy = d->dragBoxHeight / 2;
    for (int i = 0; points && i < count; ++i) {
        points[i].x = static_cast<short>(points[i].x + dx);
        points[i].y = static_cast<short>(points[i].y + dy);
    }
    for (int i = 0; arcs && i < count; ++i) {
        arcs[i].x = static_cast<short>(arcs[i].x + dx);
        arcs[i].y = static_cast<short>(arcs[i].y + dy);
    }
    XzrDragSymbol& s = d->symbol;
    // A new record replaces the previous one, whose pieces the widget owns.
    free(s.points);
    free(s.arcs);
    free(s.label);
    s.bitmap = bitmap;
    s.mask = mask;
    s.interior = interior;
    s.edge = edge;
    s.status = status;
    s.count = count;
    s.size = size;
    s.points = points;
    s.arcs = arcs;
    s.label = label ? copyOf(label) : nullptr;
    // Freed only after the copy is made. The caller must pass a malloc'ed string or null, not a
    // literal, despite the const.
    free(const_cast<char*>(label));
    s.labelX = labelX;
    s.labelY = labelY;
    s.labelBoxX = labelBoxX;
    s.labelBoxY = labelBoxY;
    s.labelBoxWidth = labelBoxWidth;
    s.labelBoxHeight = labelBoxHeight;
    s.labelColor = labelColor;
    s.labelBackground = labelBackground;
    d->dragSymbol = True;
}

// Derives from the form class and inherits its geometry and layout; what is added is input
// handling and the insert_child hook. The constraint record has the form's size because no
// constraint fields are added. Motion compression affects only normal dispatch: the loop in dragOp
// takes events from the queue itself and sees each motion.
XzrDragClassRec xzrDragClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&xzrFormClassRec),
        /* class_name */ const_cast<char*>("Drag"),
        /* widget_size */ sizeof(XzrDragRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ destroy,
        /* resize */ XtInheritResize,
        /* expose */ XtInheritExpose,
        /* set_values */ setValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ translations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ XtInheritGeometryManager,
        /* change_managed */ XtInheritChangeManaged,
        /* insert_child */ insertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* constraint_size */ sizeof(XzrFormConstraintsRec),
        /* initialize */ nullptr,
        /* destroy */ nullptr,
        /* set_values */ nullptr,
        /* extension */ nullptr,
    },
    {
        /* layout */ reinterpret_cast<XzrLayoutProc>(_XtInherit),
    },
    {
        /* unused */ 0,
    },
};

WidgetClass xzrDragWidgetClass = reinterpret_cast<WidgetClass>(&xzrDragClassRec);
