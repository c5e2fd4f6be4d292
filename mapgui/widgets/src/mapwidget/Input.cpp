// Pointer input of the map widget: click counting, rubber band, popup, icon
// moves and drags, and the callbacks they end in.
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "mapwidget/MapWidgetP.h"

static_assert(XmCR_SINGLE_SELECT == 23 && XmCR_MULTIPLE_SELECT == 24 && XmCR_DRAG == 9 &&
                  XmCR_VALUE_CHANGED == 2 && XmCR_INPUT == 40 && XmCR_ACTIVATE == 10 && XmCR_RESIZE == 39,
              "callback reasons as the handlers expect them");

// The state of the one rubber band, shared by all map widgets. A start x of -1 means no band is
// active. The last position and size describe the rectangle now on the screen, which must be drawn
// again unchanged to remove it.
int _mw_start_x = -1, _mw_start_y = 0, _mw_last_x = 0, _mw_last_y = 0;
unsigned short _mw_dx = 0, _mw_dy = 0;
// Becomes 1 once the pointer has left the small area around the press, which turns a click into a
// band.
unsigned char _mw_tracking = 0;
// Indexes into map.icons, counted from 0, of the icons that move along with the grabbed one. The
// array lives only as long as MoveStart runs, and flag_new tells it that there is an array to
// free.
int* selected_symbols = nullptr;
int num_selected = 0;
int flag_new = 0;

// Holds a copy of the event, because the click is reported only after the time-out, when the
// original is no longer valid.
struct PendingClick {
    Widget widget;
    int handle;
    XEvent event;
    XtPointer userData;
};

namespace {

// What the nested loops of a move fetch. Key events are not among them and stay queued for the
// main loop.
const unsigned long kPumpMask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask |
                                PointerMotionMask | ButtonMotionMask | ExposureMask | VisibilityChangeMask |
                                FocusChangeMask;

// Notices the destruction of a widget while a nested loop runs over it.
struct DestroyWatch {
    Widget w;
    Boolean gone = False;
    explicit DestroyWatch(Widget widget) : w(widget) { XtAddCallback(w, XtNdestroyCallback, mark, &gone); }
    ~DestroyWatch() {
        // The callback holds the address of a variable on the stack, so it must be removed before
        // that goes. Once the widget is gone, it must not be touched.
        if (!gone) XtRemoveCallback(w, XtNdestroyCallback, mark, &gone);
    }
    static void mark(Widget, XtPointer client, XtPointer) { *static_cast<Boolean*>(client) = True; }
};

// Gives window and root coordinates. For other event types the result is false and all four are 0,
// so the outputs are set in any case.
bool eventPosition(XEvent* e, int* x, int* y, int* rx, int* ry) {
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease:
            *x = e->xbutton.x, *y = e->xbutton.y, *rx = e->xbutton.x_root, *ry = e->xbutton.y_root;
            return true;
        case MotionNotify:
            *x = e->xmotion.x, *y = e->xmotion.y, *rx = e->xmotion.x_root, *ry = e->xmotion.y_root;
            return true;
        case KeyPress:
        case KeyRelease:
            *x = e->xkey.x, *y = e->xkey.y, *rx = e->xkey.x_root, *ry = e->xkey.y_root;
            return true;
        default:
            *x = *y = *rx = *ry = 0;
            return false;
    }
}

unsigned eventState(XEvent* e) {
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease:
            return e->xbutton.state;
        case MotionNotify:
            return e->xmotion.state;
        case KeyPress:
        case KeyRelease:
            return e->xkey.state;
        default:
            return 0;
    }
}

Time eventTime(const XEvent* e) {
    switch (e->type) {
        case ButtonPress:
        case ButtonRelease:
            return e->xbutton.time;
        case MotionNotify:
            return e->xmotion.time;
        default:
            return 0;
    }
}

// The top four bits of a handle tell its kind; the rest is the slot plus 1, as mwHitTest builds
// it.
bool isIconHandle(int h) { return (static_cast<unsigned>(h) & 0xf0000000u) == mwIconBit; }

// Drawn in XOR, so calls come in pairs: the first shows the rectangle, the second with the same
// values removes it. The shared position and size must not change in between without a call
// before.
void drawRubberRect(Widget w) {
    MapW mw = mapOf(w);
    mwDrawRectangle(w, mw->map.rubberBandGC, _mw_last_x, _mw_last_y, _mw_dx, _mw_dy);
}

void releasePending(MapW mw) {
    if (mw->map.pendingClick) {
        delete mw->map.pendingClick;
        mw->map.pendingClick = nullptr;
    }
}

void multiClick(Widget w, XEvent* e, int handle, XtPointer userData) {
    MapW mw = mapOf(w);
    PendingClick* pc = new PendingClick{w, handle, *e, userData};
    // The old timer goes before the old record is freed, since the record is its client data. Each
    // click starts the wait anew, so two quick clicks end in one callback with a count of 2.
    if (mw->map.clickTimer) {
        XtRemoveTimeOut(mw->map.clickTimer);
        mw->map.clickTimer = 0;
    }
    releasePending(mw);
    mw->map.pendingClick = pc;
    mw->map.clickTimer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), mw->map.clickDelay, _mwArmTimeout, pc);
    mw->map.clickCount++;
}

void Arm(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    _mw_start_x = _mw_last_x = x;
    _mw_start_y = _mw_last_y = y;
    _mw_dx = _mw_dy = 0;
    _mw_tracking = 0;
    Display* dpy = XtDisplay(w);
    // Chosen so that XOR turns the background into black: with background 0xC0 and black 0 the
    // foreground is 0xC0, and 0xC0 ^ 0xC0 is 0.
    XSetForeground(dpy, mw->map.rubberBandGC, mw->map.mapBackground ^ BlackPixelOfScreen(XtScreen(w)));
    XSetBackground(dpy, mw->map.rubberBandGC, mw->map.mapBackground);
    // This first rectangle of size 0 is the partner of the removing draw in RubberBand or Disarm.
    drawRubberRect(w);
}

void RubberBand(Widget w, XEvent* e, String*, Cardinal*) {
    if (_mw_start_x < 0) return;
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    // After a press at (100, 100) the point (104, 97) still counts as a click, while (105, 100)
    // starts the band. Once started, the band goes on even when the pointer comes back.
    if (!_mw_tracking && abs(x - _mw_start_x) <= 4 && abs(y - _mw_start_y) <= 4) return;
    _mw_tracking = 1;
    // Removes the old rectangle, so it has to run before the values below are overwritten.
    drawRubberRect(w);
    // The corner is always the upper left one, whichever way the pointer goes: from (100, 80) to
    // (60, 90) gives the corner (60, 80) and the size 40 by 10.
    _mw_last_x = x < _mw_start_x ? x : _mw_start_x;
    _mw_last_y = y < _mw_start_y ? y : _mw_start_y;
    _mw_dx = static_cast<unsigned short>(abs(x - _mw_start_x));
    _mw_dy = static_cast<unsigned short>(abs(y - _mw_start_y));
    // Drawn without waiting for the server: the next step's XOR over it
    // reaches the server in order anyway, and a wait per motion event would
    // hold the band back by a round trip each.
    drawRubberRect(w);
}

void Activate(Widget w, XEvent* e, String*, Cardinal*) {
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    XtPointer data = nullptr;
    // The hit test runs now, but the callback comes later from _mwArmTimeout, which reports the
    // handle and data found here.
    int handle = mwHitTest(mapOf(w), x, y, &data);
    multiClick(w, e, handle, data);
}

void Disarm(Widget w, XEvent* e, String*, Cardinal*) {
    if (_mw_start_x < 0) return;
    MapW mw = mapOf(w);
    drawRubberRect(w);
    // With Shift held, a plain click also counts as a multiple selection; its band has no area, so
    // it reports a count of 0.
    if (_mw_tracking || (eventState(e) & ShiftMask)) {
        Region rg = XCreateRegion();
        XRectangle rect = {static_cast<short>(_mw_last_x), static_cast<short>(_mw_last_y), _mw_dx, _mw_dy};
        // A band without width or height leaves the region empty, and the loop over the icons
        // further down then finds none inside.
        if (_mw_dx && _mw_dy) XUnionRectWithRegion(&rect, rg, rg);
        QzmapSelectCallbackStruct cb;
        cb.reason = XmCR_MULTIPLE_SELECT;
        cb.event = e;
        cb.clickCount = 1;
        cb.handle = 0;
        cb.x = _mw_last_x;
        cb.y = _mw_last_y;
        cb.width = _mw_dx;
        cb.height = _mw_dy;
        std::vector<int> inside;
        std::vector<XtPointer> datas;
        if (_mw_dx && _mw_dy && mw->map.iconIndex != nullptr) {
            // Only the icons whose boxes start where the band reaches.
            mw->map.iconIndex->inside(rect, rg, mw->map.icons, mw->map.iconCount, &inside, &datas);
        } else {
            for (int i = 0; i < mw->map.iconCount; ++i)
                if (mw->map.icons[i] && mw->map.icons[i]->hitRegion(rg, nullptr) == RectangleIn) {
                    inside.push_back(i);
                    datas.push_back(mw->map.icons[i]->userData);
                }
        }
        int found = static_cast<int>(inside.size());
        if (found) {
            cb.slots = reinterpret_cast<int*>(XtMalloc(sizeof(int) * found));
            cb.userDatas = reinterpret_cast<XtPointer*>(XtMalloc(sizeof(XtPointer) * found));
            for (int k = 0; k < found; ++k) {
                // Slots are reported counted from 1, as in handles: icons[0] is slot 1.
                cb.slots[k] = inside[k] + 1;
                cb.userDatas[k] = datas[k];
            }
        }
        cb.count = found;
        XDestroyRegion(rg);
        // A click still waiting for its time-out belongs to this gesture: it
        // is dropped rather than reported with a count of 0.
        mwCancelClickTimer(mw);
        // All gesture state is reset before the handlers run, so a handler that processes events
        // itself finds no band in progress.
        mw->map.clickCount = 0;
        _mw_tracking = 0;
        _mw_start_x = -1;
        XtCallCallbackList(w, mw->map.multipleSelectionCallback, &cb);
        return;
    }
    // A release without a band is an ordinary click. The band is closed first, then Activate
    // counts it.
    _mw_tracking = 0;
    _mw_start_x = -1;
    Activate(w, e, nullptr, nullptr);
}

// Gives the bound action names something to resolve to, without any effect.
void NoOp(Widget, XEvent*, String*, Cardinal*) {}

void Popup(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    // Button 3 during a move gives up the pointer instead of opening a popup; pumpOnce sees the
    // end of the grab and the move finishes.
    if (mw->map.moving) {
        XtUngrabPointer(w, XtLastTimestampProcessed(XtDisplay(w)));
        return;
    }
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    QzmapPointerCallbackStruct cb;
    cb.reason = XmCR_ACTIVATE;
    cb.event = e;
    cb.handle = mwHitTest(mw, x, y, &cb.data);
    // The handlers get root coordinates, while the hit test used those of the window.
    cb.x = static_cast<short>(rx);
    cb.y = static_cast<short>(ry);
    XtCallCallbackList(w, mw->map.popupCallback, &cb);
}

void EuiMove(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    if (mw->map.mapType != 0) return;
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    XtPointer data = nullptr;
    int handle = mwHitTest(mw, x, y, &data);
    // Anything but an icon under the pointer disarms, and no drag is reported.
    if (!isIconHandle(handle)) {
        mw->map.armedHandle = 0;
        return;
    }
    // With Control held, button 2 moves icons inside the map, which is the work of MoveStart and
    // Moving.
    if (mw->map.moving || (eventState(e) & ControlMask)) return;
    QzmapPointerCallbackStruct cb;
    cb.reason = XmCR_DRAG;
    cb.event = e;
    cb.handle = handle;
    cb.x = static_cast<short>(rx);
    cb.y = static_cast<short>(ry);
    cb.data = data;
    XtCallCallbackList(w, mw->map.dragCallback, &cb);
}

// The icons of a move: the grabbed one first, then the other selected ones.
template <class F>
void forMovingIcons(MapW mw, F f) {
    // MoveStart leaves the grabbed icon out of selected_symbols, so f sees each icon once. The
    // walk needs armedHandle, so it must happen before reportMoveEnd clears it.
    if (IconC* ic = mwIconFor(mw, mw->map.armedHandle)) f(ic);
    for (int i = 0; i < num_selected; ++i) {
        int s = selected_symbols[i];
        if (s >= 0 && s < mw->map.iconCount && mw->map.icons[s]) f(mw->map.icons[s]);
    }
}

void eraseConnections(Widget w, IconC* ic) {
    _ListIter it(&ic->connections);
    while (void* p = it++) {
        ConnC* c = static_cast<ConnC*>(p);
        // A connection between two moving icons is in both lists. The erased mark keeps it from
        // being erased twice, which in XOR would bring it back.
        if (!c->erased) {
            c->erase(w);
            c->erased = 1;
        }
    }
}

void drawMovingConnections(Widget w, IconC* ic) {
    _ListIter it(&ic->connections);
    while (void* p = it++) {
        ConnC* c = static_cast<ConnC*>(p);
        // Draws only what eraseConnections took off, and clears the mark, so a shared connection
        // is drawn once per step.
        if (c->erased) {
            c->erased = 0;
            c->moving = 1;
            c->draw(w, True);
        }
    }
}

// The last event Moving handled, kept for a move that ends without a button release; the flag is
// false until there is one.
XEvent lastMoveEvent;
bool haveLastMoveEvent = false;

// One pass of the move loop over the widget's window: dispatches what is
// queued, or waits a little for more. False when the pointer no longer holds
// button 2 (the grab went elsewhere): the move must end.
bool pumpOnce(Widget w, Window win, bool blocking) {
    Display* dpy = XtDisplay(w);
    XEvent ev;
    bool got = XCheckWindowEvent(dpy, win, kPumpMask, &ev);
    while (!got && blocking) {
        XFlush(dpy);
        struct pollfd pfd = {ConnectionNumber(dpy), POLLIN, 0};
        // After 200 ms without input the server is asked whether button 2 is still down. This
        // catches a release that was never delivered here, on which the loop would otherwise wait
        // forever.
        if (poll(&pfd, 1, 200) <= 0) {
            Window root, child;
            int rx, ry, wx, wy;
            unsigned mask = 0;
            if (!XQueryPointer(dpy, win, &root, &child, &rx, &ry, &wx, &wy, &mask) || !(mask & Button2Mask))
                return false;
        }
        got = XCheckWindowEvent(dpy, win, kPumpMask, &ev);
        if (!got && XPending(dpy) == 0) continue;
        if (!got) {
            // Other windows' events are left queued for the main loop, but
            // the server's answers still have to be read.
            XEventsQueued(dpy, QueuedAfterReading);
        }
        break;
    }
    if (got) {
        // A crossing event with this mode means a pointer grab has ended, so the move ends too,
        // after the event has been dispatched.
        if ((ev.type == LeaveNotify || ev.type == EnterNotify) && ev.xcrossing.mode == NotifyUngrab) {
            XtDispatchEvent(&ev);
            return false;
        }
        XtDispatchEvent(&ev);
    }
    return true;
}

void finishMove(Widget w) {
    MapW mw = mapOf(w);
    // All icons are taken off before any is drawn again; otherwise a later XOR erase would run
    // over an icon already drawn for good. The erase comes before moving is cleared, since that
    // flag selects the XOR way.
    forMovingIcons(mw, [&](IconC* ic) {
        ic->erase(w);
        _ListIter it(&ic->connections);
        while (void* p = it++) {
            ConnC* c = static_cast<ConnC*>(p);
            // Clearing moving here also makes sure that a connection shared by two icons is erased
            // only once.
            if (c->moving) {
                c->erase(w);
                c->moving = 0;
            }
            c->erased = 0;
        }
        ic->moving = 0;
    });
    forMovingIcons(mw, [&](IconC* ic) {
        _ListIter it(&ic->connections);
        while (void* p = it++) static_cast<ConnC*>(p)->draw(w, False);
        ic->draw(w, False, nullptr);
    });
}

void reportMoveEnd(Widget w, XEvent* e, int x, int y) {
    MapW mw = mapOf(w);
    int handle = mw->map.armedHandle;
    IconC* ic = mwIconFor(mw, handle);
    QzmapPointerCallbackStruct cb;
    cb.reason = XmCR_VALUE_CHANGED;
    cb.event = e;
    cb.handle = handle;
    cb.x = static_cast<short>(x);
    cb.y = static_cast<short>(y);
    cb.data = ic ? ic->userData : nullptr;
    // Cleared before the callback, which ends the loop in MoveStart and keeps it from finishing
    // the move a second time. The moving flag stays set until the handlers return, so they cannot
    // begin another move.
    mw->map.armedHandle = 0;
    XtCallCallbackList(w, mw->map.dragCallback, &cb);
    mw->map.moving = False;
}

void Moving(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    // While MoveStart handles the first queued events, the icons have no XOR image yet, so motion
    // is ignored.
    if (mw->map.pumpingEvents || mw->map.mapType != 0 || !mw->map.moving || !mw->map.armedHandle) return;
    IconC* ic = mwIconFor(mw, mw->map.armedHandle);
    if (!ic) return;
    int x, y, rx, ry;
    if (!eventPosition(e, &x, &y, &rx, &ry)) return;
    lastMoveEvent = *e;
    haveLastMoveEvent = true;
    // The order is fixed: connections and icon come off at the old place, then the position
    // changes, then they are drawn. An XOR image can only be removed where it was drawn.
    eraseConnections(w, ic);
    ic->erase(w);
    int oldX = ic->x, oldY = ic->y;
    ic->setPosition(x, y);
    ic->setRootPosition(rx, ry);
    ic->draw(w, True, nullptr);
    drawMovingConnections(w, ic);
    if (!num_selected) return;
    for (int i = 0; i < num_selected; ++i) {
        IconC* o = mw->map.icons[selected_symbols[i]];
        if (!o) continue;
        eraseConnections(w, o);
        o->erase(w);
    }
    // Each selected icon keeps its distance to the grabbed one. If that goes from (100, 100) to
    // (130, 110), an icon at (150, 90) has the distance (50, -10) and lands at (180, 100).
    for (int i = 0; i < num_selected; ++i) {
        IconC* o = mw->map.icons[selected_symbols[i]];
        if (!o) continue;
        int dx = o->x - oldX, dy = o->y - oldY;
        o->setPosition(x + dx, y + dy);
        o->setRootPosition(rx + dx, ry + dy);
    }
    // Drawn only when all icons have their new place, since a connection can run between two of
    // them.
    for (int i = 0; i < num_selected; ++i) {
        IconC* o = mw->map.icons[selected_symbols[i]];
        if (!o) continue;
        o->draw(w, True, nullptr);
        drawMovingConnections(w, o);
    }
}

void MoveStart(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    // Maps of type 2 move nothing themselves: the press is reported as a drag, and MoveEnd later
    // reports the window it was dropped on.
    if (mw->map.mapType == 2) {
        QzmapPointerCallbackStruct cb;
        cb.reason = XmCR_DRAG;
        cb.event = e;
        cb.handle = mwHitTest(mw, x, y, &cb.data);
        cb.x = cb.y = 0;
        XtCallCallbackList(w, mw->map.dragCallback, &cb);
        return;
    }
    if (mw->map.mapType != 0 || mw->map.moving) return;
    XtPointer data = nullptr;
    int handle = mwHitTest(mw, x, y, &data);
    if (!isIconHandle(handle)) {
        mw->map.armedHandle = 0;
        return;
    }
    IconC* grabbed = mwIconFor(mw, handle);
    mw->map.armedHandle = handle;
    mw->map.moving = True;
    haveLastMoveEvent = false;
    // Only a grabbed icon that is itself selected takes the selection along; any other moves
    // alone.
    bool selected = grabbed->flags & iconSelected;
    num_selected = 0;
    if (selected) {
        // Room for every icon of the map, so filling the array needs no further check.
        selected_symbols = static_cast<int*>(calloc(mw->map.iconCount ? mw->map.iconCount : 1, sizeof(int)));
        flag_new = 1;
        for (int i = 0; i < mw->map.iconCount; ++i) {
            IconC* o = mw->map.icons[i];
            if (o && o != grabbed && (o->flags & iconSelected)) selected_symbols[num_selected++] = i;
        }
    }
    forMovingIcons(mw, [&](IconC* ic) {
        // The erase comes before moving is set, because the normal image has to be cleared from
        // the window and not XORed.
        ic->erase(w);
        ic->moving = 1;
        _ListIter it(&ic->connections);
        while (void* p = it++) {
            ConnC* c = static_cast<ConnC*>(p);
            if (!c->erased) c->erase(w);
            c->erased = 1;
            c->moving = 1;
        }
    });
    // The widget may go away inside the nested loop: its destroy marks this.
    Boolean ended = False;
    // Points to a variable on this stack, so it must be reset before returning. Once ended is
    // true, the widget's record must not be touched.
    mw->map.moveEnded = &ended;
    Display* dpy = XtDisplay(w);
    Window win = XtWindow(w);
    // The exposures that the erasing caused are handled first, so the map is repainted before any
    // XOR image lies on it. Meanwhile Moving ignores motion and MoveEnd takes its own path.
    mw->map.pumpingEvents = True;
    XSync(dpy, False);
    bool grabHeld = true;
    XEvent ev;
    while (!ended && XCheckWindowEvent(dpy, win, kPumpMask, &ev)) XtDispatchEvent(&ev);
    if (!ended) {
        XSync(dpy, False);
        mw->map.pumpingEvents = False;
    }
    // A cleared armedHandle means the button already went up during the first dispatches and
    // MoveEnd has done everything.
    if (!ended && mw->map.armedHandle) {
        forMovingIcons(mw, [&](IconC* ic) {
            _ListIter it(&ic->connections);
            while (void* p = it++) {
                ConnC* c = static_cast<ConnC*>(p);
                if (c->erased) {
                    c->erased = 0;
                    c->draw(w, True);
                }
            }
            ic->draw(w, True, nullptr);
        });
    }
    while (!ended && grabHeld && mw->map.armedHandle) grabHeld = pumpOnce(w, win, true);
    if (!ended && mw->map.armedHandle) {
        // The button went up where this window never saw it: the icons stay
        // where they were last drawn and the move is reported as ended there.
        IconC* ic = mwIconFor(mw, mw->map.armedHandle);
        finishMove(w);
        // Without any motion the event of the press has to serve for the report.
        XEvent* ev = haveLastMoveEvent ? &lastMoveEvent : e;
        reportMoveEnd(w, ev, ic ? ic->x : x, ic ? ic->y : y);
    }
    if (!ended) {
        mw->map.moveEnded = nullptr;
        mw->map.moving = False;
    }
    // The array is global and not part of the widget, so it is freed even if the widget was
    // destroyed.
    if (flag_new) {
        free(selected_symbols);
        selected_symbols = nullptr;
        flag_new = 0;
    }
    num_selected = 0;
}

void MoveEnd(Widget w, XEvent* e, String*, Cardinal*) {
    MapW mw = mapOf(w);
    int x, y, rx, ry;
    eventPosition(e, &x, &y, &rx, &ry);
    if (mw->map.mapType == 2) {
        Display* dpy = XtDisplay(w);
        Window root = e->xbutton.root, rootRet, child = 0;
        int px, py, wx, wy;
        unsigned mask;
        if (!XQueryPointer(dpy, root, &rootRet, &child, &px, &py, &wx, &wy, &mask) || !child) return;
        Window cur = child, sub = 0;
        int tx = 0, ty = 0;
        XTranslateCoordinates(dpy, root, cur, rx, ry, &tx, &ty, &sub);
        // Goes down from the top-level window to the innermost one under the pointer. Each step
        // also gives the position relative to the window reached, which the callback reports.
        while (sub && sub != cur) {
            cur = sub;
            XTranslateCoordinates(dpy, root, cur, rx, ry, &tx, &ty, &sub);
        }
        QzmapPointerCallbackStruct cb;
        cb.reason = XmCR_INPUT;
        cb.event = e;
        cb.handle = -1;
        cb.x = static_cast<short>(tx);
        cb.y = static_cast<short>(ty);
        // Null when the window belongs to no widget of this program, as when the drop lands on
        // another application.
        cb.data = XtWindowToWidget(dpy, cur);
        XtCallCallbackList(w, mw->map.dragCallback, &cb);
        return;
    }
    if (mw->map.mapType != 0 || !mw->map.moving || !mw->map.armedHandle) return;
    if (mw->map.pumpingEvents) {
        // Released before the icons were first drawn in XOR: nothing of the
        // move is on the screen, so the icons only take their places.
        forMovingIcons(mw, [&](IconC* ic) {
            ic->moving = 0;
            _ListIter it(&ic->connections);
            while (void* p = it++) static_cast<ConnC*>(p)->moving = 0;
        });
        IconC* grabbed = mwIconFor(mw, mw->map.armedHandle);
        // Saved first, because the walk moves the grabbed icon before the others, which still need
        // its old position.
        int oldX = grabbed->x, oldY = grabbed->y;
        forMovingIcons(mw, [&](IconC* ic) {
            ic->setPosition(x + ic->x - oldX, y + ic->y - oldY);
            // The position is already the new one, so its distance to the pointer also holds in
            // root coordinates.
            ic->setRootPosition(rx + ic->x - x, ry + ic->y - y);
        });
    } else {
        // One last step takes the icons to the point of release; finishMove then replaces the XOR
        // images by normal ones.
        Moving(w, e, nullptr, nullptr);
    }
    finishMove(w);
    reportMoveEnd(w, e, x, y);
}

}  // namespace

// Icons come before connections, and within each the lowest slot wins where several overlap. An
// icon in slot 4 gives mwIconBit + 5. If nothing is hit, the result is the first backbone when
// there is one, else -1, with null user data.
int mwHitTest(MapW mw, int x, int y, XtPointer* userData) {
    *userData = nullptr;
    for (int i = 0; i < mw->map.iconCount; ++i) {
        IconC* ic = mw->map.icons[i];
        if (ic && ic->hitPoint(x, y)) {
            *userData = ic->userData;
            return static_cast<int>(mwIconBit) + i + 1;
        }
    }
    for (int i = 0; i < mw->map.connCount; ++i) {
        ConnC* c = mw->map.connections[i];
        if (c && c->hitPoint(x, y)) {
            *userData = c->userData;
            return static_cast<int>(mwConnBit) + i + 1;
        }
    }
    return mw->map.backboneCount > 0 ? static_cast<int>(mwBackboneBit) + 1 : -1;
}

// Drops timer and record together, since the timer holds a pointer to the record. The click count
// is left to the caller.
void mwCancelClickTimer(MapW mw) {
    if (mw->map.clickTimer) XtRemoveTimeOut(mw->map.clickTimer);
    mw->map.clickTimer = 0;
    releasePending(mw);
}

extern "C" void _mwArmTimeout(XtPointer client, XtIntervalId*) {
    PendingClick* pc = static_cast<PendingClick*>(client);
    Widget w = pc->widget;
    MapW mw = mapOf(w);
    // The timer has fired, so its id is void and must not be removed later.
    mw->map.clickTimer = 0;
    XtAppContext app = XtWidgetToApplicationContext(w);
    Display* dpy = XtDisplay(w);
    // The time-out can run before clicks that are already queued. With a delay of 300, a click at
    // time 1000 still waits for a button event stamped 1250, but not for one stamped 1400.
    if (XtAppPending(app) & XtIMXEvent && XPending(dpy)) {
        XEvent next;
        XPeekEvent(dpy, &next);
        if ((next.type == ButtonPress || next.type == ButtonRelease) &&
            eventTime(&next) <= eventTime(&pc->event) + static_cast<Time>(mw->map.clickDelay)) {
            DestroyWatch watch(w);
            XtAppProcessEvent(app, XtIMXEvent);
            // The event just processed may have destroyed the widget, so nothing of it may be used
            // from here on.
            if (watch.gone) return;
            // No new click came: wait again with the same record.
            if (!mw->map.clickTimer && mw->map.pendingClick == pc)
                mw->map.clickTimer = XtAppAddTimeOut(app, mw->map.clickDelay, _mwArmTimeout, pc);
            return;
        }
    }
    QzmapSelectCallbackStruct cb;
    cb.reason = XmCR_SINGLE_SELECT;
    cb.event = &pc->event;
    cb.clickCount = mw->map.clickCount;
    cb.handle = pc->handle;
    cb.userData = pc->userData;
    // The record leaves the widget before the handlers run, so they may
    // start another click or destroy the widget.
    mw->map.pendingClick = nullptr;
    mw->map.clickCount = 0;
    DestroyWatch watch(w);
    XtCallCallbackList(w, mw->map.singleSelectionCallback, &cb);
    // Freed only now, because the callback data points to the event inside the record.
    delete pc;
}

XtActionsRec mwActions[] = {
    {const_cast<char*>("Arm"), Arm},
    {const_cast<char*>("RubberBand"), RubberBand},
    {const_cast<char*>("Activate"), Activate},
    {const_cast<char*>("MultiActivate"), Activate},
    {const_cast<char*>("MultiArm"), NoOp},
    {const_cast<char*>("ArmAndActivate"), NoOp},
    {const_cast<char*>("Disarm"), Disarm},
    {const_cast<char*>("Popup"), Popup},
    {const_cast<char*>("MoveStart"), MoveStart},
    {const_cast<char*>("Moving"), Moving},
    {const_cast<char*>("MoveEnd"), MoveEnd},
    {const_cast<char*>("EuiMove"), EuiMove},
};
Cardinal mwActionCount = XtNumber(mwActions);

// Motion and release of button 2 are bound with and without Ctrl, so a move goes on and ends
// properly when the key is let go before the button.
const char mwTranslations[] =
    "<Btn1Down>: Arm()\n"
    "<Btn1Motion>: RubberBand()\n"
    "<Btn1Up>: Disarm()\n"
    "Ctrl<Btn2Down>: MoveStart()\n"
    "Ctrl<Btn2Motion>: Moving()\n"
    "<Btn2Motion>: Moving()\n"
    "Ctrl<Btn2Up>: MoveEnd()\n"
    "<Btn2Up>: MoveEnd()\n"
    "<Btn2Down>, <Btn2Motion>: EuiMove()\n"
    "<Btn3Down>: Popup()\n"
    "<Key>osfSelect: ArmAndActivate()\n"
    "<Key>osfActivate: ArmAndActivate()\n"
    "~s ~m ~a <Key>Return: ArmAndActivate()\n"
    "~s ~m ~a <Key>space: ArmAndActivate()";

// Drops a click that waits for its time-out on the given handle, or on any handle for -1, so that
// it is never reported. The count restarts at 0, and a click on another handle is left alone.
void mwForgetPendingClick(MapW mw, int handle) {
    PendingClick* pc = mw->map.pendingClick;
    if (pc == nullptr || (handle != -1 && pc->handle != handle)) return;
    if (mw->map.clickTimer) {
        XtRemoveTimeOut(mw->map.clickTimer);
        mw->map.clickTimer = 0;
    }
    releasePending(mw);
    mw->map.clickCount = 0;
}
