// Scrolling of a zoomed map: the widget's own scroll bars in its parent
// scrolled window, their sizes, and the owner's corner window between them.
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include "mapwidget/MapWidgetP.h"
#include "widgets/MainWin.h"
#include "widgets/WidgetShield.h"

// Gives null unless storageData is set and fromMainWin says it holds a Main_win, since the cast
// below is only valid then. setMapped accepts the null, so callers need no check of their own.
Widget mwOwnerCorner(Widget w) {
    MapW mw = mapOf(w);
    if (!mw->map.storageData || !mw->map.fromMainWin) return nullptr;
    return static_cast<Main_win*>(mw->map.storageData)->corner;
}

namespace {

// Builds a bar as a sibling of the map, under the map's parent. One proc serves drags, arrows,
// paging and jumps alike, so a single handler reads the new value whatever the user did. The
// sixteen settings below fill args exactly; one more needs a larger array.
Widget makeBar(Widget w, const char* name, unsigned char orientation, XtCallbackProc proc) {
    XtCallbackRec cbs[] = {{proc, nullptr}, {nullptr, nullptr}};
    Arg args[16];
    Cardinal n = 0;
    XtSetArg(args[n], XmNvalueChangedCallback, cbs), ++n;
    XtSetArg(args[n], XmNincrementCallback, cbs), ++n;
    XtSetArg(args[n], XmNdecrementCallback, cbs), ++n;
    XtSetArg(args[n], XmNpageIncrementCallback, cbs), ++n;
    XtSetArg(args[n], XmNpageDecrementCallback, cbs), ++n;
    XtSetArg(args[n], XmNtoTopCallback, cbs), ++n;
    XtSetArg(args[n], XmNtoBottomCallback, cbs), ++n;
    XtSetArg(args[n], XmNdragCallback, cbs), ++n;
    // A starting range of 0 to 1 with a slider of 1 is valid but leaves nothing to scroll.
    // mwUpdateScrollBars puts in the real sizes.
    XtSetArg(args[n], XmNminimum, 0), ++n;
    XtSetArg(args[n], XmNmaximum, 1), ++n;
    XtSetArg(args[n], XmNvalue, 0), ++n;
    XtSetArg(args[n], XmNsliderSize, 1), ++n;
    XtSetArg(args[n], XmNincrement, 1), ++n;
    XtSetArg(args[n], XmNpageIncrement, 1), ++n;
    XtSetArg(args[n], XmNorientation, orientation), ++n;
    XtSetArg(args[n], XmNtraversalOn, False), ++n;
    return wsXmCreateScrollBar("./nl_mwScrolling", __LINE__, "createScrollBars", XtParent(w),
                               const_cast<char*>(name), args, n);
}

// Shows or hides the corner without changing whether it is managed. An unrealized widget has no
// window to map, hence the early return.
void setMapped(Widget corner, bool mapped) {
    if (!corner || !XtIsRealized(corner)) return;
    if (mapped)
        XtMapWidget(corner);
    else
        XtUnmapWidget(corner);
}

}  // namespace

// Clears the offsets and leaves scrolling False on every early return, which turns
// mwUpdateScrollBars into a no-op. Bars are made only when the parent's class is exactly
// XmScrolledWindow and its visual policy is XmVARIABLE.
void mwCreateScrollBars(Widget w) {
    MapW mw = mapOf(w);
    mw->map.zoomX = mw->map.zoomY = mw->map.windowX = mw->map.windowY = 0;
    mw->map.scrolling = False;
    Widget parent = XtParent(w);
    if (!parent || XtClass(parent) != xmScrolledWindowWidgetClass) return;
    unsigned char policy = 0;
    XtVaGetValues(parent, XmNvisualPolicy, &policy, nullptr);
    if (policy != XmVARIABLE) return;
    Widget h = makeBar(w, "hbar", XmHORIZONTAL, mwHorizontalScrollCB);
    Widget v = makeBar(w, "vbar", XmVERTICAL, mwVerticalScrollCB);
    if (!h || !v) return;
    // Registers the map as the work window, which is how workWindowOf later gets from a bar back
    // to the map.
    XmScrolledWindowSetAreas(parent, h, v, w);
    mw->map.scrolling = True;
}

// Fits both bars to the current map and widget sizes and returns a bit mask: 1 for the vertical
// bar, 2 for the horizontal, 3 for both, 0 for none.
int mwUpdateScrollBars(Widget w) {
    MapW mw = mapOf(w);
    if (!mw->map.scrolling) return 0;
    Widget corner = mwOwnerCorner(w);
    Widget parent = XtParent(w);
    Widget vbar = nullptr, hbar = nullptr;
    Dimension pw = 0, ph = 0;
    XtVaGetValues(parent, XmNverticalScrollBar, &vbar, XmNhorizontalScrollBar, &hbar, XmNwidth, &pw, XmNheight, &ph,
                  nullptr);
    // Read before anything is managed or unmanaged below, because the corner decisions depend on
    // the earlier state.
    bool vWas = vbar && XtIsManaged(vbar), hWas = hbar && XtIsManaged(hbar);
    bool zoomed = mw->map.zoomFactor != 0.0f;
    // A map exactly as large as the widget needs no bar: height 900 in a 600 widget does, 600 in
    // 600 does not.
    bool needV = zoomed && mw->map.mapHeight > w->core.height;
    bool needH = zoomed && mw->map.mapWidth > w->core.width;
    int result = 0;
    Dimension vw = 0;
    if (!needV) {
        if (vbar) XtUnmanageChild(vbar);
        setMapped(corner, false);
        mw->map.zoomY = 0;
    } else if (vbar) {
        result |= 1;
        XtVaGetValues(vbar, XmNwidth, &vw, nullptr);
        Arg args[8];
        Cardinal n = 0;
        if (vw < pw) XtSetArg(args[n], XmNx, pw - vw), ++n;
        if (needH) {
            setMapped(corner, true);
            // Stops short of the bottom by the bar's own width, leaving room for the corner: 300
            // high with a 15 wide bar gives 285.
            XtSetArg(args[n], XmNheight, ph - vw), ++n;
        } else {
            XtSetArg(args[n], XmNheight, ph), ++n;
        }
        int total = mw->map.mapHeight, view = w->core.height ? w->core.height : 1;
        // The value may not pass maximum minus slider size. With total 900, view 600 and zoomY
        // 400, the bar gets 300.
        int value = mw->map.zoomY < total - view ? mw->map.zoomY : total - view;
        XtSetArg(args[n], XmNminimum, 0), ++n;
        XtSetArg(args[n], XmNmaximum, total), ++n;
        XtSetArg(args[n], XmNsliderSize, view), ++n;
        XtSetArg(args[n], XmNpageIncrement, view), ++n;
        XtSetArg(args[n], XmNvalue, value), ++n;
        // Range, slider and value go in together, so the bar never checks a new value against an
        // old range.
        XtSetValues(vbar, args, n);
        XtManageChild(vbar);
        // If the horizontal bar was already up and this one has just appeared, the corner mapped
        // above is hidden again; a later call that finds both bars managed leaves it mapped.
        if (hWas && !vWas) setMapped(corner, false);
    }
    if (!needH) {
        if (hbar) XtUnmanageChild(hbar);
        setMapped(corner, false);
        mw->map.zoomX = 0;
    } else if (hbar) {
        result |= 2;
        Dimension hh = 0;
        XtVaGetValues(hbar, XmNheight, &hh, nullptr);
        Arg args[8];
        Cardinal n = 0;
        if (hh < ph) XtSetArg(args[n], XmNy, ph - hh), ++n;
        // Bit 1 means the vertical bar is in use and vw has been read, so the width gives way to
        // it.
        XtSetArg(args[n], XmNwidth, (result & 1) ? pw - vw : pw), ++n;
        int total = mw->map.mapWidth, view = w->core.width ? w->core.width : 1;
        int value = mw->map.zoomX < total - view ? mw->map.zoomX : total - view;
        XtSetArg(args[n], XmNminimum, 0), ++n;
        XtSetArg(args[n], XmNmaximum, total), ++n;
        XtSetArg(args[n], XmNsliderSize, view), ++n;
        XtSetArg(args[n], XmNpageIncrement, view), ++n;
        XtSetArg(args[n], XmNvalue, value), ++n;
        XtSetValues(hbar, args, n);
        XtManageChild(hbar);
        if (vWas && !hWas) setMapped(corner, false);
    }
    return result;
}

namespace {

Widget workWindowOf(Widget bar) {
    Widget work = nullptr;
    XtVaGetValues(XtParent(bar), XmNworkWindow, &work, nullptr);
    return isMapWidget(work) ? work : nullptr;
}

}  // namespace

// The draw window moves opposite to the bar: value 120 puts it at x -120. Both offsets are
// compared because mwUpdateScrollBars can zero zoomX while windowX keeps its old value. A repeated
// value moves nothing.
void mwHorizontalScrollCB(Widget bar, XtPointer, XtPointer call) {
    Widget w = workWindowOf(bar);
    if (!w || !call) return;
    MapW mw = mapOf(w);
    int value = static_cast<XmScrollBarCallbackStruct*>(call)->value;
    if (value != mw->map.windowX || value != mw->map.zoomX) {
        mw->map.windowX = mw->map.zoomX = value;
        if (mw->map.drawWindow) XMoveWindow(XtDisplay(w), mw->map.drawWindow, -mw->map.zoomX, -mw->map.zoomY);
    }
}

void mwVerticalScrollCB(Widget bar, XtPointer, XtPointer call) {
    Widget w = workWindowOf(bar);
    if (!w || !call) return;
    MapW mw = mapOf(w);
    int value = static_cast<XmScrollBarCallbackStruct*>(call)->value;
    if (value != mw->map.windowY || value != mw->map.zoomY) {
        mw->map.windowY = mw->map.zoomY = value;
        // X is passed along unchanged, as XMoveWindow sets both coordinates. Without a draw window
        // the offsets are still stored.
        if (mw->map.drawWindow) XMoveWindow(XtDisplay(w), mw->map.drawWindow, -mw->map.zoomX, -mw->map.zoomY);
    }
}
